#!/bin/sh
# Runs one Windows program under Wine, quiet and headless, in the prefix
# named by WINEPREFIX or, failing that, by the first argument, made on
# first use.
#   wine-run.sh DEFAULT_PREFIX PROGRAM [ARGS...]
set -eu
export WINEPREFIX="${WINEPREFIX:-$1}"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts, no menu entries, no window.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset DISPLAY WAYLAND_DISPLAY
[ -f "$WINEPREFIX/.dpx2raw-ready" ] || sh "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX"
exec wine "$@"
