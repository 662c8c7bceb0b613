#!/bin/sh
# The Debian packages of a build configured with the install prefix /usr:
# cpack -G DEB writes the three (libdpx2raw0, libdpx2raw-dev, dpx2raw), each
# holds its own files and declares what it needs; unpacked with dpkg-deb -x
# into a scratch root they build and run examples/host.c through pkg-config
# and find_package, and the unpacked tool runs; lintian finds no error. With
# DPKG_BUILDPACKAGE set, debian/ is built by dpkg-buildpackage in a copy of
# the source and its packages get the same lintian run.
#   check_debs.sh SOURCE BUILD WORK
# Exits 77 (skipped) where dpkg-deb or lintian is missing.
set -eu
src="$1"; build="$2"; work="$3"
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-deb lintian cpack; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool here (Debian: apt-get install dpkg lintian cmake)"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
cached() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
version=$(cached CMAKE_PROJECT_VERSION); libdir=$(cached CMAKE_INSTALL_LIBDIR)
[ "$(cached CMAKE_INSTALL_PREFIX)" = /usr ] || fail "$build is not configured with the prefix /usr"
arch=$(dpkg --print-architecture)

# debian/ and the CPack packages share the changelog and the copyright:
# both must name this version and carry LICENSE's terms word for word.
top=$(sed -n '1s/^dpx2raw (\([^)]*\)).*/\1/p' "$src/debian/changelog")
[ "${top%-*}" = "$version" ] || fail "debian/changelog's top entry is '$top', the project is $version"
rm -rf "$work"; mkdir -p "$work/debs"
sed -n '/^Permission/,$p' "$src/LICENSE" > "$work/license"
awk '/^License: Expat$/ { n++; next } n == 2' "$src/debian/copyright" | sed 's/^ //; s/^\.$//' > "$work/copyright"
cmp -s "$work/license" "$work/copyright" || fail "debian/copyright's Expat text is not LICENSE's"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb() { echo "$work/debs/$1_$version-1_$arch.deb"; }
for p in libdpx2raw0 libdpx2raw-dev dpx2raw; do
  [ -f "$(deb $p)" ] || fail "no $p package: $(ls "$work/debs")"
  echo "== $p"; dpkg-deb -f "$(deb $p)" Package Version Architecture Section Depends
  dpkg-deb -c "$(deb $p)" | awk '{ print "  " $6 $7 $8 }'
done

# Each file in one package, where that package's users look for it.
has() {  # package, file
  dpkg-deb -c "$(deb "$1")" | awk '{ print $6 }' | grep -qx "./$2" || fail "$1 lacks /$2"
}
lacks() {  # package, pattern
  ! dpkg-deb -c "$(deb "$1")" | awk '{ print $6 }' | grep -q "$2" || fail "$1 holds $2"
}
has libdpx2raw0 "usr/$libdir/libdpx2raw.so.0"
has libdpx2raw0 "usr/$libdir/libdpx2raw.so.$version"
lacks libdpx2raw0 'libdpx2raw\.so$'
for p in libdpx2raw0 libdpx2raw-dev dpx2raw; do has $p "usr/share/doc/$p/copyright"; done
has libdpx2raw-dev usr/include/dpx2raw.h
has libdpx2raw-dev "usr/$libdir/libdpx2raw.so"
has libdpx2raw-dev "usr/$libdir/cmake/dpx2raw/dpx2rawConfig.cmake"
has libdpx2raw-dev "usr/$libdir/pkgconfig/dpx2raw.pc"
lacks libdpx2raw-dev 'libdpx2raw\.so\.'
has dpx2raw usr/bin/dpx2raw
lacks dpx2raw '/lib'
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
for p in libdpx2raw0 libdpx2raw-dev dpx2raw; do
  [ "$(field $p Architecture)" = "$arch" ] || fail "$p is for $(field $p Architecture), not $arch"
  field $p Maintainer | grep -q '<.*@.*>' || fail "$p names no maintainer"
  [ "$(field $p Description | wc -l)" -gt 2 ] || fail "$p has no long description"
done
[ "$(field libdpx2raw0 Section)" = libs ] && [ "$(field libdpx2raw-dev Section)" = libdevel ] || fail "sections"
field libdpx2raw-dev Depends | grep -q "^libdpx2raw0 (= $version-1)" || fail "-dev does not depend on its runtime"
field dpx2raw Depends | grep -q "libdpx2raw0 (>= $version)" || fail "the tool does not depend on the library"
field dpx2raw Depends | grep -q 'libc6' || fail "the tool's depends are not from dpkg-shlibdeps"
dpkg-deb -I "$(deb libdpx2raw0)" shlibs | grep -qx "libdpx2raw 0 libdpx2raw0 (>= $version-1)" || fail "shlibs"
dpkg-deb -I "$(deb libdpx2raw0)" triggers | grep -qx 'activate-noawait ldconfig' || fail "no ldconfig trigger"

# Unpacked side by side, as dpkg would install them.
for p in libdpx2raw0 libdpx2raw-dev dpx2raw; do dpkg-deb -x "$(deb $p)" "$work/root"; done
sh "$here/check_install.sh" "$build" "$src" "$work/host" --tree "$work/root" || fail "host against the unpacked packages"

# A local build closes no bug of an upload to Debian.
lint() {  # log, packages...
  log="$1"; shift; status=0
  lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$@" >"$log" 2>&1 || status=$?
  grep -v '^running with root' "$log" || true
  return "$status"
}
echo "== lintian"
lint "$work/lintian.log" "$work"/debs/*.deb || fail "lintian reports errors"

if [ -n "${DPKG_BUILDPACKAGE:-}" ]; then
  command -v dh >/dev/null || { echo "SKIP: no debhelper here for dpkg-buildpackage"; exit 77; }
  mkdir -p "$work/dpkg/dpx2raw"
  (cd "$src" && git ls-files -co --exclude-standard | tar -cf - -T -) | tar -xf - -C "$work/dpkg/dpx2raw"
  (cd "$work/dpkg/dpx2raw" && dpkg-buildpackage -b -us -uc) >"$work/dpkg.log" 2>&1 \
    || { tail -n 40 "$work/dpkg.log"; fail "dpkg-buildpackage -b"; }
  for p in libdpx2raw0 libdpx2raw-dev dpx2raw; do
    [ -f "$work/dpkg/${p}_$top"_"$arch.deb" ] || fail "dpkg-buildpackage made no $p"
  done
  echo "== lintian, dpkg-buildpackage's"
  lint "$work/lintian-dpkg.log" "$work"/dpkg/*.deb || fail "lintian reports errors"
fi
echo "ok"
