#!/bin/sh
# Adds the source tree to a scratch project with add_subdirectory, as a
# project that vendors the library does: it must get the library's targets
# alone (no tests, tool, benchmarks or fuzz targets, so none of their
# packages are needed), and a C host linked to dpx2raw must build and load it.
#   check_subproject.sh SOURCE WORK [CMAKE_ARGUMENT...]
set -eu
src="$1"; work="$2"; shift 2
rm -rf "$work"; mkdir -p "$work/project"
cat > "$work/project/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(vendor C CXX)
add_subdirectory("$src" dpx2raw)
add_executable(host "$src/examples/host.c")
target_link_libraries(host PRIVATE dpx2raw)
get_property(folders DIRECTORY "$src" PROPERTY SUBDIRECTORIES)
get_property(targets DIRECTORY "$src" PROPERTY BUILDSYSTEM_TARGETS)
list(SORT targets)
file(WRITE "\${CMAKE_BINARY_DIR}/folders.txt" "\${folders}")
file(WRITE "\${CMAKE_BINARY_DIR}/targets.txt" "\${targets}")
EOF2
cmake -S "$work/project" -B "$work/build" -DCMAKE_BUILD_TYPE=Release "$@" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: the project does not configure"; exit 1; }
folders=$(cat "$work/build/folders.txt")
targets=$(cat "$work/build/targets.txt")
[ -z "$folders" ] || { echo "FAIL: the library added folders of its own: $folders"; exit 1; }
[ "$targets" = "dpx2raw;dpx2raw_core;dpx2raw_objects" ] ||
  { echo "FAIL: the library defined targets besides its own: $targets"; exit 1; }
cmake --build "$work/build" -j 4 --target host >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; echo "FAIL: the host does not build"; exit 1; }
# No such input: the call must come back with status 1, which takes the
# library loaded and running.
cd "$work"
if ./build/host missing_%05d.dpx 0 1 out.yuv 2>err.txt; then echo "FAIL: the host succeeded"; exit 1; fi
grep -qx 'missing_00000.dpx: status 1' err.txt || { cat err.txt; echo "FAIL: unexpected output"; exit 1; }
echo "ok: $targets"
