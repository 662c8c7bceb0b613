#!/bin/bash
# The bash completion, sourced in bash: a table of command lines and the
# words it must offer, then, for the tool and each command its --help
# lists, the options offered after "-" must be exactly the help's.
#   check_completion.sh TOOL COMPLETION SCRATCH
set -eu
tool="$1"
completion="$2"
scratch="$3"
rm -rf "$scratch" && mkdir -p "$scratch/reel" && cd "$scratch"
: >shot.yuv
: >shot.md5

# shellcheck source=/dev/null
source "$completion"
fail=0

# The words offered for a command line whose last word is the one completed.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _dpx2raw
    printf '%s\n' "${COMPREPLY[@]}" | grep . | sort | tr '\n' ' ' || true
}

# command line (words separated by |) -> the words offered, sorted
while IFS='>' read -r line want; do
    # A last word left empty is kept, as the one being completed.
    IFS='|' read -r -a words <<<"$line|."
    unset 'words[-1]'
    got=$(offered "${words[@]}")
    [ "$got" = "$want" ] || { echo "FAIL: '${words[*]}' offers '$got', not '$want'"; fail=1; }
done <<'EOF'
dpx2raw|>convert info plan sample verify 
dpx2raw|pl>plan 
dpx2raw|--v>--version 
dpx2raw|convert|--size-s>--size-suffix 
dpx2raw|convert|-f|>rgb24 yuv420 yuv444 
dpx2raw|convert|reel|--format|yuv4>yuv420 yuv444 
dpx2raw|plan|-f|r>rgb24 
dpx2raw|sample|--endian|>big little 
dpx2raw|convert|reel|-o|sh>shot.md5 shot.yuv 
dpx2raw|convert|reel|--framemd5|shot.m>shot.md5 
dpx2raw|verify|shot.yuv|--framemd5|shot.m>shot.md5 
dpx2raw|convert|re>reel 
dpx2raw|sample|>reel 
dpx2raw|convert|--fps|>
dpx2raw|verify|--j>--json 
EOF

# The options of one --help: the first word of each line under "Options:".
help_options() {
    "$tool" "$@" --help | awk '/^Options:/ { on = 1; next } /^[^ ]/ { on = 0 }
      on && /^  -/ { n = split($1, a, ","); for (i = 1; i <= n; i++) print a[i] }' | sort | tr '\n' ' '
}
commands=$("$tool" --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || { echo "FAIL: $tool --help lists no commands"; exit 1; }
want=$(help_options)
got=$(offered dpx2raw -)
[ "$got" = "$want" ] || { echo "FAIL: 'dpx2raw -' offers '$got'; --help lists '$want'"; fail=1; }
all=$(offered dpx2raw "")
for cmd in $commands; do
    case " $all " in *" $cmd "*) ;; *) echo "FAIL: 'dpx2raw ' does not offer $cmd, which --help lists"; fail=1 ;; esac
    want=$(help_options "$cmd")
    got=$(offered dpx2raw "$cmd" -)
    [ "$got" = "$want" ] || { echo "FAIL: 'dpx2raw $cmd -' offers '$got'; $cmd --help lists '$want'"; fail=1; }
done

[ "$fail" = 0 ] && echo "ok: $completion offers each command's options as --help lists them"
exit "$fail"
