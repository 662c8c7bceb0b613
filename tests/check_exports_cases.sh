#!/bin/sh
# check_exports.sh tells the library's ABI from each drift: small libraries
# linked here with the list's version node, without one, with another, with
# a second export or none, and without the SONAME, and the verdict each must get.
#   check_exports_cases.sh CHECK_EXPORTS_SH C_COMPILER SCRATCH
set -eu
check="$1"; cc="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
printf 'int convert(void) { return 3; }\n' >"$work/one.c"
printf 'int convert(void) { return 3; }\nint helper(void) { return 4; }\n' >"$work/two.c"
printf 'convert@@DPX2RAW_0\n' >"$work/exports.txt"
printf 'DPX2RAW_0 { global: convert; local: *; };\n' >"$work/right.map"
printf 'DPX2RAW_1 { global: convert; local: *; };\n' >"$work/other_node.map"
printf 'DPX2RAW_0 { global: convert; helper; local: *; };\n' >"$work/two.map"
printf 'DPX2RAW_0 { local: *; };\n' >"$work/none.map"
failures=0
row=0

# case_row NAME SOURCE MAP SONAME WANT: SOURCE defines convert (one.c) or
# convert and helper (two.c); MAP is a version script of $work or "-" for
# none; WANT pass or fail.
case_row() {
  row=$((row + 1))
  name="$1"; source="$2"; map="$3"; soname="$4"; want="$5"
  out="$work/row$row.so"
  set -- -shared -fPIC -o "$out" "$work/$source" "-Wl,-soname,$soname"
  [ "$map" = - ] || set -- "$@" "-Wl,--version-script=$work/$map"
  "$cc" "$@"
  if sh "$check" "$out" "$work/exports.txt" >"$out.log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = "$want" ]; then
    echo "ok   $name: $got"
  else
    echo "FAIL $name: $got, want $want"; sed 's/^/     /' "$out.log"
    failures=$((failures + 1))
  fi
}

case_row "convert in DPX2RAW_0" two.c right.map libdpx2raw.so.0 pass
case_row "no version script" one.c - libdpx2raw.so.0 fail
case_row "another version node" one.c other_node.map libdpx2raw.so.0 fail
case_row "a second export" two.c two.map libdpx2raw.so.0 fail
case_row "a second export, unversioned" two.c - libdpx2raw.so.0 fail
case_row "no export" one.c none.map libdpx2raw.so.0 fail
case_row "another SONAME" one.c right.map libdpx2raw.so.1 fail

[ "$failures" -eq 0 ] || { echo "$failures of $row rows wrong"; exit 1; }
echo "all $row rows right"
