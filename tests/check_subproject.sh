#!/bin/sh
# Adds the source tree to a scratch project as a project that vendors the
# library does, once with add_subdirectory and once with FetchContent (from
# the tree itself, offline): it must get the library's targets alone (no
# tests, tool, benchmarks or fuzz targets, so none of their packages are
# needed), and a C host written for find_package, linking dpx2raw::dpx2raw,
# must build unchanged and load the library. FetchContent also stands in for
# find_package, so examples/CMakeLists.txt itself is the host there.
#   check_subproject.sh SOURCE WORK [CMAKE_ARGUMENT...]
set -eu
src="$1"; work="$2"; shift 2
rm -rf "$work"
report='
get_property(folders DIRECTORY "'"$src"'" PROPERTY SUBDIRECTORIES)
get_property(targets DIRECTORY "'"$src"'" PROPERTY BUILDSYSTEM_TARGETS)
list(SORT targets)
file(WRITE "${CMAKE_BINARY_DIR}/folders.txt" "${folders}")
file(WRITE "${CMAKE_BINARY_DIR}/targets.txt" "${targets}")'
for how in add_subdirectory fetchcontent; do
  dir="$work/$how"
  mkdir -p "$dir/project"
  if [ "$how" = add_subdirectory ]; then
    cat > "$dir/project/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(vendor C CXX)
add_subdirectory("$src" dpx2raw)
add_executable(host "$src/examples/host.c")
target_link_libraries(host PRIVATE dpx2raw::dpx2raw)
$report
EOF2
  else
    cat > "$dir/project/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(vendor C CXX)
include(FetchContent)
FetchContent_Declare(dpx2raw SOURCE_DIR "$src" OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(dpx2raw)
add_subdirectory("$src/examples" host)
$report
EOF2
  fi
  cmake -S "$dir/project" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release "$@" \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "FAIL: $how: the project does not configure"; exit 1; }
  folders=$(cat "$dir/build/folders.txt")
  targets=$(cat "$dir/build/targets.txt")
  [ -z "$folders" ] || { echo "FAIL: $how: the library added folders of its own: $folders"; exit 1; }
  [ "$targets" = "dpx2raw;dpx2raw_core;dpx2raw_objects" ] ||
    { echo "FAIL: $how: the library defined targets besides its own: $targets"; exit 1; }
  cmake --build "$dir/build" -j 4 --target host >"$dir/build.log" 2>&1 ||
    { cat "$dir/build.log"; echo "FAIL: $how: the host does not build"; exit 1; }
  host=$(find "$dir/build" -name host -type f | head -n 1)
  # No such input: the call must come back with status 1, which takes the
  # library loaded and running.
  if (cd "$dir" && "$host" missing_%05d.dpx 0 1 out.yuv 2>err.txt); then echo "FAIL: $how: the host succeeded"; exit 1; fi
  grep -qx 'missing_00000.dpx: status 1' "$dir/err.txt" || { cat "$dir/err.txt"; echo "FAIL: $how: unexpected output"; exit 1; }
  echo "ok: $how: $targets"
done
