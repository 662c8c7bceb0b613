#!/bin/sh
# Makes the Wine prefix named by WINEPREFIX, or by the first argument, on
# first use and once, however many tests start at the same moment.
#   wine-prefix.sh DEFAULT_PREFIX
set -eu
export WINEPREFIX="${WINEPREFIX:-$1}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset DISPLAY WAYLAND_DISPLAY
[ -f "$WINEPREFIX/.dpx2raw-ready" ] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
flock "$WINEPREFIX.lock" sh -c '
  [ -f "$WINEPREFIX/.dpx2raw-ready" ] && exit 0
  wineboot -i && wineserver -w && touch "$WINEPREFIX/.dpx2raw-ready"'
