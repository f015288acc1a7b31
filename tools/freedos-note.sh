#!/bin/sh
# Says, at the end of make check, when the FreeDOS tests were skipped: their
# boot floppy is a third party's image that this repository does not keep.
build=${1:-build}
image=$(sed -n 's/^BRENNICK_DOS_IMAGE:FILEPATH=//p' "$build/CMakeCache.txt" 2>/dev/null)
[ -n "$image" ] || image=$(sed -n 's/^BRENNICK_FREEDOS_IMAGE:FILEPATH=//p' "$build/CMakeCache.txt" 2>/dev/null)
if [ -z "$image" ] || [ ! -r "$image" ]; then
    echo "NOTE: the FreeDOS tests did not run (skipped): no DOS boot floppy at '${image}'."
    echo "      Put the shared folder beside the checkout, or configure with"
    echo "      -DBRENNICK_DOS_IMAGE=/path/to/boot144.img.gz"
fi
