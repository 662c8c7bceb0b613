#!/bin/sh
# The README's status table is the header's: one row per ConvertStatus, in
# the header's order, its name, its value and its comment word for word. A
# status the README lacks, one the header lacks, another value or meaning
# fails, and the table the README should hold is printed to paste in.
#   check_status_table.sh HEADER README
set -eu
header="$1"
readme="$2"

# Each `status_x = N, /* text */` of the enum, its comment joined across
# lines; a value spelt DPX2RAW_STATUS_X is status_x's (the short names are
# given from the prefixed ones, without a comment).
want=$(awk '
  function emit() { if (name != "") printf "| `%s` | %s | %s |\n", name, value, text }
  /^typedef enum (DPX2RAW_)?ConvertStatus/ { inside = 1; next }
  inside && /^} (DPX2RAW_)?ConvertStatus;/ { emit(); exit }
  !inside { next }
  {
    rest = $0
    if (match(rest, /^[ \t]*(status_[a-z_]+|DPX2RAW_STATUS_[A-Z_]+)[ \t]*=[ \t]*[0-9]+/)) {
      emit()
      decl = substr(rest, RSTART, RLENGTH)
      gsub(/[ \t]/, "", decl)
      split(decl, part, "=")
      name = part[1]; value = part[2]; text = ""; open = 0
      if (sub(/^DPX2RAW_STATUS_/, "", name)) name = "status_" tolower(name)
      rest = substr(rest, RSTART + RLENGTH)
      at = index(rest, "/*")
      if (at) { rest = substr(rest, at + 2); open = 1 }
    }
    if (!open) next
    at = index(rest, "*/")
    if (at) { rest = substr(rest, 1, at - 1); open = 0 }
    gsub(/^[ \t]+|[ \t]+$/, "", rest)
    text = text == "" ? rest : text " " rest
  }' "$header")
[ -n "$want" ] || { echo "FAIL: no ConvertStatus values in $header"; exit 1; }

got=$(grep '^| `status_' "$readme" || true)
if [ "$got" != "$want" ]; then
  echo "FAIL: the status table of $readme is not the one $header states:"
  t="${TMPDIR:-/tmp}/status_table.$$"
  printf '%s\n' "$got" >"$t.readme"
  printf '%s\n' "$want" >"$t.header"
  diff "$t.readme" "$t.header" || true
  rm -f "$t.readme" "$t.header"
  echo "Its rows should read:"
  printf '%s\n' "$want"
  exit 1
fi
echo "ok"
