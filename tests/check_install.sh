#!/bin/sh
# Installs the build, then builds examples/host.c against it twice, with
# find_package and with pkg-config, and runs both on a sample sequence made
# by the installed tool. The install dirs are the ones the build chose
# (GNUInstallDirs picks lib/<multiarch> for a /usr prefix).
#   check_install.sh BUILD SOURCE WORK           into the scratch prefix WORK/prefix
#   check_install.sh BUILD SOURCE WORK --destdir  at the build's own prefix, with
#                                                DESTDIR=WORK/root
#   check_install.sh BUILD SOURCE WORK --tree ROOT  nothing installed: the build's
#                                                prefix under ROOT holds the files
#                                                already (unpacked packages)
set -eu
build="$1"; src="$2"; work="$3"
cached() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
libdir=$(cached CMAKE_INSTALL_LIBDIR); includedir=$(cached CMAKE_INSTALL_INCLUDEDIR)
bindir=$(cached CMAKE_INSTALL_BINDIR)
[ -n "$libdir" ] && [ -n "$includedir" ] && [ -n "$bindir" ] || { echo "FAIL: no install dirs in $build"; exit 1; }
rm -rf "$work"; mkdir -p "$work"
if [ "${4:-}" = --destdir ] || [ "${4:-}" = --tree ]; then
  root="$work/root"
  [ "$4" = --destdir ] || root="$5"
  prefix="$root$(cached CMAKE_INSTALL_PREFIX)"
  [ "$4" = --tree ] || DESTDIR="$root" cmake --install "$build" >/dev/null
  # A pkg-config file that names its install prefix is read as seen from there.
  export PKG_CONFIG_SYSROOT_DIR="$root"
else
  prefix="$work/prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi
lib="$prefix/$libdir"
for f in "$includedir/dpx2raw.h" "$libdir/libdpx2raw.so" "$libdir/cmake/dpx2raw/dpx2rawConfig.cmake" \
         "$libdir/pkgconfig/dpx2raw.pc" "$bindir/dpx2raw"; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
readelf -d "$lib/libdpx2raw.so" | grep -q 'SONAME.*libdpx2raw\.so\.0' || { echo "FAIL: SONAME"; exit 1; }
# The installed tool finds its library without help.
"$prefix/$bindir/dpx2raw" sample "$work/seq" --frames 3 --size 64x36 >/dev/null

cmake -S "$src/examples" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
PKG_CONFIG_PATH="$lib/pkgconfig" PKG_CONFIG_LIBDIR="$lib/pkgconfig" \
  sh -c 'cc -std=c99 -Wall -o "$1" "$2" $(pkg-config --cflags --libs dpx2raw)' _ "$work/pc-host" "$src/examples/host.c"

cd "$work"
LD_LIBRARY_PATH="$lib" ./cmake-host/host 'seq/sample_%05d.dpx' 0 3 a.yuv
LD_LIBRARY_PATH="$lib" ./pc-host 'seq/sample_%05d.dpx' 0 3 b.yuv
"$prefix/$bindir/dpx2raw" convert seq -f yuv420 --size-suffix -o c.yuv -q
for f in a_64X36.yuv b_64X36.yuv; do
  cmp "$f" c_64X36.yuv || { echo "FAIL: $f differs from the tool's output"; exit 1; }
done
[ "$(wc -c < a_64X36.yuv)" -eq $((3 * 64 * 36 * 3 / 2)) ] || { echo "FAIL: size"; exit 1; }
echo "ok"
