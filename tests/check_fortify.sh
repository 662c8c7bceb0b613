#!/bin/sh
# Configures the library as a packager would, with the distribution's flags
# in the environment or the cache, and reads the compile command of a shipped
# source file: a _FORTIFY_SOURCE level the flags already set is kept, with no
# -U_FORTIFY_SOURCE or other level after it; without one the build adds =2;
# a level in CPPFLAGS alone (which CMake does not read) is put on as given.
#   check_fortify.sh SOURCE WORK [CMAKE_ARGUMENT...]
set -eu
src="$1"; work="$2"; shift 2
# The compilers and such, without spaces: they are split again per case.
extra="$*"
rm -rf "$work"; mkdir -p "$work"
fails=0
three=-D_FORTIFY_SOURCE=3
# case | CFLAGS and CXXFLAGS | CPPFLAGS | cache flags for Release | expected
while IFS='|' read -r name flags cppflags release want; do
  [ -n "$name" ] || continue
  build="$work/$name"
  set -- -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DDPX2RAW_BUILD_TESTS=OFF -DDPX2RAW_BUILD_CLI=OFF -DDPX2RAW_BUILD_BENCH=OFF
  [ -z "$release" ] || set -- "$@" "-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG $release" \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG $release"
  # shellcheck disable=SC2086
  CFLAGS="$flags" CXXFLAGS="$flags" CPPFLAGS="$cppflags" cmake "$@" $extra >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; echo "FAIL: $name: does not configure"; fails=1; continue; }
  line=$(grep '"command":.* -c [^ ]*/src/call/convert\.cpp' "$build/compile_commands.json") ||
    { echo "FAIL: $name: no compile command for src/call/convert.cpp"; fails=1; continue; }
  case "$want" in
    keep3) ok=no
      case "$line" in *"$three"*) case "$line" in *-U_FORTIFY_SOURCE* | *_FORTIFY_SOURCE=2*) ;; *) ok=yes ;; esac ;; esac ;;
    add2) ok=no; case "$line" in *"-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2"*) ok=yes ;; esac ;;
    add3) ok=no
      case "$line" in *"-U_FORTIFY_SOURCE $three"*) case "$line" in *_FORTIFY_SOURCE=2*) ;; *) ok=yes ;; esac ;; esac ;;
  esac
  if [ "$ok" = yes ]; then echo "ok: $name"; else echo "FAIL: $name: expected $want: $line"; fails=1; fi
done <<EOF2
no_level_given||||add2
distro_flags_level_3|-O2 $three|||keep3
release_flags_level_3|||$three|keep3
cppflags_level_3||$three||add3
EOF2
exit $fails
