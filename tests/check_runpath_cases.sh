#!/bin/sh
# check_runpath.sh tells each kind of search path apart: small programs and
# libraries linked here with one search path each, and the verdict each must
# get. The failing rows are the mistakes that load a library from the current
# folder.
#   check_runpath_cases.sh CHECK_RUNPATH_SH C_COMPILER SCRATCH
set -eu
check="$1"; cc="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
printf 'int main(void) { return 0; }\n' >"$work/main.c"
printf 'int f(void) { return 0; }\n' >"$work/f.c"
failures=0
row=0

# case_row KIND TAGS SEARCH_PATH WANT: KIND is exe or lib; TAGS runpath (the
# linker's default, DT_RUNPATH) or rpath (DT_RPATH); WANT pass or fail.
case_row() {
  row=$((row + 1))
  kind="$1"; tags="$2"; path="$3"; want="$4"
  out="$work/row$row"
  tag_flag=-Wl,--enable-new-dtags
  [ "$tags" = rpath ] && tag_flag=-Wl,--disable-new-dtags
  if [ "$kind" = lib ]; then
    "$cc" -shared -fPIC -o "$out.so" "$work/f.c" "$tag_flag" "-Wl,-rpath,$path"
    out="$out.so"
  else
    "$cc" -o "$out" "$work/main.c" "$tag_flag" "-Wl,-rpath,$path"
  fi
  if sh "$check" --files "$work/scratch$row" "$out" >"$out.log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = "$want" ]; then
    echo "ok   $kind $tags [$path]: $got"
  else
    echo "FAIL $kind $tags [$path]: $got, want $want"; sed 's/^/     /' "$out.log"
    failures=$((failures + 1))
  fi
}

# shellcheck disable=SC2016 # $ORIGIN is for the loader, not the shell
{
  case_row exe runpath /opt/dpx2raw/lib pass
  case_row exe runpath '$ORIGIN/../lib' pass
  case_row exe runpath '$ORIGIN' pass
  case_row exe runpath '/opt/a:$ORIGIN/../lib' pass
  case_row exe rpath '$ORIGIN/../lib' pass
  case_row lib runpath /opt/dpx2raw/lib pass
  # The build path CMake pads for a rewrite on install.
  case_row exe runpath '/opt/build:' fail
  case_row exe runpath '/opt/build::' fail
  case_row exe runpath ':/opt/build' fail
  case_row exe runpath '/opt/a::/opt/b' fail
  case_row exe rpath '/opt/build:' fail
  case_row lib runpath '/opt/build:' fail
  case_row exe runpath . fail
  case_row exe runpath lib fail
  case_row exe runpath ./lib fail
  case_row exe runpath ../lib fail
  case_row exe runpath 'ORIGIN/lib' fail
  case_row lib rpath '/opt/a:lib' fail
}

[ "$failures" = 0 ] || { echo "FAIL: $failures of $row rows"; exit 1; }
echo "ok"
