#!/bin/sh
# A reel converted in parts, on several machines, and joined in order: the
# list of parts, one part's conversion and the join. parallel-ssh.sh and
# slurm-array.sh share it; a Slurm job runs it as its batch script.
#
#   reel-parts.sh list OUTPUT CHUNK INPUT [OPTION...]
#       writes OUTPUT.parts, a line a part: index, frame range, the bytes the
#       part holds when complete, and its file (OUTPUT.part-0000.yuv for
#       OUTPUT.yuv), from `dpx2raw plan --json`
#   reel-parts.sh todo LIST
#       prints the index of every part that is missing or short; refuses
#       (naming it) a part that holds more than it should
#   reel-parts.sh part LIST INDEX INPUT [OPTION...]
#       converts part INDEX (or $SLURM_ARRAY_TASK_ID) with --resume, so a
#       part cut short by a kill, a failure or a requeue continues
#   reel-parts.sh join LIST OUTPUT
#       refuses when any part is missing or short (naming it); otherwise
#       writes the parts in order to OUTPUT and checks its size
#
# OPTIONs choose the frames and their size and layout (--frames, -s, --crop,
# --align16, -f ...); they go to `plan` as given and to each part's
# `convert` without --frames, which gets the part's own range. DPX2RAW names
# the tool (default dpx2raw); PART_JOBS, when set, is each part's -j.
set -eu
tool=${DPX2RAW:-dpx2raw}
me="reel-parts.sh"

fail() {
  echo "$me: $*" >&2
  exit 1
}

size_of() { if [ -e "$1" ]; then wc -c <"$1" | tr -d ' '; else echo 0; fi; }

# OUTPUT.yuv -> OUTPUT.part-0000.yuv; a name without an extension gets none.
part_name() {
  case "${1##*/}" in
    *.*) printf '%s.part-%04d.%s\n' "${1%.*}" "$2" "${1##*.}" ;;
    *) printf '%s.part-%04d\n' "$1" "$2" ;;
  esac
}

list() {
  [ $# -ge 3 ] || fail "list OUTPUT CHUNK INPUT [OPTION...]"
  output=$1 chunk=$2
  shift 2
  for name in "$output" "$1"; do
    case "$name" in
      /*) ;;
      *) fail "$name: give an absolute path, the same on every node" ;;
    esac
  done
  case "$output" in
    *'
'* | *'	'*) fail "the output's name holds a tab or a newline" ;;
    *.y4m | *.Y4M) fail "$output: Y4M parts do not join by cat; make raw parts and wrap the whole" ;;
  esac
  for a in "$@"; do [ "$a" != --y4m ] || fail "--y4m: Y4M parts do not join by cat"; done
  json=$("$tool" plan "$@" --chunk "$chunk" --json) || fail "dpx2raw plan refused the reel"
  printf '%s\n' "$json" | python3 -c '
import json, sys
for c in json.load(sys.stdin)["chunks"]:
    print(c["index"], c["range"], c["bytes"], sep="\t")
' >"$output.parts.new"
  while IFS='	' read -r index range bytes; do
    printf '%s\t%s\t%s\t%s\n' "$index" "$range" "$bytes" "$(part_name "$output" "$index")"
  done <"$output.parts.new" >"$output.parts"
  rm -f "$output.parts.new"
}

todo() {
  while IFS='	' read -r index range bytes file; do
    have=$(size_of "$file")
    [ "$have" -le "$bytes" ] || fail "$file holds $have bytes, more than its $bytes: not a part of this reel"
    [ "$have" -eq "$bytes" ] || echo "$index"
  done <"$1"
}

# The convert options: OPTIONs without --frames and its value.
part() {
  [ $# -ge 3 ] || fail "part LIST INDEX INPUT [OPTION...]"
  list_file=$1 index=${2:-${SLURM_ARRAY_TASK_ID:-}}
  shift 2
  line=$(awk -F '\t' -v i="$index" '$1 == i' "$list_file")
  [ -n "$line" ] || fail "$list_file has no part $index"
  range=$(printf '%s\n' "$line" | cut -f 2)
  file=$(printf '%s\n' "$line" | cut -f 4-)
  n=$#
  while [ "$n" -gt 0 ]; do
    a=$1
    shift
    n=$((n - 1))
    case "$a" in
      --frames) shift && n=$((n - 1)) ;;
      --frames=*) ;;
      *) set -- "$@" "$a" ;;
    esac
  done
  exec "$tool" convert "$@" ${PART_JOBS:+-j "$PART_JOBS"} --frames "$range" --resume -q -o "$file"
}

join() {
  [ $# -eq 2 ] || fail "join LIST OUTPUT"
  total=0 short=""
  while IFS='	' read -r index range bytes file; do
    have=$(size_of "$file")
    [ "$have" -eq "$bytes" ] || short="$short
  $file (frames $range) holds $have of its $bytes bytes"
    total=$((total + bytes))
  done <"$1"
  [ -z "$short" ] || fail "not joined, a part is short or missing (run the recipe again):$short"
  cut -f 4- "$1" | while IFS= read -r file; do cat "$file"; done >"$2.joining"
  have=$(size_of "$2.joining")
  if [ "$have" -ne "$total" ]; then
    rm -f "$2.joining"
    fail "the joined parts hold $have bytes, not $total"
  fi
  mv -f "$2.joining" "$2"
  echo "$me: joined $(wc -l <"$1" | tr -d ' ') parts, $total bytes, into $2"
}

[ $# -ge 1 ] || fail "list | todo | part | join (see the top of this file)"
command=$1
shift
case "$command" in
  list | todo | part | join) "$command" "$@" ;;
  *) fail "$command: not list, todo, part or join" ;;
esac
