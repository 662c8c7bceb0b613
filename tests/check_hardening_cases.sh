#!/bin/sh
# check_hardening.sh sees each hardening flag go missing: a small program and
# library that call fortified functions, linked here with the whole set and
# then with one flag left out per row, and the verdict each must get.
#   check_hardening_cases.sh CHECK_HARDENING_SH C_COMPILER SCRATCH
set -eu
check="$1"; cc="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
cat >"$work/code.c" <<'EOF'
#include <stdio.h>
int run(const char* name) {
    char text[64];
    snprintf(text, sizeof text, "%s", name);
    return fprintf(stdout, "%s\n", text) < 0;
}
#ifndef LIBRARY
int main(int argc, char** argv) { return argc > 1 ? run(argv[1]) : 0; }
#endif
EOF
failures=0
row=0

# case_row KIND WANT WHAT FLAGS: KIND exe or lib; WANT pass, or the words of
# the failures the row must give, joined by "; ".
case_row() {
  row=$((row + 1))
  kind="$1"; want="$2"; what="$3"; flags="$4"
  out="$work/row$row"
  # shellcheck disable=SC2086 # $flags is a list of compiler arguments
  if [ "$kind" = lib ]; then
    "$cc" -O2 -shared -fPIC -DLIBRARY -o "$out.so" "$work/code.c" $flags
    out="$out.so"
  else
    "$cc" -O2 -o "$out" "$work/code.c" $flags
  fi
  if sh "$check" elf "$cc" "$out" >"$out.log" 2>&1; then
    got=pass
  else
    got=$(sed -n 's/^FAIL: [^:]*: //p' "$out.log" | paste -sd ';' | sed 's/;/; /g')
  fi
  if [ "$got" = "$want" ]; then
    echo "ok   $kind $what: $got"
  else
    echo "FAIL $kind $what: [$got], want [$want]"; sed 's/^/     /' "$out.log"
    failures=$((failures + 1))
  fi
}

stack="-fstack-protector-strong -fstack-clash-protection"
fortify="-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2"
cet=""
x86=no
case "$("$cc" -dumpmachine)" in x86_64-* | i?86-*) x86=yes; cet="-fcf-protection -Wl,-z,shstk" ;; esac
relro="-Wl,-z,relro"
now="-Wl,-z,now"

case_row exe pass "every flag" "$stack $fortify $cet $relro $now"
case_row lib pass "every flag" "$stack $fortify $cet $relro $now"
case_row exe "no stack protector (__stack_chk_fail)" "no stack protector" "-fno-stack-protector $fortify $cet $relro $now"
case_row lib "no stack protector (__stack_chk_fail)" "no stack protector" "-fno-stack-protector $fortify $cet $relro $now"
case_row exe "no fortified call (__*_chk); unfortified calls: fprintf" "no _FORTIFY_SOURCE" "$stack -U_FORTIFY_SOURCE $cet $relro $now"
case_row exe "no fortified call (__*_chk); unfortified calls: fprintf" "_FORTIFY_SOURCE=1" "$stack -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=1 $cet $relro $now"
case_row exe "not bound at load (no BIND_NOW)" "lazy binding" "$stack $fortify $cet $relro -Wl,-z,lazy"
case_row lib "not bound at load (no BIND_NOW)" "lazy binding" "$stack $fortify $cet $relro -Wl,-z,lazy"
case_row exe "no GNU_RELRO segment" "no RELRO" "$stack $fortify $cet -Wl,-z,norelro $now"
if [ "$x86" = yes ]; then
  case_row exe "no SHSTK property []" "no shadow-stack property" "$stack $fortify -fcf-protection=none $relro $now"
  case_row lib "no SHSTK property []" "no shadow-stack property" "$stack $fortify -fcf-protection=none $relro $now"
fi

[ "$failures" = 0 ] || { echo "FAIL: $failures of $row rows"; exit 1; }
echo "ok"
