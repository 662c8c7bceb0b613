#!/bin/sh
# dpx2raw.exe at the output end under Wine, both builds beside the Linux
# tool: a full volume cuts the output back to whole frames with status 7's
# message and Linux's exit code (a file, and -o - into a file); a write to a
# pipe whose reader left is still that; -o - into the null device runs;
# CON, CONOUT$ and their other spellings are refused like -o - to a
# console, and NUL is not; a full temporary folder sends the frames
# straight into the output, with a note naming the folder, or, to a pipe,
# ends with a message naming it. The volumes are tmpfs mounts in a mount
# namespace of this script's own: without root or mounts those rows are
# skipped, saying so.
#   output_end.sh LINUX_BUILD WIN_BUILD [WIN_BUILD...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# Wine's server opens the files its programs name, so the one these rows
# hold up is started inside the namespace, where it sees the mounts.
if [ -z "${OUTPUT_END_NAMESPACE:-}" ]; then
  [ $# -ge 2 ] && export WINEPREFIX="${WINEPREFIX:-$(cd "$2" && pwd)/wineprefix}"
  if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    OUTPUT_END_NAMESPACE=1 exec unshare -m sh "$here/held_server.sh" sh "$0" "$@"
  fi
  OUTPUT_END_NAMESPACE=0 exec sh "$here/held_server.sh" sh "$0" "$@"
fi
. "$here/tool_rows.sh"
tool_rows "$@"
export LC_ALL=C.UTF-8 SHELL=/bin/sh
work=$(mktemp -d)
trap 'cd /; umount "$work/full" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

fail=0
rows=0
say_fail() { echo "FAIL: $*"; fail=1; }
winpath() { echo "Z:$1" | tr / '\\'; }
wine_exe() { sh "$wine_run" "$WINEPREFIX" "$@"; }
# A run's exit code in TAG.rc and its stderr in TAG.err, its stdout to OUT.
run() { tag=$1; out=$2; shift 2; set +e; "$@" > "$out" 2> "$tag.err"; echo $? > "$tag.rc"; set -e; }
check_rc() { [ "$(cat "$1.rc")" = "$2" ] || { say_fail "$3: exit $(cat "$1.rc"), not $2"; cat "$1.err"; }; }

frame=460800  # 640x480 I420
"$linux" sample seq -q --frames 12 --size 640x480
"$linux" convert seq -q -o whole.yuv

# Whole frames only, some, and the whole run's first ones.
whole_frames() {
  n=$(wc -c < "$1")
  [ "$n" -gt 0 ] && [ $((n % frame)) = 0 ] && head -c "$n" whole.yuv | cmp -s - "$1"
}

# -- the null device; a pipe whose reader left --------------------------------
for build in $builds; do
  exe="$build/cli/dpx2raw.exe"
  run null /dev/null wine_exe "$exe" convert seq -q -o -
  check_rc null 0 "$build: -o - > /dev/null"
  rm -f NUL
  run nul /dev/null wine_exe "$exe" convert seq -q -o NUL
  check_rc nul 0 "$build: -o NUL"
  [ ! -e NUL ] || say_fail "$build: -o NUL made a file"
  set +e; wine_exe "$exe" convert seq -q -o - 2> gone.err | head -c 1000 > /dev/null; set -e
  grep -q "the reader of standard output went away" gone.err ||
    { say_fail "$build: a pipe whose reader left is not told as that:"; cat gone.err; }
  rows=$((rows + 3))
done

# -- a console: every spelling of it refused, before any frame -------------------
if command -v script > /dev/null 2>&1; then
  for build in $builds; do
    exe="$build/cli/dpx2raw.exe"
    while IFS='|' read -r output extra; do
      rm -f con.rc
      script -qc "sh '$wine_run' '$WINEPREFIX' '$exe' convert seq -q $extra -o '$output' \
                  2> con.err; echo \$? > con.rc" /dev/null > console.txt < /dev/null
      rows=$((rows + 1))
      check_rc con 2 "$build: -o '$output' $extra to a console"
      grep -q "refusing to write raw video to" con.err ||
        { say_fail "$build: -o '$output' $extra: no refusal:"; cat con.err; }
      [ ! -s console.txt ] || say_fail "$build: -o '$output' $extra: $(wc -c < console.txt) bytes on the console"
    done <<'SPELLINGS'
-|
CON|
CON|-y
CONOUT$|
conout$|
con.yuv|
Con.YUV|
C:\windows\CON|
SPELLINGS
  done
else
  echo "output_end: no script(1) for a console here: the console rows are skipped"
fi

# -- a full volume: whole frames, status 7, Linux's exit code --------------------
mkdir full
if [ "$OUTPUT_END_NAMESPACE" = 1 ] && mount -t tmpfs -o size=2m tmpfs full; then
  run lx-file /dev/null "$linux" convert seq -q -o full/out.yuv
  lx_rc=$(cat lx-file.rc)
  [ "$lx_rc" != 0 ] && whole_frames full/out.yuv || say_fail "Linux: a full volume does not end as it should"
  for build in $builds; do
    exe="$build/cli/dpx2raw.exe"
    for how in file stdout; do
      rm -f full/out.yuv
      if [ "$how" = file ]; then
        run full /dev/null wine_exe "$exe" convert seq -q -o full/out.yuv
      else
        # cmd's redirection gives the handle a Windows program gets
        run full /dev/null wine_exe cmd /c "$(winpath "$exe") convert seq -q -o - > $(winpath "$work/full/out.yuv")"
      fi
      rows=$((rows + 1))
      check_rc full "$lx_rc" "$build: a full volume ($how)"
      grep -q "status 7 (status_write_failed): writing the frame came up short (is the disk full?)" full.err ||
        { say_fail "$build: a full volume ($how) is not told as one:"; cat full.err; }
      whole_frames full/out.yuv ||
        say_fail "$build: a full volume ($how) leaves $(wc -c < full/out.yuv) bytes, not whole frames of the run"
    done
  done
  rm -f full/out.yuv
  umount full
else
  echo "output_end: cannot mount a small volume here (not root, or no mount namespace): the full-volume rows are skipped"
fi

# -- a full temporary folder: straight into the output, or named -----------------
temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
if [ "$OUTPUT_END_NAMESPACE" = 1 ] && [ -d "$temp" ]; then
  for build in $builds; do
    exe="$build/cli/dpx2raw.exe"
    # size: none left, or room for one frame, taken mid-run
    for size in full 600k; do
      if [ "$size" = full ]; then
        mount -t tmpfs -o size=4k tmpfs "$temp" && head -c 4096 /dev/zero > "$temp/fill" 2> /dev/null || true
      else
        mount -t tmpfs -o size=$size tmpfs "$temp"
      fi
      rm -f tmp.yuv
      run tmp /dev/null wine_exe "$exe" convert seq -o tmp.yuv
      rows=$((rows + 1))
      check_rc tmp 0 "$build: a temporary folder with $size"
      cmp -s whole.yuv tmp.yuv || say_fail "$build: a temporary folder with $size: the output differs from Linux's"
      [ "$(grep -c 'the temporary folder C:\\users\\.*\\Temp\\ cannot take a frame (is its disk full?): converting such frames straight into tmp.yuv' tmp.err)" = 1 ] ||
        { say_fail "$build: a temporary folder with $size: not one note naming it:"; cat tmp.err; }
      if [ "$size" = full ]; then
        set +e; wine_exe "$exe" convert seq -q -o - 2> pipe.err | cat > pipe.yuv; set -e
        rows=$((rows + 1))
        grep -q "status 7 (status_write_failed): the temporary folder C:\\\\users\\\\.*\\\\Temp\\\\ cannot take the frame" pipe.err ||
          { say_fail "$build: a full temporary folder to a pipe is not named:"; cat pipe.err; }
        [ ! -s pipe.yuv ] || whole_frames pipe.yuv || say_fail "$build: a full temporary folder: part of a frame reached the pipe"
      fi
      umount "$temp"
    done
  done
else
  echo "output_end: cannot mount over the Wine prefix's temporary folder here: the full-temporary rows are skipped"
fi

[ "$fail" = 0 ] && echo "output_end: $rows rows through $(echo $builds | wc -w) Windows builds, all as on Linux"
exit "$fail"
