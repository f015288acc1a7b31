#!/bin/sh
# Runs a Windows program under wine, for ctest and for the listing of a test
# program's cases (the Windows build tree's CMAKE_CROSSCOMPILING_EMULATOR).
#
# The wine prefix is the build tree's own (BRENNICK_WINEPREFIX, else beside
# this build's programs), made on first use. Every daemon wine starts (the
# wineserver, and the services a session starts with) inherits the starter's
# standard output and error, and ctest waits until they close: so a session
# is started here first with them closed, and the run itself then finds it
# there. It stays a minute after the last program ends. WINEDEBUG=-all: no
# line of wine's own (Debian's "wine32 is missing" hint among them) mixes
# with what a program prints.
set -eu
program=$1
shift
: "${BRENNICK_WINEPREFIX:=$(cd "$(dirname "$program")" && pwd)/wine-prefix}"
export WINEPREFIX=$BRENNICK_WINEPREFIX
export WINEDEBUG=-all
# No .NET or HTML engine to offer to install into a new prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$WINEPREFIX"
# The session's socket: in /tmp/.wine-UID, or for root in a folder of a
# name of wine's own making beside it, named after the prefix's device and
# inode.
server=server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")
running=no
for socket in /tmp/.wine-"$(id -u)"/"$server"/socket /tmp/wine-*/"$server"/socket; do
    if [ -S "$socket" ]; then running=yes; fi
done
if [ $running = no ]; then
    # One start at a time; a second waits and finds the session there.
    (
        flock 9
        wineserver -p 60 </dev/null >/dev/null 2>&1
        wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ) 9>"$WINEPREFIX.lock"
fi
exec wine "$program" "$@"
