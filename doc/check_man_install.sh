#!/bin/sh
# Renders the man page without a warning, installs the build into a scratch
# prefix, and runs the installed program in an empty folder, where it must
# say that QBASIC.EXE is missing and end with exit code 0.
#
#   check_man_install.sh MAN_PAGE BUILD_DIR
set -u

page=$1
build=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/brennick-install.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM

# groff's warnings (and man's own) go to standard error; the page to stdout.
check_render() {
    warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$scratch/page.txt")
    if [ -n "$warnings" ]; then
        fail "man warns about $1:"
        printf '%s\n' "$warnings" >&2
    fi
    grep -q 'DIAGNOSTICS' "$scratch/page.txt" || fail "$1 renders without its DIAGNOSTICS"
}

check_render "$page"

prefix=$scratch/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
fi
[ -x "$prefix/bin/brennick" ] || fail "no executable bin/brennick under the prefix"
[ -f "$prefix/share/man/man1/brennick.1" ] || fail "no share/man/man1/brennick.1 under the prefix"
[ -f "$prefix/share/man/man1/brennick.1" ] && check_render "$prefix/share/man/man1/brennick.1"

if [ -x "$prefix/bin/brennick" ]; then
    mkdir "$scratch/empty"
    output=$(cd "$scratch/empty" && printf '\r' | "$prefix/bin/brennick")
    status=$?
    [ "$status" -eq 0 ] || fail "the installed brennick ended with exit code $status"
    expected="File not found!  Make sure I'm in the same directory as Qbasic.exe!"
    printf '%s\n' "$output" | grep -qxF "$expected" || {
        fail "the installed brennick did not print the not-found line; it printed:"
        printf '%s\n' "$output" >&2
    }
    [ -z "$(ls -A "$scratch/empty")" ] || fail "the installed brennick left files in an empty folder"
fi

[ "$failures" -eq 0 ] && echo "man page renders cleanly; the installed brennick works"
exit "$failures"
