#!/bin/sh
# The Debian package, proved without installing it: lintian finds no error,
# it holds exactly its files with the right control fields, and unpacked into
# a scratch root its brennick patches a generated sample, its man page
# renders and names the package's version, and its short guide is the
# user's one.
#
#   check_deb.sh DEB MAKE_SAMPLE LICENSE USER_GUIDE
set -u

deb=$1
make_sample=$2
license=$3
user_guide=$4
source_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_root/tests/support/checks.sh"
make_scratch deb

[ -f "$deb" ] || { echo "FAIL: no package at $deb" >&2; exit 1; }

# Errors fail; warnings are shown (DEVELOPING.md's packaging note lists the
# ones that remain and why).
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1
grep -v '^running with root privileges' "$scratch/lintian.txt" >&2
if grep -q '^E:' "$scratch/lintian.txt"; then fail "lintian reports errors"; fi

# The files, no more and no fewer (directories aside).
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$scratch/files.txt"
cat >"$scratch/expected.txt" <<'LIST'
./usr/bin/brennick
./usr/share/doc/brennick/README
./usr/share/doc/brennick/changelog.gz
./usr/share/doc/brennick/copyright
./usr/share/man/man1/brennick.1.gz
LIST
if ! diff -u "$scratch/expected.txt" "$scratch/files.txt" >&2; then fail "the package's file list differs"; fi
# Owned by root, and nothing writable by others.
dpkg-deb --fsys-tarfile "$deb" | tar -tv >"$scratch/long.txt"
if grep -v ' root/root ' "$scratch/long.txt" >&2; then fail "a file not owned by root/root"; fi
if grep -E '^.{8}w' "$scratch/long.txt" >&2; then fail "a file writable by others"; fi

# The control fields, one table: field, what its value must match (grep -E).
field() { dpkg-deb --field "$deb" "$1"; }
while IFS='|' read -r name pattern; do
    value=$(field "$name")
    printf '%s\n' "$value" | grep -qE "$pattern" || fail "control field $name is '$value', expected /$pattern/"
done <<'FIELDS'
Package|^brennick$
Version|^1\.0$
Section|^otherosfs$
Priority|^optional$
Maintainer|^[^<]+ <[^@>]+@[^>]+>$
Depends|(^|, )libc6 \(>= [0-9.]+\)
Depends|(^|, )libtinfo6
Description|^patches the MS-DOS 5\.0 editor .*\*\.\*.*\*\.TXT
Description|QBASIC\.BAK
FIELDS
# The program calls no C++ run-time and no unwinder: the libraries it is
# linked with but does not use must not become dependencies.
if field Depends | grep -qE 'libstdc\+\+|libgcc-s'; then fail "Depends names a library the program does not use: $(field Depends)"; fi
arch=$(dpkg --print-architecture)
[ "$(field Architecture)" = "$arch" ] || fail "control field Architecture is '$(field Architecture)', not this machine's $arch"
# The long description is the lines after the first; it must say more.
[ "$(field Description | sed 1d | wc -l)" -ge 3 ] || fail "the long description has fewer than three lines"

# Unpacked into a scratch root, as dpkg would, though not onto this machine.
root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

# copyright: the machine-readable format, and the full licence text.
copyright=$root/usr/share/doc/brennick/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
grep -qx 'Copyright: 2026 the Brennick authors' "$copyright" || fail "copyright has no Copyright line"
grep -qx 'License: Expat' "$copyright" || fail "copyright does not name the licence"
# Its licence paragraph, unindented (" ." is a blank line), ends with the
# text of LICENSE from "Permission" on.
sed -n '/^License: Expat$/{n;:a;p;n;ba}' "$copyright" | sed -n '/^ Permission/,$p' |
    sed 's/^ //; s/^\.$//' >"$scratch/terms.txt"
sed -n '/^Permission/,$p' "$license" >"$scratch/license-terms.txt"
cmp -s "$scratch/terms.txt" "$scratch/license-terms.txt" || {
    fail "copyright's licence text is not LICENSE's"
    diff -u "$scratch/license-terms.txt" "$scratch/terms.txt" >&2
}

# The unpacked program patches a generated sample and keeps the original.
patch_a_sample "$root/usr/bin/brennick" "$make_sample"
# The only change: the first "*.TXT" became "*.* " and NUL, in place.
at=$(grep -aobF '*.TXT' "$scratch/original" | head -n1 | cut -d: -f1)
if [ -z "$at" ]; then
    fail "the generated sample holds no *.TXT"
else
    got=$(dd if="$scratch/dos/QBASIC.EXE" bs=1 skip="$at" count=5 2>/dev/null | od -An -c | tr -s ' ')
    [ "$got" = " * . * \\0" ] || fail "the five bytes at $at are '$got', not '*.* ' and NUL"
    cmp -l "$scratch/original" "$scratch/dos/QBASIC.EXE" | while read -r position _ _; do
        [ "$position" -gt "$at" ] && [ "$position" -le $((at + 5)) ] || echo "$position"
    done >"$scratch/elsewhere.txt"
    [ -s "$scratch/elsewhere.txt" ] && fail "QBASIC.EXE changed outside the text, at $(tr '\n' ' ' <"$scratch/elsewhere.txt")"
fi
[ "$(wc -c <"$scratch/dos/QBASIC.EXE")" -eq "$(wc -c <"$scratch/original")" ] || fail "QBASIC.EXE changed its size"

# The gzipped man page renders without a warning, with its licence note.
page=$root/usr/share/man/man1/brennick.1.gz
gzip -t "$page" || fail "the man page is not gzipped"
check_man_page "$page"
grep -q 'MIT' "$scratch/page.txt" || fail "the packaged man page does not name its licence"
# The version is in its last line, as the guides say; it is the package's.
version=$(field Version)
last=$(tail -n1 "$scratch/page.txt")
case $last in
    "Brennick $version "*) ;;
    *) fail "the man page's last line, '$last', does not name version $version" ;;
esac

# The short guide is the user's one (doc/README.package), not the sources'
# README.md with its build commands.
cmp -s "$root/usr/share/doc/brennick/README" "$user_guide" ||
    fail "/usr/share/doc/brennick/README is not $user_guide"

finish "the Debian package is whole, and its brennick patches"
