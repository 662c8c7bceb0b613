#!/bin/sh
# Runs COMMAND with one Wine server kept up for all of it, then stops that
# server. A server Wine starts on its own ends a few seconds after its last
# program, and a program that starts while it is ending loses its
# connection ("wine client error:0: recvmsg: Connection reset by peer"); a
# suite's programs start at any moment, so none may meet a server on its
# way out. A server already running (from a command before) is waited for
# first, so the one kept up is this command's own.
#   held_server.sh COMMAND [ARGS...]
# WINEPREFIX names the prefix; it is made here when it does not exist.
set -eu
: "${WINEPREFIX:?held_server.sh: set WINEPREFIX}"
export WINEPREFIX
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../cmake/wine-prefix.sh"
wine_prefix
timeout 60 wineserver -w 2>/dev/null || true
wineserver -p 2>/dev/null || true
# The first program starts Wine's own services, which live as long as the
# server and keep that program's standard streams open: a program of the
# command's own would hold ctest, or a pipe, open until the end.
wine cmd /c exit < /dev/null > /dev/null 2>&1 || true
set +e
"$@"
rc=$?
set -e
# -k waits for the server to end, and ends any program still running.
wineserver -k 2>/dev/null || true
exit $rc
