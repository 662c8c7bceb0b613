#!/bin/sh
# No built program or shared library looks for libraries in a folder that
# depends on where it is run: every RPATH and RUNPATH entry is an absolute
# path or starts at $ORIGIN. An empty entry (as in "/x:" or "::") and a
# relative one ("lib", "./lib", "../lib") both mean the current folder, so a
# library planted there would load into whoever runs the program.
#
# Reads every ELF program and shared library of the build tree, then installs
# the build into a scratch prefix and reads what is installed the same way;
# the installed tool's search path must be $ORIGIN/../LIBDIR exactly.
#   check_runpath.sh BUILD_DIR BUILD_TOOL SCRATCH [LIBDIR]
#   check_runpath.sh --files SCRATCH FILE...   (those files alone)
# The scratch folders other checks link programs in (tests/install-check,
# tests/subproject-check: host projects; tests/runpath-cases: the planted
# mistakes of check_runpath_cases.sh) are theirs, not this build's, and may
# be mid-build while this runs, so they are left out.
set -eu
bad=0
checked=0

is_elf() {
  [ "$(head -c 4 "$1" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]
}

# Prints the RPATH and RUNPATH strings of one file, one per line.
search_paths() {
  readelf -d "$1" 2>/dev/null | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p'
}

# Fails the run for each entry of FILE's search paths that is empty or relative.
check_file() {
  checked=$((checked + 1))
  search_paths "$1" >"$work/paths"
  while IFS= read -r paths; do
    # Split on ':' keeping empty fields: a leading, trailing or doubled colon.
    rest="$paths:"
    while [ -n "$rest" ]; do
      entry="${rest%%:*}"
      rest="${rest#*:}"
      case "$entry" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        '') echo "FAIL: $1: empty search path entry in [$paths]"; bad=1 ;;
        *) echo "FAIL: $1: relative search path entry '$entry' in [$paths]"; bad=1 ;;
      esac
    done
  done <"$work/paths"
}

# Every regular file under DIR that can be a program or a library:
# executable, or named like a shared library (object files and archives load
# nothing), but none under the folders named after DIR. Other tests make and
# remove scratch trees in the build tree while this one runs: a file gone
# before find reaches it is no program of the build, so only find's other
# complaints fail the check.
check_tree() {
  dir="$1"; shift
  # The folders to skip become find's arguments, in place of themselves.
  for s in "$@"; do set -- "$@" -path "$s" -prune -o; shift; done
  find "$dir" "$@" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print \
    >"$work/files" 2>"$work/find-errors" || true
  if grep -v 'No such file or directory' "$work/find-errors" | grep -q .; then
    cat "$work/find-errors"
    echo "FAIL: $dir cannot be read whole"
    bad=1
  fi
  while IFS= read -r f; do
    if is_elf "$f"; then check_file "$f"; fi
  done <"$work/files"
}

if [ "$1" = --files ]; then
  work="$2"; shift 2
  rm -rf "$work"; mkdir -p "$work"
  for f in "$@"; do
    is_elf "$f" || { echo "FAIL: $f is not an ELF file"; exit 1; }
    check_file "$f"
  done
  [ "$bad" = 0 ] || exit 1
  echo "ok"
  exit 0
fi

build="$1"; tool="$2"; work="$3"; libdir="${4:-lib}"
rm -rf "$work"; mkdir -p "$work"
is_elf "$tool" || { echo "FAIL: $tool is not an ELF program"; exit 1; }
[ -n "$(search_paths "$tool")" ] || { echo "FAIL: $tool has no search path to read"; exit 1; }
case "$tool" in "$build"/*) ;; *) echo "FAIL: $tool is not inside $build"; exit 1 ;; esac

check_tree "$build" "$build/tests/install-check" "$build/tests/subproject-check" \
  "$build/tests/runpath-cases" "$build/tests/hardening-cases" "$build/tests/maps-cases" \
  "$build/tests/status-table-cases" "$build/tests/bootstrap-check" "$work"
echo "build tree: $checked ELF files read"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
installed="$prefix/bin/$(basename "$tool")"
[ -f "$installed" ] || { echo "FAIL: no installed tool $installed"; exit 1; }
got=$(search_paths "$installed")
# shellcheck disable=SC2016 # $ORIGIN is for the loader, not the shell
[ "$got" = '$ORIGIN/../'"$libdir" ] || {
  echo "FAIL: installed tool searches [$got], not [\$ORIGIN/../$libdir]"
  bad=1
}
checked=0
check_tree "$prefix"
echo "install: $checked ELF files read"

[ "$bad" = 0 ] || exit 1
echo "ok"
