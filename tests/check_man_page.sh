#!/bin/sh
# dpx2raw(1) is the tool's --help: each command the help lists has a
# subsection in COMMANDS whose option tags (the line after each .TP) are
# exactly the options that command's --help lists, and names no option the
# help lacks anywhere in it; each command's exit codes, and every code
# docs/cli.md tables, are in EXIT STATUS. Every page given renders with no
# warning from groff or mandoc.
#   check_man_page.sh TOOL CLI_MD PAGE [MORE_PAGES...]
set -eu
tool="$1"
cli_md="$2"
page="$3"
shift 2
fail=0
say() { echo "FAIL: $*"; fail=1; }

for p in "$@"; do
  command -v groff >/dev/null || { echo "FAIL: no groff to render $p (tools/bootstrap.sh installs it)"; exit 1; }
  command -v mandoc >/dev/null || { echo "FAIL: no mandoc to lint $p (tools/bootstrap.sh installs it)"; exit 1; }
  out=$(groff -man -ww -z "$p" 2>&1) || true
  [ -z "$out" ] || say "groff warns of $p: $out"
  out=$(mandoc -Tlint "$p" 2>&1) || say "mandoc -Tlint finds fault with $p: $out"
done

# The options of one --help: the first word of each line under "Options:".
help_options() {
  "$tool" $1 --help | awk '/^Options:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && /^  -/ { n = split($1, a, ","); for (i = 1; i <= n; i++) print a[i] }' | sort -u
}
# The exit codes of one --help: the numbers that start each line under "Exit codes:".
help_codes() {
  "$tool" $1 --help | awk '/^Exit codes:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && /^  [0-9]/ { sub(/^  /, ""); sub(/  .*/, ""); n = split($0, a, /, */); for (i = 1; i <= n; i++) print a[i] }' |
    sort -u
}
# The lines of the page under .SH SECTION, .SS COMMAND, as plain text: \- is
# -, font changes are gone. With "tags", only the line after each .TP.
page_lines() {
  awk -v sh="$1" -v ss="$2" -v what="$3" '
    /^\.SH / { s = $0; sub(/^\.SH +/, "", s); gsub(/"/, "", s); in_sh = (s == sh); in_ss = 0; next }
    /^\.SS / { in_ss = in_sh && $2 == ss; next }
    !in_ss { tp = 0; next }
    /^\.TP/ { tp = 1; next }
    { line = $0; gsub(/\\-/, "-", line); gsub(/\\f[BIRP]/, "", line)
      if (what != "tags" || tp) print line; tp = 0 }' "$page"
}
# The options a text names: - or -- and a letter, after a space, quote,
# bracket, comma or bar, or at the start.
options_in() {
  grep -oE '(^|[] "(\[,|])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[] "(\[,|]//' | sort -u
}
only_in_first() { printf '%s\n' "$1" | grep -vxF -e "$2" -e '' || true; }

commands=$("$tool" --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || { echo "FAIL: $tool --help lists no commands"; exit 1; }

all_options=$(help_options "")
for cmd in $commands; do
  want=$(help_options "$cmd")
  all_options=$(printf '%s\n%s\n' "$all_options" "$want" | sort -u)
  [ -n "$want" ] || say "$tool $cmd --help lists no options"
  tags=$(page_lines COMMANDS "$cmd" tags | options_in)
  [ -n "$tags" ] || say "$page has no options under COMMANDS, $cmd (a .SS $cmd with .TP tags)"
  for o in $(only_in_first "$want" "$tags"); do say "$cmd --help lists $o, which $page lacks under COMMANDS, $cmd"; done
  for o in $(only_in_first "$tags" "$want"); do say "$page lists $o under COMMANDS, $cmd, which $cmd --help lacks"; done
  named=$(page_lines COMMANDS "$cmd" all | options_in)
  for o in $(only_in_first "$named" "$want"); do say "$page names $o under COMMANDS, $cmd, which $cmd --help lacks"; done

  codes=$(help_codes "$cmd")
  [ -n "$codes" ] || say "$tool $cmd --help lists no exit codes"
  listed=$(page_lines "EXIT STATUS" "$cmd" tags | grep -oE '[0-9]+' | sort -u)
  for c in $(only_in_first "$codes" "$listed"); do say "$cmd --help lists exit code $c, which $page lacks under EXIT STATUS, $cmd"; done
  for c in $(only_in_first "$listed" "$codes"); do say "$page lists exit code $c under EXIT STATUS, $cmd, which $cmd --help lacks"; done
done

# The page's own commands are the help's.
for s in $(awk '/^\.SH COMMANDS/ { on = 1; next } /^\.SH / { on = 0 } on && /^\.SS / { print $2 }' "$page"); do
  printf '%s\n' "$commands" | grep -qxF "$s" || say "$page has COMMANDS, $s, which $tool --help does not list"
done

# No option anywhere on the page that no help lists (the synopsis, the
# prose), and in EXAMPLES each dpx2raw command line (up to a |, ) or ;)
# names only its command's options; the other programs there have their own.
plain=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page" | grep -v '^\.\\"')
everywhere=$(printf '%s\n' "$plain" | awk '/^\.SH EXAMPLES/ { on = 1 } /^\.SH / && !/EXAMPLES/ { on = 0 } !on' | options_in)
for o in $(only_in_first "$everywhere" "$all_options"); do say "$page names $o, which no --help lists"; done
examples=$(printf '%s\n' "$plain" | awk '/^\.SH EXAMPLES/ { on = 1; next } /^\.SH / { on = 0 } on' |
  grep -oE 'dpx2raw [a-z]+[^|);]*' || true)
[ -n "$examples" ] || say "$page has no dpx2raw command in EXAMPLES"
printf '%s\n' "$examples" | while read -r _ cmd rest; do
  "$tool" "$cmd" --help >/dev/null 2>&1 || { echo "FAIL: $page: an example runs dpx2raw $cmd, no command"; continue; }
  want=$(help_options "$cmd")
  for o in $(printf '%s\n' " $rest" | options_in); do
    printf '%s\n' "$want" | grep -qxF -e "$o" || echo "FAIL: $page: an example gives dpx2raw $cmd $o, which $cmd --help lacks"
  done
done | grep . && fail=1

# Every exit code the tool's manual tables is in EXIT STATUS.
status=$(for cmd in $commands; do page_lines "EXIT STATUS" "$cmd" tags; done | grep -oE '[0-9]+' | sort -u)
documented=$(grep -E '^\| [0-9][0-9, ]* \|' "$cli_md" | cut -d'|' -f2 | grep -oE '[0-9]+' | sort -u)
[ -n "$documented" ] || say "$cli_md tables no exit codes"
for c in $(only_in_first "$documented" "$status"); do say "$cli_md lists exit code $c, which $page lacks in EXIT STATUS"; done

[ "$fail" = 0 ] && echo "ok: $page is in step with $tool --help and $cli_md"
exit "$fail"
