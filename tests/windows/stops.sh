#!/bin/sh
# dpx2raw.exe under Wine, stopped as a Windows user stops it: Ctrl+C,
# Ctrl+Break, the console closed, logoff and shutdown (console control
# events, delivered as a console delivers them), and a hard kill
# (TerminateProcess: closing a window, `taskkill /f`). After each stop the
# output holds whole frames only and --resume completes it to the Linux
# tool's bytes of one whole run; an event leaves no temporary frame file
# behind, a killed run's files are swept by the next run, and a run held
# still while a second one starts keeps its files and both end right.
# tests/windows/stop_run.c (built beside each tool) starts and stops runs.
#   stops.sh LINUX_BUILD WIN_BUILD [WIN_BUILD...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_rows.sh"
tool_rows "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 48 HD frames: a run at -j 2 takes about a second under Wine, so a stop
# after the second frame lands mid-run.
frames=48
frame=3110400  # 1920 x 1080 I420
"$linux" sample s -q --frames "$frames" --size 1920x1080
"$linux" convert s -q -o whole.yuv
mkdir temp

fail=0
rows=0
bad() { echo "FAIL: $build: $row: $*"; fail=1; }
size_of() { wc -c < "$1" | tr -d ' '; }
frame_files() { ls temp | grep '^dpx2raw-frame-' || true; }
# stop_run BUILD MODE [ARGS...]: the build's helper under Wine, with temp/
# as the runs' temporary folder; sets $code, and out.txt and err.txt with
# Unix line ends.
stop_run() {
  b=$1
  shift
  code=0
  sh "$wine_run" "$WINEPREFIX" "$b/tests/windows/stop_run.exe" "$work/temp" "$@" \
    > out.crlf 2> err.crlf || code=$?
  tr -d '\r' < out.crlf > out.txt
  tr -d '\r' < err.crlf > err.txt
}
# The output after a stop holds whole frames only, some and not all.
check_whole_frames() {
  n=$(size_of out.yuv)
  if [ $((n % frame)) -ne 0 ] || [ "$n" -eq 0 ] || [ "$n" -ge $((frames * frame)) ]; then
    bad "the output holds $n bytes, not some whole frames of $frame bytes"
  elif ! cmp -s -n "$n" out.yuv whole.yuv; then
    bad "the output's $((n / frame)) frames differ from the whole run's"
  fi
}
# --resume completes the output to the whole run's bytes (and cuts $1, if
# given, as a partial frame).
check_resume() {
  stop_run "$build" none - 0 "$build/cli/dpx2raw.exe" convert s -q --resume -o out.yuv
  if [ "$code" -ne 0 ]; then
    bad "--resume exits $code"; cat err.txt
  elif [ -n "${1:-}" ] && ! grep -qF "cut a partial frame of $1 bytes from out.yuv" err.txt; then
    bad "--resume does not say it cut the partial frame of $1 bytes:"; cat err.txt
  elif ! cmp -s out.yuv whole.yuv; then
    bad "the resumed output is not the whole run"
  fi
}

for build in $builds; do
  tool="$build/cli/dpx2raw.exe"
  # event | exit | the signal the last line names
  while IFS='|' read -r event exit signal; do
    row="$event mid-run"
    rows=$((rows + 1))
    rm -f out.yuv temp/*
    stop_run "$build" "$event" out.yuv $((2 * frame)) "$tool" convert s -j 2 -o out.yuv
    if ! grep -qx stopped out.txt; then
      bad "the run was not stopped mid-run: $(cat out.txt)"; cat err.txt; continue
    fi
    [ "$code" -eq "$exit" ] || bad "exit $code, not $exit"
    got=$(($(size_of out.yuv) / frame))
    if ! grep -qxF "dpx2raw convert: interrupted ($signal) after $got of $frames frames; out.yuv holds them whole; run again with --resume to continue" err.txt; then
      bad "the last line is not the interrupt's:"; cat err.txt
    fi
    check_whole_frames
    [ -z "$(frame_files)" ] || bad "temporary frame files are left: $(frame_files)"
    check_resume
  done <<'EVENTS'
ctrl-c|130|SIGINT
break|130|SIGINT
close|129|SIGHUP
logoff|143|SIGTERM
shutdown|143|SIGTERM
EVENTS

  row="TerminateProcess mid-run, then --resume"
  rows=$((rows + 1))
  rm -f out.yuv temp/*
  stop_run "$build" kill out.yuv $((2 * frame)) "$tool" convert s -j 2 -o out.yuv
  if ! grep -qx stopped out.txt || [ "$code" -ne 137 ]; then
    bad "the run was not killed mid-run (exit $code): $(cat out.txt)"; cat err.txt
  else
    dead=$(frame_files)
    [ -n "$dead" ] || bad "the killed run left no temporary frame file to sweep"
    # A kill inside a frame's write leaves part of it: where this one
    # landed between frames, the file is cut to half a frame past a whole one.
    n=$(size_of out.yuv)
    [ $((n % frame)) -ne 0 ] || truncate -s $((n - frame / 2)) out.yuv
    check_resume $(($(size_of out.yuv) % frame))
    for f in $dead; do
      [ ! -e "temp/$f" ] || bad "the next run left the killed run's temporary file $f"
    done
    [ -z "$(frame_files)" ] || bad "temporary frame files are left: $(frame_files)"
  fi

  row="a second run while the first is held still"
  rows=$((rows + 1))
  rm -f a.yuv b.yuv temp/*
  stop_run "$build" pause a.yuv $((2 * frame)) "$tool" convert s -q -j 2 -o a.yuv \
    -- "$tool" convert s -q -o b.yuv
  if ! grep -qx held out.txt; then
    bad "the first run was not held mid-run: $(cat out.txt)"; cat err.txt
  else
    grep -qx "second run: exit 0; the first run's temporary files all kept" out.txt ||
      bad "$(head -n 1 out.txt)"
    [ "$code" -eq 0 ] || { bad "the first run exits $code"; cat err.txt; }
    cmp -s a.yuv whole.yuv || bad "the first run's output is not the whole run"
    cmp -s b.yuv whole.yuv || bad "the second run's output is not the whole run"
    [ -z "$(frame_files)" ] || bad "temporary frame files are left: $(frame_files)"
  fi
done
[ "$fail" = 0 ] && echo "stops: $rows stops through $(echo $builds | wc -w) Windows builds, all as on Linux"
exit "$fail"
