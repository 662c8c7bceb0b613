#!/bin/sh
# No include in the tool points up its layers, so each layer reads without
# the ones after it. A file in cli/LAYER/ includes only the tool's headers of
# its own layer and of the layers before it, in this order (the one
# docs/architecture.md gives); main.cpp, at the top, may include any. An
# include is the tool's when the file it reaches is under cli/; the
# library's headers are not the tool's.
#   check_cli_layers.sh SOURCE_DIR
set -eu
cd "$1"
layers="common input output plan run report commands"

rank() {  # rank LAYER: its place in $layers, or nothing
  n=0
  for l in $layers; do
    n=$((n + 1))
    if [ "$l" = "$1" ]; then echo "$n"; fi
  done
}

failures=0
for f in $(find cli -mindepth 2 -type f \( -name '*.cpp' -o -name '*.h' \) | sort); do
  own=${f#cli/}; own=${own%%/*}
  own_rank=$(rank "$own")
  if [ -z "$own_rank" ]; then
    echo "FAIL: $f is in cli/$own/, which is no layer ($layers)"
    failures=$((failures + 1))
    continue
  fi
  # "..." and <...> alike, and a path through ".." as the compiler finds it:
  # beside the file first, then from cli/.
  for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' "$f"); do
    if [ -f "$(dirname "$f")/$inc" ]; then
      found="$(dirname "$f")/$inc"
    elif [ -f "cli/$inc" ]; then
      found="cli/$inc"
    else
      continue  # the library's or the system's
    fi
    rel=$(realpath -m --relative-to=cli "$found")
    case "$rel" in ../*) continue ;; esac  # outside the tool
    to=${rel%%/*}
    [ "$to" = "$rel" ] && to=top
    to_rank=$(rank "$to")
    if [ -z "$to_rank" ] || [ "$to_rank" -gt "$own_rank" ]; then
      echo "FAIL: $f ($own) includes \"$inc\" ($to), which is not before it in: $layers"
      failures=$((failures + 1))
    fi
  done
done
if [ "$failures" -gt 0 ]; then
  echo "check_cli_layers: $failures files or includes break the tool's layers" >&2
  exit 1
fi
echo "check_cli_layers: every include of the tool points to its own layer or one before it"
