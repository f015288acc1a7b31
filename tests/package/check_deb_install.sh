#!/bin/sh
# The Debian package installed for real, the way a user does (apt-get, so its
# dependencies resolve), used, and removed again without a trace. It changes
# the machine, so it runs only under CI=true as root and skips (77) otherwise;
# it also skips where brennick is installed already, which it would remove.
#
#   check_deb_install.sh DEB MAKE_SAMPLE
set -u

deb=$1
make_sample=$2
if [ "${CI:-}" != true ] || [ "$(id -u)" != 0 ]; then
    echo "not run: installs a package, so only under CI=true as root"
    exit 77
fi
if dpkg-query -W -f '${Status}' brennick 2>/dev/null | grep -q installed; then
    echo "not run: brennick is installed on this machine already"
    exit 77
fi

source_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$source_root/tests/support/checks.sh"
make_scratch apt
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"; }
cleanup() {
    dpkg-query -W brennick >/dev/null 2>&1 && apt_get purge brennick >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# What is on the machine before, of the package's paths (the shared folders
# such as /usr/bin), so that afterwards exactly those are left.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$scratch/paths.txt"
while read -r path; do
    [ -e "$path" ] && echo "$path"
done <"$scratch/paths.txt" >"$scratch/before.txt"

# apt-get takes a path with a slash as a package file.
case $deb in /*) ;; *) deb=./$deb ;; esac
apt_get install "$deb" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "apt-get install failed"; }
dpkg -L brennick | grep -v '^/\.$' | sort >"$scratch/listed.txt"
diff -u "$scratch/paths.txt" "$scratch/listed.txt" >&2 || fail "dpkg -L differs from the package's contents"

patch_a_sample /usr/bin/brennick "$make_sample"
grep -q '\*\.TXT' "$scratch/dos/QBASIC.EXE" && fail "QBASIC.EXE still holds *.TXT"

MANWIDTH=80 man -P cat brennick >"$scratch/page.txt" 2>"$scratch/man.err" || fail "man brennick failed: $(cat "$scratch/man.err")"
grep -q 'DIAGNOSTICS' "$scratch/page.txt" || fail "man brennick shows no DIAGNOSTICS"

apt_get purge brennick >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log" >&2; fail "apt-get purge failed"; }
dpkg-query -W brennick >/dev/null 2>&1 && fail "dpkg still knows brennick after the purge"
while read -r path; do
    if [ -e "$path" ] && ! grep -qxF "$path" "$scratch/before.txt"; then fail "$path is left after the purge"; fi
    if [ ! -e "$path" ] && grep -qxF "$path" "$scratch/before.txt"; then fail "$path, there before, is gone"; fi
done <"$scratch/paths.txt"

finish "installed with apt-get, used, and removed without a trace"
