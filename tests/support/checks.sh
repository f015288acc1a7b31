# What the shell checks share, sourced by each once it has set source_root
# to the top of the sources:
#   . "$source_root/tests/support/checks.sh"
# A check counts its failures in $failures and ends with finish.

failures=0

# Says what failed, on standard error, and counts it.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# $scratch: a folder of the check's own, removed when it ends.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/brennick-$1.XXXXXX") || exit 1
    trap 'rm -rf "$scratch"' EXIT INT TERM
}

# A line the program prints, by its name in core/messages.h (kComplete),
# the one home of the program's lines; status 1 when it has none of that name.
program_line() {
    line=$(sed -n "s/^constexpr char $1\[\] = \"\(.*\)\";.*\$/\1/p" "$source_root/core/messages.h")
    [ -n "$line" ] && printf '%s\n' "$line"
}

# The man page in the file $1 as man shows it, into $scratch/page.txt: it
# must render without a warning (groff's and man's own go to standard error)
# and show its DIAGNOSTICS.
check_man_page() {
    warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$scratch/page.txt")
    if [ -n "$warnings" ]; then
        fail "man warns about $1:"
        printf '%s\n' "$warnings" >&2
    fi
    grep -q 'DIAGNOSTICS' "$scratch/page.txt" || fail "$1 renders without its DIAGNOSTICS"
}

# Runs the program at $1 in the folder $2 as a user does, Enter at its
# prompt: it must end with exit code 0 and print the line of core/messages.h
# named $3 (its output is left in $output).
run_expecting() {
    output=$(cd "$2" && printf '\r' | "$1")
    status=$?
    [ "$status" -eq 0 ] || fail "$1 ended with exit code $status"
    expected=$(program_line "$3") || fail "core/messages.h has no line $3"
    printf '%s\n' "$output" | grep -qxF "$expected" || {
        fail "$1 did not print its $3 line; it printed:"
        printf '%s\n' "$output" >&2
    }
}

# The program at $1 patches a sample that make_sample ($2) makes in
# $scratch/dos, and keeps it as it was ($scratch/original) as QBASIC.BAK.
patch_a_sample() {
    mkdir "$scratch/dos"
    "$2" "$scratch/dos/QBASIC.EXE" >/dev/null || fail "make_sample failed"
    cp "$scratch/dos/QBASIC.EXE" "$scratch/original"
    run_expecting "$1" "$scratch/dos" kComplete
    cmp -s "$scratch/original" "$scratch/dos/QBASIC.BAK" || fail "QBASIC.BAK is not the original"
}

# The check's end: its exit code is the number of failures, and with none it
# says what held.
finish() {
    [ "$failures" -eq 0 ] && echo "$1"
    exit "$failures"
}
