#!/bin/sh
# check_status_table.sh tells a README that follows the header from each way
# one drifts: a fixture header with a comment over two lines, and a README
# per row, built here, with the verdict each must get.
#   check_status_table_cases.sh CHECK_STATUS_TABLE_SH SCRATCH
# shellcheck disable=SC2016 # the backticks are Markdown's, not the shell's
set -eu
check="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"
cat >"$work/header.h" <<'HEADER'
typedef enum ConvertStatus {
    status_first = 1,  /* the first, on one line */
    status_second = 2, /* the second, its comment
                          over two lines */
    status_last = 3    /* the last, with no comma */
} ConvertStatus;
HEADER
cat >"$work/prefixed.h" <<'HEADER'
#ifdef DPX2RAW_NO_SHORT_NAMES
typedef enum DPX2RAW_ConvertStatus {
#else
typedef enum ConvertStatus {
#endif
    DPX2RAW_STATUS_FIRST = 1,  /* the first, on one line */
    DPX2RAW_STATUS_SECOND = 2, /* the second, its comment
                                  over two lines */
    DPX2RAW_STATUS_LAST = 3    /* the last, with no comma */
#ifndef DPX2RAW_NO_SHORT_NAMES
    ,
    status_first = DPX2RAW_STATUS_FIRST,
    status_second = DPX2RAW_STATUS_SECOND,
    status_last = DPX2RAW_STATUS_LAST
#endif
} DPX2RAW_ConvertStatus;
HEADER
printf 'typedef enum Other {\n    status_first = 1 /* not the status enum */\n} Other;\n' >"$work/no_enum.h"
first='| `status_first` | 1 | the first, on one line |'
second='| `status_second` | 2 | the second, its comment over two lines |'
last='| `status_last` | 3 | the last, with no comma |'
failures=0
row=0

# case_row NAME HEADER WANT ROWS...: a README of the table's head and ROWS,
# checked against HEADER; WANT is pass or fail.
case_row() {
  row=$((row + 1))
  name="$1"; header="$2"; want="$3"; shift 3
  readme="$work/readme$row.md"
  { echo '| status | value | meaning |'; echo '|---|---|---|'; printf '%s\n' "$@"; } >"$readme"
  if sh "$check" "$work/$header" "$readme" >"$readme.log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = "$want" ]; then
    echo "ok   $name: $got"
  else
    echo "FAIL $name: $got, want $want"; sed 's/^/     /' "$readme.log"
    failures=$((failures + 1))
  fi
}

case_row "every status as the header states it" header.h pass "$first" "$second" "$last"
case_row "a status missing" header.h fail "$first" "$last"
case_row "a status the header lacks" header.h fail "$first" "$second" "$last" '| `status_gone` | 4 | gone |'
case_row "another meaning" header.h fail "$first" '| `status_second` | 2 | the second |' "$last"
case_row "another value" header.h fail "$first" '| `status_second` | 5 | the second, its comment over two lines |' "$last"
case_row "another order" header.h fail "$second" "$first" "$last"
case_row "prefixed values, as the short names" prefixed.h pass "$first" "$second" "$last"
case_row "prefixed values, a status missing" prefixed.h fail "$first" "$last"
case_row "prefixed values, another meaning" prefixed.h fail "$first" '| `status_second` | 2 | the second |' "$last"
case_row "a header without the status enum" no_enum.h fail '| `status_first` | 1 | not the status enum |'

[ "$failures" -eq 0 ] || { echo "$failures of $row rows wrong"; exit 1; }
echo "all $row rows right"
