#!/bin/sh
# make bench-windows: both DLL builds under Wine, each against the floor
# built with its own C runtime, printed as one table.
#   run.sh WIN64_BUILD WIN32_BUILD
# Three passes; in each, every case runs on the x86-64 DLL and right after on
# the i686 one, so the two are compared at nearly the same moment of a shared
# machine. Each figure is the median of the three passes' medians.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # arch build case -> "case<TAB>dll ms<TAB>floor ms"
  mkdir -p "$work/$1"
  sh "$here/../../cmake/wine-run.sh" "$WINEPREFIX" "$2/bench/windows/bench_dll.exe" "$2/dpx2raw.dll" "$work/$1" "$3"
}
for pass in 1 2 3; do
  for c in 0 1 2 3; do
    run x64 "$1" "$c" >> "$work/x64.txt"
    run x86 "$2" "$c" >> "$work/x86.txt"
  done
done
echo "Under $(wine --version 2>/dev/null || echo Wine); ms per HD frame, medians of 9 rounds over 24 frames,"
echo "then the median of 3 passes that run each case on both DLLs back to back;"
echo "floor = fopen + one fread of the DPX file + fclose, fopen \"ab\" + one fwrite of the frame + fclose,"
echo "built with the same C runtime as the DLL; the i686 DLL is also compared with the x86-64 one."
echo
paste "$work/x64.txt" "$work/x86.txt" | awk -F '\t' '
  function goal(c) { return c ~ /I420$/ && c !~ /->/ ? 1.5 : 2 }
  function mid(a, b, c) { return a > b ? (b > c ? b : (a > c ? c : a)) : (a > c ? a : (b > c ? c : b)) }
  {
    n[$1]++; k = $1 SUBSEP n[$1]
    d64[k] = $2; f64[k] = $3; d32[k] = $5; f32[k] = $6
    if (n[$1] == 1) order[++cases] = $1
  }
  END {
    printf "%-26s %6s %6s %6s %-9s %-4s   %6s %6s %6s %-9s %-4s  %6s %-5s %s\n", "case", "x64", "floor",
           "ratio", "goal", "", "i686", "floor", "ratio", "goal", "", "/x64", "goal", ""
    for (i = 1; i <= cases; ++i) {
      c = order[i]; g = goal(c)
      a = mid(d64[c, 1], d64[c, 2], d64[c, 3]); fa = mid(f64[c, 1], f64[c, 2], f64[c, 3])
      b = mid(d32[c, 1], d32[c, 2], d32[c, 3]); fb = mid(f32[c, 1], f32[c, 2], f32[c, 3])
      r64 = a / fa; r32 = b / fb; rel = b / a
      printf "%-26s %6.2f %6.2f %6.2f <=%.1f floor %-4s   %6.2f %6.2f %6.2f <=%.1f floor %-4s  %6.2f <=1.5 %s\n",
             c, a, fa, r64, g, (r64 <= g ? "pass" : "FAIL"), b, fb, r32, g, (r32 <= g ? "pass" : "FAIL"),
             rel, (rel <= 1.5 ? "pass" : "FAIL")
    }
  }'
