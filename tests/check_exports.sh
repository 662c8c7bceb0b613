#!/bin/sh
# The shared library's dynamic symbol table holds convert and nothing else of
# ours, and every defined symbol with its version node is the list kept in
# the tree: a symbol added, lost or moved to another node fails.
#   check_exports.sh LIBRARY EXPORTS_LIST
set -eu
lib="$1"
list="$2"

# The version nodes the library defines (not the base one, its SONAME). GNU
# ld also gives each an absolute symbol of its name, which marks the node and
# is no export.
nodes=$(readelf -V -W "$lib" | awk '
  /^Version definition section/ { inside = 1; next }
  /^Version needs section/ { inside = 0 }
  inside && / Name: / && !/Flags: BASE/ { print $NF }')
is_node() { printf '%s\n' "$nodes" | grep -qx "$1"; }

syms=""
while read -r _ type name; do
  [ "$type" = A ] && is_node "$name" && continue
  syms="$syms${syms:+ }$type ${name%%@*}"
done <<EOF_NM
$(nm -D --defined-only "$lib")
EOF_NM
echo "defined dynamic symbols: $syms"
[ "$syms" = "T convert" ] || { echo "FAIL: expected only 'convert', a text symbol"; exit 1; }
readelf -d "$lib" | grep -q 'SONAME.*libdpx2raw\.so\.0' || { echo "FAIL: no SONAME libdpx2raw.so.0"; exit 1; }

# Defined global and weak symbols, each as name@@node (name alone when it has
# no version), against the list's lines but its comments.
got=$(readelf --dyn-syms -W "$lib" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") { print $7, $8 }' |
  while read -r ndx name; do
    [ "$ndx" = ABS ] && is_node "$name" && continue
    echo "$name"
  done | sort)
want=$(grep -v '^#' "$list" | sed '/^$/d' | sort)
if [ "$got" != "$want" ]; then
  echo "FAIL: the exported symbols and their versions are not those of $list:"
  t="${TMPDIR:-/tmp}/check_exports.$$"
  printf '%s\n' "$want" >"$t.list"
  printf '%s\n' "$got" >"$t.library"
  diff "$t.list" "$t.library" || true
  rm -f "$t.list" "$t.library"
  exit 1
fi
echo "versioned exports: $got"
echo "ok"
