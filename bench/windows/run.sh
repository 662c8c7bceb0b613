#!/bin/sh
# make bench-windows: both DLL builds under Wine, each against the floor
# built with its own C runtime, printed as one table.
#   run.sh WIN64_BUILD WIN32_BUILD
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # build -> "case<TAB>dll ms<TAB>floor ms" lines
  mkdir -p "$work/$1"
  sh "$here/../../cmake/wine-run.sh" "$WINEPREFIX" "$2/bench/windows/bench_dll.exe" "$2/dpx2raw.dll" "$work/$1"
}
run x64 "$1" > "$work/x64.txt"
run x86 "$2" > "$work/x86.txt"
echo "Under $(wine --version 2>/dev/null || echo Wine); ms per HD frame, medians of 9 rounds over 24 frames;"
echo "floor = fopen + one fread of the DPX file + fclose, fopen \"ab\" + one fwrite of the frame + fclose,"
echo "built with the same C runtime as the DLL; the i686 DLL is also compared with the x86-64 one."
echo
paste "$work/x64.txt" "$work/x86.txt" | awk -F '\t' '
  function goal(c) { return c ~ /I420$/ && c !~ /->/ ? 1.5 : 2 }
  BEGIN {
    printf "%-26s %6s %6s %6s %-9s %-4s   %6s %6s %6s %-9s %-4s  %6s %-5s %s\n", "case", "x64", "floor",
           "ratio", "goal", "", "i686", "floor", "ratio", "goal", "", "/x64", "goal", ""
  }
  {
    g = goal($1); r64 = $2 / $3; r32 = $5 / $6; rel = $5 / $2
    ok = (r64 <= g ? "pass" : "FAIL"); ok32 = (r32 <= g ? "pass" : "FAIL"); okrel = (rel <= 1.5 ? "pass" : "FAIL")
    printf "%-26s %6.2f %6.2f %6.2f <=%.1f floor %-4s   %6.2f %6.2f %6.2f <=%.1f floor %-4s  %6.2f <=1.5 %s\n",
           $1, $2, $3, r64, g, ok, $5, $6, r32, g, ok32, rel, okrel
  }'
