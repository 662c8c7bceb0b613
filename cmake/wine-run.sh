#!/bin/sh
# Runs one Windows program under Wine, quiet and headless, in the prefix
# named by WINEPREFIX or, failing that, by the first argument, made on
# first use.
#   wine-run.sh DEFAULT_PREFIX PROGRAM [ARGS...]
set -eu
export WINEPREFIX="${WINEPREFIX:-$1}"
shift
. "$(dirname "$0")/wine-prefix.sh"
wine_prefix
exec wine "$@"
