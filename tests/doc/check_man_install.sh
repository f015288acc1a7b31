#!/bin/sh
# Renders the man page without a warning, installs the build into a scratch
# prefix, and runs the installed program in an empty folder, where it must
# say that QBASIC.EXE is missing and end with exit code 0.
#
#   check_man_install.sh MAN_PAGE BUILD_DIR
set -u

page=$1
build=$2
source_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_root/tests/support/checks.sh"
make_scratch install

check_man_page "$page"

prefix=$scratch/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
fi
[ -x "$prefix/bin/brennick" ] || fail "no executable bin/brennick under the prefix"
[ -f "$prefix/share/man/man1/brennick.1" ] || fail "no share/man/man1/brennick.1 under the prefix"
[ -f "$prefix/share/man/man1/brennick.1" ] && check_man_page "$prefix/share/man/man1/brennick.1"

if [ -x "$prefix/bin/brennick" ]; then
    mkdir "$scratch/empty"
    run_expecting "$prefix/bin/brennick" "$scratch/empty" kNoProgram
    [ -z "$(ls -A "$scratch/empty")" ] || fail "the installed brennick left files in an empty folder"
fi

finish "man page renders cleanly; the installed brennick works"
