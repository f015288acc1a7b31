#!/bin/sh
# Installs, with apt-get, what this machine lacks for one of two jobs:
#
#   install-deps.sh build   building the program (make build, make demo): a
#                           compiler, CMake, make and the terminal library
#   install-deps.sh web     building the web page as well (make web):
#                           emscripten
#   install-deps.sh dist    building the packages as well (make dist): the
#                           Debian package's tools, Python for the ZIPs,
#                           emscripten for the web page's and mingw-w64 for
#                           brennick.exe
#   install-deps.sh test    all that make check runs as well (the default)
#
# Does nothing when everything is there; needs root otherwise. Tools are
# looked for on PATH, headers where the compiler finds them.
set -eu

job=${1:-test}
case $job in
    build | web | dist | test) ;;
    *) echo "usage: $0 [build|web|dist|test]" >&2; exit 2 ;;
esac

missing=""
need() {  # need PACKAGE TEST-COMMAND...
    package=$1
    shift
    if ! "$@" >/dev/null 2>&1; then missing="$missing $package"; fi
}
have() { command -v "$1"; }
header() { printf '#include <%s>\n' "$1" | c++ -E -x c++ -; }

build_list() {
    need g++ have g++
    need cmake have cmake
    need make have make
    need binutils have ld
    need pkg-config have pkg-config
    need libncurses-dev header term.h
    need libacl1-dev header acl/libacl.h
    need libattr1-dev header attr/libattr.h
}

# The web page: Debian's emscripten (with node and its own LLVM).
web_list() {
    need emscripten have em++
}

# CPack's DEB generator finds the program's libraries with dpkg-shlibdeps
# (dpkg-dev), which needs file and objdump (binutils).
dist_list() {
    need dpkg-dev have dpkg-shlibdeps
    need file have file
    need python3 have python3
    need g++-mingw-w64-x86-64-posix have x86_64-w64-mingw32-g++-posix  # brennick.exe
}

test_list() {
    need libgtest-dev header gtest/gtest.h
    need dosbox have dosbox
    need mtools have mformat
    need dosfstools have fsck.fat
    need qemu-system-x86 have qemu-system-i386
    need strace have strace
    need acl have setfacl
    need attr have setfattr
    need time env time --version
    need clang have clang++
    need clang-format have clang-format
    need clang-tidy have run-clang-tidy
    need cppcheck have cppcheck
    need man-db have man
    need groff-base have groff
    need python3 have python3
    need lintian have lintian
    need unzip have unzip
    # The web page's rows: headless Chromium, driven from Debian's Python.
    need chromium have chromium
    need python3-websockets /usr/bin/python3 -c 'import websockets'
    # brennick.exe's tests run under wine (64-bit).
    need wine have wine
    need wine64 test -x /usr/lib/wine/wine64
}

# libFuzzer comes apart from clang, in the runtime package of its version.
fuzzer_list() {
    version=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1)
    [ -n "$version" ] || return 0
    need "libclang-rt-$version-dev" sh -c \
        'echo "extern \"C\" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }" |
         clang++ -fsanitize=fuzzer -x c++ - -o /dev/null'
}

install_missing() {
    [ -z "$missing" ] && return 0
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
    missing=""
}

build_list
[ "$job" = build ] || web_list
[ "$job" = build ] || [ "$job" = web ] || dist_list
[ "$job" = test ] && test_list
install_missing
# Only now is clang there to say which runtime it needs.
[ "$job" = test ] && fuzzer_list
install_missing
exit 0
