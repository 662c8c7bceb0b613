#!/bin/sh
# Runs one Windows program under Wine, quiet and headless, in the prefix
# named by WINEPREFIX or, failing that, by the first argument. The prefix is
# made on first use, once, however many tests start at the same moment.
#   wine-run.sh DEFAULT_PREFIX PROGRAM [ARGS...]
set -eu
export WINEPREFIX="${WINEPREFIX:-$1}"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts, no menu entries, no window.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/.dpx2raw-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX/.dpx2raw-ready" ] && exit 0
    wineboot -i && wineserver -w && touch "$WINEPREFIX/.dpx2raw-ready"'
fi
exec wine "$@"
