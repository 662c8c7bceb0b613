#!/bin/sh
# Installs the build into a scratch prefix, then builds examples/host.c
# against it twice, with find_package and with pkg-config, and runs both on a
# sample sequence made by the installed tool.
set -eu
build="$1"; src="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/dpx2raw.h lib/libdpx2raw.so lib/cmake/dpx2raw/dpx2rawConfig.cmake \
         lib/pkgconfig/dpx2raw.pc bin/dpx2raw; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
readelf -d "$prefix/lib/libdpx2raw.so" | grep -q 'SONAME.*libdpx2raw\.so\.0' || { echo "FAIL: SONAME"; exit 1; }
# The installed tool finds its library without help.
"$prefix/bin/dpx2raw" sample "$work/seq" --frames 3 --size 64x36 >/dev/null

cmake -S "$src/examples" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
  sh -c 'cc -std=c99 -Wall -o "$1" "$2" $(pkg-config --cflags --libs dpx2raw)' _ "$work/pc-host" "$src/examples/host.c"

cd "$work"
LD_LIBRARY_PATH="$prefix/lib" ./cmake-host/host 'seq/sample_%05d.dpx' 0 3 a.yuv
LD_LIBRARY_PATH="$prefix/lib" ./pc-host 'seq/sample_%05d.dpx' 0 3 b.yuv
"$prefix/bin/dpx2raw" convert seq -f yuv420 --size-suffix -o c.yuv -q
for f in a_64X36.yuv b_64X36.yuv; do
  cmp "$f" c_64X36.yuv || { echo "FAIL: $f differs from the tool's output"; exit 1; }
done
[ "$(wc -c < a_64X36.yuv)" -eq $((3 * 64 * 36 * 3 / 2)) ] || { echo "FAIL: size"; exit 1; }
echo "ok"
