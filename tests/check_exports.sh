#!/bin/sh
# The shared library's dynamic symbol table holds convert and nothing else of ours.
set -eu
lib="$1"
syms=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort)
echo "defined dynamic symbols: $syms"
[ "$syms" = "convert" ] || { echo "FAIL: expected only 'convert'"; exit 1; }
nm -D --defined-only "$lib" | grep -q ' T convert$' || { echo "FAIL: convert is not a text symbol"; exit 1; }
readelf -d "$lib" | grep -q 'SONAME.*libdpx2raw\.so\.0' || { echo "FAIL: no SONAME libdpx2raw.so.0"; exit 1; }
echo "ok"
