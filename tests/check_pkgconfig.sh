#!/bin/sh
# Builds the library alone for the prefix /usr and installs it into a staging
# root, as a package build does: its dpx2raw.pc must name the plain system
# folders, so that pkgconf prints no -I and no -L for them. Then the same
# build with DPX2RAW_RELOCATABLE_PKGCONFIG, installed and moved elsewhere:
# a C host built from the moved tree's pkg-config flags must build and load
# the library.
#   check_pkgconfig.sh SOURCE WORK [CMAKE_ARGUMENT...]
set -eu
src="$1"; work="$2"; shift 2
rm -rf "$work"; mkdir -p "$work"
build="$work/build"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DDPX2RAW_BUILD_TESTS=OFF \
  -DDPX2RAW_BUILD_CLI=OFF -DDPX2RAW_BUILD_BENCH=OFF "$@" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: does not configure"; exit 1; }
cmake --build "$build" -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; echo "FAIL: does not build"; exit 1; }
DESTDIR="$work/root" cmake --install "$build" >/dev/null
pc=$(find "$work/root/usr" -name dpx2raw.pc)
[ -n "$pc" ] || { echo "FAIL: no dpx2raw.pc installed"; exit 1; }
query() { PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR="$(dirname "$pc")" pkg-config "$@" dpx2raw; }
prefix=$(query --variable=prefix)
cflags=$(query --cflags | sed "s/ *$//")
libs=$(query --libs | sed "s/ *$//")
[ "$prefix" = /usr ] || { cat "$pc"; echo "FAIL: prefix is '$prefix', not /usr"; exit 1; }
[ -z "$cflags" ] || { cat "$pc"; echo "FAIL: --cflags prints '$cflags', nothing expected"; exit 1; }
[ "$libs" = -ldpx2raw ] || { cat "$pc"; echo "FAIL: --libs prints '$libs', -ldpx2raw expected"; exit 1; }
echo "ok: prefix /usr: no system path printed"

cmake -S "$src" -B "$build" -DDPX2RAW_RELOCATABLE_PKGCONFIG=ON -DCMAKE_INSTALL_PREFIX="$work/first" \
  >"$work/configure2.log" 2>&1 || { cat "$work/configure2.log"; echo "FAIL: relocatable: does not configure"; exit 1; }
cmake --install "$build" >/dev/null
mv "$work/first" "$work/moved"
pc=$(find "$work/moved" -name dpx2raw.pc)
libdir=$(query --variable=libdir)
[ -e "$libdir/libdpx2raw.so" ] || { cat "$pc"; echo "FAIL: relocatable: libdir '$libdir' holds no library"; exit 1; }
# shellcheck disable=SC2046
cc -std=c99 -Wall -o "$work/host" "$src/examples/host.c" $(query --cflags --libs) ||
  { cat "$pc"; echo "FAIL: relocatable: the host does not build from the moved tree"; exit 1; }
# No such input: status 1 takes the library loaded and running.
if (cd "$work" && LD_LIBRARY_PATH="$libdir" ./host missing_%05d.dpx 0 1 out.yuv 2>err.txt); then
  echo "FAIL: relocatable: the host succeeded"; exit 1
fi
grep -qx 'missing_00000.dpx: status 1' "$work/err.txt" || { cat "$work/err.txt"; echo "FAIL: relocatable: unexpected output"; exit 1; }
echo "ok: relocatable: a moved tree still builds a host"

# A prefix with a space: pkg-config reads the value whole and prints it
# escaped, so a shell that evaluates the flags builds the host.
cmake -S "$src" -B "$build" -DDPX2RAW_RELOCATABLE_PKGCONFIG=OFF >"$work/configure3.log" 2>&1 ||
  { cat "$work/configure3.log"; echo "FAIL: spaced: does not configure"; exit 1; }
spaced="$work/a prefix/with spaces"
cmake --install "$build" --prefix "$spaced" >/dev/null
pc=$(find "$work/a prefix" -name dpx2raw.pc)
# pkgconf gives the variable as written, its spaces escaped.
[ "$(query --variable=prefix)" = "$(printf '%s' "$spaced" | sed 's/ /\\ /g')" ] ||
  { cat "$pc"; echo "FAIL: spaced: the prefix's spaces are not escaped"; exit 1; }
eval "cc -std=c99 -Wall -o \"\$work/spaced-host\" \"\$src/examples/host.c\" $(query --cflags --libs)" ||
  { cat "$pc"; echo "FAIL: spaced: the host does not build from the prefix's flags"; exit 1; }
echo "ok: a prefix with spaces builds a host"
