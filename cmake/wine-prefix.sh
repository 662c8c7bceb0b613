# Sourced by the scripts that run Wine, once WINEPREFIX is set: Wine quiet
# and headless, and wine_prefix, which makes the prefix on first use, once,
# however many tests start at the same moment.
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts, no menu entries, no window.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset DISPLAY WAYLAND_DISPLAY

wine_prefix() {
  [ -f "$WINEPREFIX/.dpx2raw-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX/.dpx2raw-ready" ] && exit 0
    wineboot -i && wineserver -w && touch "$WINEPREFIX/.dpx2raw-ready"'
}
