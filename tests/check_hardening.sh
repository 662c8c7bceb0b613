#!/bin/sh
# The shipped binaries carry their hardening, read from the files themselves.
#   check_hardening.sh elf CC FILE...
#     Linux programs and libraries: bound at load (BIND_NOW) with read-only
#     relocations (GNU_RELRO); on x86 the shadow-stack property, and the
#     indirect-branch one where the C runtime's start files carry it too
#     (the linker marks a file only when every part of it is marked);
#     __stack_chk_fail imported (the stack protector); fortified calls
#     (__*_chk) imported and no printf-family call left unfortified, which
#     _FORTIFY_SOURCE=2 replaces every one of.
#   check_hardening.sh pe OBJDUMP STRIP DLL SYMBOLS
#     Windows: the DLL stripped and importing only KERNEL32.dll and
#     msvcrt.dll; SYMBOLS, its copy with the symbol table, holds the stack
#     protector's guard and calls to its failure path, and stripped is the
#     DLL but for the time stamp and checksum.
set -eu
bad=0
fail() { echo "FAIL: $*"; bad=1; }

check_elf() {
  cc="$1"; f="$2"
  dynamic=$(readelf -d "$f")
  printf '%s\n' "$dynamic" | grep -qE '\((FLAGS)\).*BIND_NOW|\((FLAGS_1)\).* NOW' ||
    fail "$f: not bound at load (no BIND_NOW)"
  readelf -lW "$f" | grep -q '^ *GNU_RELRO ' || fail "$f: no GNU_RELRO segment"
  if readelf -h "$f" | grep -qE 'Machine: +(Advanced Micro Devices X86-64|Intel 80386)'; then
    features=$(readelf -n "$f" | sed -n 's/.*x86 feature: //p')
    case ", $features," in *", SHSTK,"* | *" SHSTK,"*) ;; *) fail "$f: no SHSTK property [$features]" ;; esac
    if readelf -n "$("$cc" -print-file-name=crti.o)" | grep -q 'x86 feature:.*IBT'; then
      case ", $features," in *" IBT,"*) ;; *) fail "$f: no IBT property [$features]" ;; esac
    fi
  fi
  imports=$(nm -D --undefined-only "$f" | awk '{print $NF}' | sed 's/@.*//')
  printf '%s\n' "$imports" | grep -qx __stack_chk_fail || fail "$f: no stack protector (__stack_chk_fail)"
  printf '%s\n' "$imports" | grep -v -x __stack_chk_fail | grep -qE '^__[a-z0-9_]+_chk$' ||
    fail "$f: no fortified call (__*_chk)"
  plain=$(printf '%s\n' "$imports" | grep -xE 'printf|fprintf|vprintf|vfprintf|sprintf|vsprintf' || true)
  [ -z "$plain" ] || fail "$f: unfortified calls: $(echo $plain)"
  echo "$f: read"
}

check_pe() {
  objdump="$1"; strip="$2"; dll="$3"; symbols="$4"
  header=$("$objdump" -p "$dll")
  printf '%s\n' "$header" | grep -qE '^[[:space:]]+symbols stripped$' || fail "$dll: not stripped"
  imports=$(printf '%s\n' "$header" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$dll: imports [$imports]"
  "$objdump" -t "$symbols" | grep -qF 'read_dpx_info' || fail "$symbols: no symbol table"
  # The stack protector: its guard is the project's own (no libssp import),
  # and protected functions call its failure path.
  "$objdump" -t "$symbols" | grep -qE '[[:space:]]_*_stack_chk_guard$' ||
    fail "$symbols: no stack protector guard"
  "$objdump" -d "$symbols" | grep -qE 'call.*<_*_stack_chk_fail>' ||
    fail "$symbols: no function checks the stack protector"
  # Stripping stamps the time and sums the file anew; all else must match.
  stripped="${TMPDIR:-/tmp}/check_hardening.$$.dll"
  "$strip" --strip-all -o "$stripped" "$symbols"
  same=yes
  for view in -p -s; do
    a=$("$objdump" "$view" "$stripped" | sed '1,/file format/d' | grep -vE '^(Time/Date|CheckSum)')
    b=$("$objdump" "$view" "$dll" | sed '1,/file format/d' | grep -vE '^(Time/Date|CheckSum)')
    [ "$a" = "$b" ] || same=no
  done
  rm -f "$stripped"
  [ "$same" = yes ] || fail "$symbols stripped is not $dll"
  echo "$dll: read"
}

kind="$1"; shift
case "$kind" in
  elf)
    cc="$1"; shift
    [ $# -gt 0 ] || { echo "FAIL: no file to read"; exit 1; }
    for f in "$@"; do check_elf "$cc" "$f"; done
    ;;
  pe) check_pe "$@" ;;
  *) echo "usage: check_hardening.sh elf CC FILE... | pe OBJDUMP STRIP DLL SYMBOLS"; exit 2 ;;
esac
[ "$bad" = 0 ] || exit 1
echo "ok"
