#!/bin/sh
# Installs, with apt-get, what the build and the tests need and this machine
# lacks. Does nothing when everything is there; needs root otherwise.
set -eu

missing=""
need() {  # need PACKAGE TEST-COMMAND...
    package=$1
    shift
    if ! "$@" >/dev/null 2>&1; then missing="$missing $package"; fi
}
have() { command -v "$1"; }
header() { test -e "/usr/include/$1"; }

need g++ have g++
need cmake have cmake
need make have make
need pkg-config have pkg-config
need binutils have ld
need libgtest-dev header gtest/gtest.h
need libncurses-dev header term.h
need dosbox have dosbox
need mtools have mformat
need qemu-system-x86 have qemu-system-i386
need strace have strace
need time test -x /usr/bin/time
need clang have clang++
need clang-format have clang-format
need clang-tidy have run-clang-tidy
need cppcheck have cppcheck
need libclang-rt-14-dev sh -c 'ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
need man-db have man
need groff-base have groff

[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Install them (as root: apt-get install$missing) and run this again." >&2
    exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086 # one word per package
apt-get install -y -qq --no-install-recommends $missing
