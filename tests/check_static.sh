#!/bin/sh
# Builds the library alone as libdpx2raw.a (BUILD_SHARED_LIBS=OFF) and
# installs it into a scratch prefix: the archive defines convert and no other
# global name, keeps the hardening of the shipped code, and a plain C host
# links it both through pkg-config --static with cc and through find_package
# from a C-only CMake project (examples/CMakeLists.txt). Both hosts carry the
# library in them and write the bytes the shared build's tool writes.
#   check_static.sh SOURCE WORK TOOL [CMAKE_ARGUMENT...]
set -eu
src="$1"; work="$2"; tool="$3"; shift 3
rm -rf "$work"; mkdir -p "$work"
prefix="$work/prefix"
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DDPX2RAW_BUILD_TESTS=OFF -DDPX2RAW_BUILD_CLI=OFF -DDPX2RAW_BUILD_BENCH=OFF "$@" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: does not configure"; exit 1; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; echo "FAIL: does not build"; exit 1; }
cmake --install "$work/build" >/dev/null
archive=$(find "$prefix" -name libdpx2raw.a)
[ -n "$archive" ] || { echo "FAIL: no libdpx2raw.a installed"; exit 1; }
shared=$(find "$prefix" -name 'libdpx2raw.so*')
[ -z "$shared" ] || { echo "FAIL: a static build installed $shared"; exit 1; }
libdir=$(dirname "$archive")

# What a host's link sees: convert alone, as the shared library exports.
globals=$(nm -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | sort | tr '\n' ' ')
[ "$globals" = "convert " ] || { echo "FAIL: the archive defines global names besides convert: $globals"; exit 1; }
# The shipped code's hardening: the stack protector, fortified calls and no
# unfortified printf-family call; on x86 the shadow-stack and branch marks.
imports=$(nm -u "$archive" | awk '{print $NF}' | sort -u)
printf '%s\n' "$imports" | grep -qx __stack_chk_fail || { echo "FAIL: no stack protector (__stack_chk_fail)"; exit 1; }
printf '%s\n' "$imports" | grep -v -x __stack_chk_fail | grep -qE '^__[a-z0-9_]+_chk$' ||
  { echo "FAIL: no fortified call (__*_chk)"; exit 1; }
plain=$(printf '%s\n' "$imports" | grep -xE 'printf|fprintf|vprintf|vfprintf|sprintf|vsprintf' || true)
[ -z "$plain" ] || { echo "FAIL: unfortified calls: $(printf '%s\n' "$plain" | tr '\n' ' ')"; exit 1; }
if readelf -h "$archive" | grep -qE 'Machine: +(Advanced Micro Devices X86-64|Intel 80386)'; then
  readelf -n "$archive" | grep -q 'x86 feature: IBT, SHSTK' || { echo "FAIL: no IBT and SHSTK marks"; exit 1; }
fi

PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_LIBDIR="$libdir/pkgconfig" \
  sh -c 'cc -std=c99 -Wall -o "$1" "$2" $(pkg-config --static --cflags --libs dpx2raw)' _ "$work/pc-host" \
  "$src/examples/host.c" >"$work/pc-host.log" 2>&1 ||
  { cat "$work/pc-host.log"; echo "FAIL: cc does not link the host with pkg-config --static"; exit 1; }
if ! { cmake -S "$src/examples" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" "$@" &&
        cmake --build "$work/cmake-host"; } >"$work/cmake-host.log" 2>&1; then
  cat "$work/cmake-host.log"; echo "FAIL: a C project does not link the host with find_package"; exit 1
fi
for host in "$work/pc-host" "$work/cmake-host/host"; do
  if readelf -d "$host" | grep -q 'NEEDED.*libdpx2raw'; then echo "FAIL: $host loads libdpx2raw"; exit 1; fi
done

cd "$work"
"$tool" sample seq --frames 3 --size 64x36 >/dev/null
"$tool" convert seq -f yuv420 --size-suffix -o shared.yuv -q
./pc-host 'seq/sample_%05d.dpx' 0 3 pc.yuv
./cmake-host/host 'seq/sample_%05d.dpx' 0 3 cmake.yuv
[ "$(wc -c < shared_64X36.yuv)" -eq $((3 * 64 * 36 * 3 / 2)) ] || { echo "FAIL: the shared build's size"; exit 1; }
for f in pc_64X36.yuv cmake_64X36.yuv; do
  cmp "$f" shared_64X36.yuv || { echo "FAIL: $f differs from the shared build's output"; exit 1; }
done
echo "ok: $archive"
