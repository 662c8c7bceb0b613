# The start the scripts share that run dpx2raw.exe under Wine beside the
# Linux tool. Sourced once `here` names the scripts' folder; then
# `tool_rows "$@"`, with the script's arguments (LINUX_BUILD WIN_BUILD
# [WIN_BUILD...]), sets wine_run (the Wine runner), linux (the Linux tool)
# and builds (the Windows builds, absolute), and exports WINEPREFIX (the
# first Windows build's prefix unless one is set).
abs() { (cd "$1" && pwd); }

tool_rows() {
  [ $# -ge 2 ] || { echo "usage: $0 LINUX_BUILD WIN_BUILD [WIN_BUILD...]" >&2; exit 2; }
  wine_run="$here/../../cmake/wine-run.sh"
  linux=$(abs "$1")/cli/dpx2raw
  shift
  builds=""
  for b in "$@"; do builds="$builds $(abs "$b")"; done
  WINEPREFIX="${WINEPREFIX:-$(abs "$1")/wineprefix}"
  export WINEPREFIX
}
