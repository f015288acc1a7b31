#!/bin/sh
# make demo: the program patches a generated sample in BUILD/demo/, taking
# its keys from the terminal or from the input given (printf '\r' | make
# demo); then the bytes that changed, or, when nothing was patched, why and
# how to give the key.
#
#   demo.sh BUILD
set -u
build=$1
demo=$build/demo

rm -rf "$demo" && mkdir -p "$demo" || exit 1
"$build/make_sample" "$demo/QBASIC.EXE" || exit 1
(cd "$demo" && ../brennick)
echo
if [ -f "$demo/QBASIC.BAK" ]; then
    echo "Bytes that differ between QBASIC.BAK and QBASIC.EXE (cmp -l: position, octal old, octal new):"
    cmp -l "$demo/QBASIC.BAK" "$demo/QBASIC.EXE"
    exit 0
fi
echo "Nothing was patched: $demo/QBASIC.EXE is the sample as it was made."
if [ -t 0 ]; then
    echo "The program's last line above says why; run make demo again and press Enter at its prompt."
else
    echo "Standard input is no terminal here, and it gave the program no Enter (it ended, or held"
    echo "another key). Give the keys on it:"
    printf '%s\n' "    printf '\\r' | make demo"
fi
exit 0
