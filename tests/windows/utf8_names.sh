#!/bin/sh
# dpx2raw.exe under Wine with names beyond ASCII: Japanese, accented and
# emoji folders and files, for input and output. Each Windows build's output
# must equal the Linux tool's byte for byte, and its summary must name the
# output as it was given.
#   utf8_names.sh LINUX_BUILD WIN_BUILD [WIN_BUILD...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_rows.sh"
tool_rows "$@"
# Wine reads the command line in the Unix locale's encoding.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail=0
i=0
# folder | the input given (the folder, or one file in it) | the output
while IFS='|' read -r dir input output; do
  i=$((i + 1))
  "$linux" sample "$dir" -q --frames 3 --size 64x48
  [ "$input" = "$dir" ] || cp "$dir/sample_00001.dpx" "$input"
  "$linux" convert "$input" -q -f yuv420 -o "linux-$i.yuv"
  mkdir -p "$(dirname "$output")"  # the tool writes into folders, it does not make them
  for build in $builds; do
    rm -f "$output"
    if ! sh "$wine_run" "$WINEPREFIX" "$build/cli/dpx2raw.exe" convert "$input" -f yuv420 -o "$output" \
         > "log-$i.txt" 2>&1; then
      echo "FAIL: $build: dpx2raw.exe convert '$input' -o '$output'"; cat "log-$i.txt"; fail=1; continue
    fi
    if ! cmp -s "linux-$i.yuv" "$output"; then
      echo "FAIL: $build: '$output' differs from the Linux tool's output for '$input'"; fail=1
    fi
    if ! grep -qF "to $output" "log-$i.txt"; then
      echo "FAIL: $build: the summary does not name '$output':"; cat "log-$i.txt"; fail=1
    fi
  done
done <<'NAMES'
日本/ショット|日本/ショット|出力/テイク 1.yuv
café/crème brûlée|café/crème brûlée/prise é.dpx|résultat/café.yuv
🎞 reel|🎞 reel/🎬 take.dpx|🎞 out/🎬 frame.yuv
NAMES
[ "$fail" = 0 ] && echo "utf8_names: $i names through $(echo $builds | wc -w) Windows builds, all equal to Linux"
exit "$fail"
