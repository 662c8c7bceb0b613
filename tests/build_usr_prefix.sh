#!/bin/sh
# Configures and builds the library and the tool from SOURCE in BUILD with
# the install prefix /usr, where GNUInstallDirs picks the distribution's
# layout (lib/<multiarch>), for the checks of that install and of the
# Debian packages. Further arguments go to the configure step.
#   build_usr_prefix.sh SOURCE BUILD [CMAKE-ARGUMENT...]
set -eu
src="$1"; build="$2"; shift 2
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr -DDPX2RAW_BUILD_TESTS=OFF \
      -DDPX2RAW_BUILD_BENCH=OFF -DDPX2RAW_BUILD_CLI=ON "$@" >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; echo "FAIL: configure of the /usr build"; exit 1; }
cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 \
  || { tail -n 40 "$build.build.log"; echo "FAIL: build of the /usr build"; exit 1; }
libdir=$(sed -n 's|^CMAKE_INSTALL_LIBDIR:[A-Z]*=||p' "$build/CMakeCache.txt")
echo "built in $build, libdir $libdir"
