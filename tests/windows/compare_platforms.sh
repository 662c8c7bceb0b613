#!/bin/sh
# Runs host.c's case table through the Linux library and through each Windows
# DLL under Wine (the i686 one loaded by a 32-bit host), each side with inputs
# its own make_inputs wrote, then compares the inputs, every output and the
# logs byte for byte with Linux's.
#   compare_platforms.sh LINUX_BUILD WIN_BUILD [WIN_BUILD...]
# WINEPREFIX defaults to the first Windows build's wineprefix/.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 LINUX_BUILD WIN_BUILD [WIN_BUILD...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../cmake/wine-run.sh"
abs() { (cd "$1" && pwd); }
linux=$(abs "$1")
shift
export WINEPREFIX="${WINEPREFIX:-$(abs "$1")/wineprefix}"

# side NAME BUILD LIBRARY [RUNNER...]: make the inputs and run the cases in
# BUILD/host-compare, with paths relative to it so the logs can match.
side() {
  name=$1 build=$2 lib=$3
  shift 3
  dir="$build/host-compare"
  mkdir -p "$dir"
  start=$(date +%s.%N)
  ( cd "$dir" && "$@" "$build/tests/windows/make_inputs$exe" . &&
    "$@" "$build/tests/windows/host$exe" "$lib" in out ) ||
    { echo "FAIL: $name: the case table did not pass on its own"; exit 1; }
  # The host tool too, where it was built: a sample sequence through it.
  if [ -f "$build/cli/dpx2raw$exe" ]; then
    ( cd "$dir" && rm -rf cli && "$@" "$build/cli/dpx2raw$exe" sample cli/seq -q --frames 3 --size 353x289 &&
      "$@" "$build/cli/dpx2raw$exe" convert cli/seq -q -f yuv420 -o cli/seq.yuv ) ||
      { echo "FAIL: $name: the dpx2raw tool failed"; exit 1; }
  fi
  echo "$name: inputs and cases in $(awk "BEGIN { printf \"%.1f\", $(date +%s.%N) - $start }") s"
}

exe=""
side linux "$linux" "$linux/libdpx2raw.so"
passed=0 failed=0
for w in "$@"; do
  win=$(abs "$w")
  exe=".exe"
  side "$(basename "$win")" "$win" "$win/dpx2raw.dll" sh "$wine_run" "$WINEPREFIX"
  a="$linux/host-compare" b="$win/host-compare"
  ok=1
  # The 2.25 GiB input is a hole and a tail: compare its size, header and tail.
  for f in "$a"/in/*; do
    n=$(basename "$f")
    if [ "$n" = over_2gib.dpx ]; then
      [ "$(wc -c < "$f")" = "$(wc -c < "$b/in/$n")" ] && cmp -n 2048 "$f" "$b/in/$n" &&
        cmp -i 2415919104 "$f" "$b/in/$n" || { echo "FAIL: input $n differs"; ok=0; }
    else
      cmp "$f" "$b/in/$n" || { echo "FAIL: input $n differs"; ok=0; }
    fi
  done
  [ "$(ls "$a/in")" = "$(ls "$b/in")" ] || { echo "FAIL: different input files"; ok=0; }
  diff -r -q "$a/out" "$b/out" || { echo "FAIL: outputs or logs differ"; ok=0; }
  # The tool's samples carry a creation time, so only its output is compared.
  tool=""
  if [ -f "$a/cli/seq.yuv" ] || [ -f "$b/cli/seq.yuv" ]; then
    cmp "$a/cli/seq.yuv" "$b/cli/seq.yuv" || { echo "FAIL: the tool's output differs"; ok=0; }
    tool=", and the tool's sequence"
  fi
  if [ $ok = 1 ]; then
    echo "$(basename "$win"): $(wc -l < "$b/out/log.txt") cases, $(ls "$b/out" | wc -l) files$tool, identical to linux"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "compare_platforms: $passed passed, $failed failed"
[ $failed = 0 ]
