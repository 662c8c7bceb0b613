#!/bin/sh
# Configures the source tree with the standard BUILD_TESTING switch: OFF
# leaves the tests out of a build of the project itself, DPX2RAW_BUILD_TESTS
# still overrides it, and a parent project's BUILD_TESTING=ON does not bring
# the tests into a project that adds the tree with add_subdirectory.
#   check_build_testing.sh SOURCE WORK [CMAKE_ARGUMENT...]
set -eu
src="$1"; work="$2"; shift 2
rm -rf "$work"; mkdir -p "$work/parent"
cat > "$work/parent/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(vendor C CXX)
include(CTest)
add_subdirectory("$src" dpx2raw)
EOF2
fails=0
# case | source to configure | arguments | tests folder expected (yes/no)
while IFS='|' read -r name dir args want; do
  [ -n "$name" ] || continue
  build="$work/$name"
  # shellcheck disable=SC2086
  cmake -S "$dir" -B "$build" -DDPX2RAW_BUILD_CLI=OFF -DDPX2RAW_BUILD_BENCH=OFF $args "$@" \
    >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; echo "FAIL: $name: does not configure"; fails=1; continue; }
  got=no
  [ -e "$build/tests/CTestTestfile.cmake" ] || [ -e "$build/dpx2raw/tests/CTestTestfile.cmake" ] && got=yes
  if [ "$got" = "$want" ]; then echo "ok: $name"; else
    echo "FAIL: $name: the tests folder is there: $got, expected: $want"; fails=1; fi
done <<EOF2
top_level_default|$src||yes
build_testing_off|$src|-DBUILD_TESTING=OFF|no
own_option_wins|$src|-DBUILD_TESTING=OFF -DDPX2RAW_BUILD_TESTS=ON|yes
parent_with_ctest|$work/parent||no
EOF2
exit $fails
