#!/bin/sh
# dpx2raw.exe under Wine given its arguments as a Windows user types them:
# paths that start with '/', wildcards the program expands itself, a folder
# deeper than 260 characters, and folders typed with '/' or '\'. Each row
# runs on every Windows build, beside the Linux tool's run it must match.
#   arguments.sh LINUX_BUILD WIN_BUILD [WIN_BUILD...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_rows.sh"
tool_rows "$@"
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail=0
rows=0
bad() { printf "FAIL: %s\n" "$*"; fail=1; }
# The text a run printed, without the carriage returns of Windows text
# output and without its speed line, which no two runs share.
plain() { tr -d '\r' < "$1" | { grep -v '^  speed ' || true; }; }

# seq: 12 frames, for every row.
"$linux" sample seq -q --frames 12 --size 64x48

# One Linux run of a row: LINUX_ARGS run as given (the shell expands them).
#   linux_run NAME LINUX_ARGS...   -> lin-NAME.{out,err,rc}, lin-NAME.yuv
linux_run() {
  name=$1; shift
  rc=0
  "$linux" "$@" > "lin-$name.out" 2> "lin-$name.err" || rc=$?
  echo "$rc" > "lin-$name.rc"
}

# The same row on each Windows build: WIN_ARGS as the tool gets them from
# cmd, its output to win-NAME.yuv where the Linux run's went to lin-NAME.yuv;
# the bytes, the exit status and the printed lines must match.
#   win_row NAME WIN_ARGS...
win_row() {
  name=$1; shift
  rows=$((rows + 1))
  for build in $builds; do
    rm -f "win-$name.yuv"
    rc=0
    sh "$wine_run" "$WINEPREFIX" "$build/cli/dpx2raw.exe" "$@" > "win-$name.out" 2> "win-$name.err" \
      || rc=$?
    tag="$(basename "$build"): dpx2raw.exe $*"
    [ "$rc" = "$(cat "lin-$name.rc")" ] || bad "$tag: exit $rc, Linux $(cat "lin-$name.rc")"
    if [ -f "lin-$name.yuv" ] || [ -f "win-$name.yuv" ]; then
      cmp -s "lin-$name.yuv" "win-$name.yuv" || bad "$tag: the output differs from Linux's"
    fi
    for stream in out err; do
      plain "win-$name.$stream" | sed "s/win-$name/lin-$name/g" > "win-$name.$stream.txt"
      plain "lin-$name.$stream" > "lin-$name.$stream.txt"
      cmp -s "lin-$name.$stream.txt" "win-$name.$stream.txt" ||
        { bad "$tag: std$stream differs from Linux's:"; diff "lin-$name.$stream.txt" "win-$name.$stream.txt" || true; }
    done
  done
}

# A path that starts with '/' is a path, not an option.
here_abs=$(pwd)
linux_run abs convert "$here_abs/seq" -q -o lin-abs.yuv
win_row abs convert "$here_abs/seq" -q -o win-abs.yuv
linux_run info info "$here_abs/seq/sample_00003.dpx"
win_row info info "$here_abs/seq/sample_00003.dpx"
linux_run slash-o convert seq /o lin-slash-o.yuv -o lin-slash-o.yuv
win_row slash-o convert seq /o win-slash-o.yuv -o win-slash-o.yuv
linux_run slash-q convert seq /q -o lin-slash-q.yuv
win_row slash-q convert seq /q -o win-slash-q.yuv

# A folder nested past 260 characters lists as a short one does.
deep=$(printf 'd%.0s' $(seq 60))
deep="$deep/$deep/$deep/$deep/$deep"
mkdir -p "$deep" && cp seq/sample_0000[0-4].dpx "$deep/"
[ "${#deep}" -ge 300 ] || { echo "the deep folder is only ${#deep} characters"; exit 1; }
linux_run deep convert "$deep" -q -o lin-deep.yuv
win_row deep convert "$deep" -q -o win-deep.yuv

# One separator in the summary and the error lines, as the folder was typed:
# gap has a hole at 2, bad a frame that is not DPX after a good one.
mkdir gap bad
cp seq/sample_00000.dpx seq/sample_00001.dpx seq/sample_00003.dpx gap/
cp seq/sample_00000.dpx bad/ && echo "not DPX" > bad/sample_00001.dpx
# Like win_row, but the printed lines are those Linux prints with every '/'
# of the folder part typed as '\'.
win_row_backslash() {
  name=$1; shift
  for stream in out err; do
    plain "lin-$name.$stream" | sed 's|\./|.\\|g; s|\(\.\\[a-z]*\)/|\1\\|g' > "lin-$name.$stream.bs"
  done
  for stream in out err; do cp "lin-$name.$stream.bs" "lin-$name.$stream"; done
  win_row "$name" "$@"
}

linux_run fore convert ./seq -o ./lin-fore.yuv
win_row fore convert ./seq -o ./win-fore.yuv
linux_run back convert ./seq -o ./lin-back.yuv
win_row_backslash back convert '.\seq' -o '.\win-back.yuv'
linux_run gap-fore convert ./gap -o lin-gap-fore.yuv
win_row gap-fore convert ./gap -o win-gap-fore.yuv
linux_run gap-back convert ./gap -o lin-gap-back.yuv
win_row_backslash gap-back convert '.\gap' -o win-gap-back.yuv
linux_run bad-fore convert ./bad -j 1 -o lin-bad-fore.yuv
win_row bad-fore convert ./bad -j 1 -o win-bad-fore.yuv
linux_run bad-back convert ./bad -j 1 -o lin-bad-back.yuv
win_row_backslash bad-back convert '.\bad' -j 1 -o win-bad-back.yuv
linux_run sample sample ./lin-sample --frames 2 --size 8x8
win_row sample sample ./win-sample --frames 2 --size 8x8

# Wildcards: in natural order, letter case aside, the folder typed either
# way, in a deep folder too; nat holds names a plain sort misorders, in
# capitals.
mkdir nat
for n in 8 9 10 11; do cp "seq/sample_0000$((n % 10)).dpx" "nat/F_$n.DPX"; done
linux_run star convert seq -q -o lin-star.yuv
win_row star convert 'seq\*.dpx' -q -o win-star.yuv
linux_run one-of convert seq/sample_0000?.dpx -q -o lin-one-of.yuv
win_row one-of convert 'seq/sample_0000?.dpx' -q -o win-one-of.yuv
linux_run nat convert nat -q -o lin-nat.yuv
win_row nat convert 'nat\f_*.dpx' -q -o win-nat.yuv
linux_run deep-star convert "$deep"/*.dpx -q -o lin-deep-star.yuv
win_row deep-star convert "$deep/*.dpx" -q -o win-deep-star.yuv
linux_run info-star info seq/sample_0001?.dpx
win_row info-star info 'seq/sample_0001?.dpx'
linux_run none convert 'seq\*.cin' -o lin-none.yuv
win_row none convert 'seq\*.cin' -o win-none.yuv

[ "$fail" = 0 ] && echo "arguments: $rows rows through $(echo $builds | wc -w) Windows builds, all as on Linux"
exit "$fail"
