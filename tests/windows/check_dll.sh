#!/bin/sh
# The DLL's export table holds convert alone, by its plain name (no _ or @32
# decoration on i686), and it imports only DLLs every Windows has: no MinGW
# runtime (libstdc++-6, libgcc_s_*, libwinpthread-1) that a host would lack.
#   check_dll.sh DLL [OBJDUMP] [pei-x86-64|pei-i386]
set -eu
dll="$1"
objdump="${2:-x86_64-w64-mingw32-objdump}"
want_format="${3:-}"
dump=$("$objdump" -p "$dll")

format=$("$objdump" -f "$dll" | sed -n 's/.*file format //p')
echo "format: $format"
if [ -n "$want_format" ] && [ "$format" != "$want_format" ]; then
  echo "FAIL: expected $want_format"; exit 1
fi

# "[   0] convert" lines of the export name table.
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p')
echo "exports: $(echo $exports)"
[ "$exports" = "convert" ] || { echo "FAIL: expected exactly 'convert'"; exit 1; }
printf '%s\n' "$dump" | grep -qE "^Name[[:space:]]+[0-9a-f]+ dpx2raw\.dll$" || { echo "FAIL: export name is not dpx2raw.dll"; exit 1; }

imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
echo "imports: $(echo $imports)"
[ -n "$imports" ] || { echo "FAIL: no import table"; exit 1; }
bad=$(printf '%s\n' "$imports" | grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
[ -z "$bad" ] || { echo "FAIL: imports non-system DLLs: $(echo $bad)"; exit 1; }
echo "ok"
