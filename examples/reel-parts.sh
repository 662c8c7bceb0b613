#!/bin/sh
# A reel converted in parts, on several machines, and joined in order: the
# list of parts, one part's conversion and the join. parallel-ssh.sh and
# slurm-array.sh share it; a Slurm job runs it as its batch script.
#
#   reel-parts.sh [-y] list OUTPUT CHUNK INPUT [OPTION...]
#       writes OUTPUT.parts, a line a part: index, frame range, the bytes the
#       part holds when complete, and its file (OUTPUT.part-0000.yuv for
#       OUTPUT.yuv), from `dpx2raw plan --json`; and OUTPUT.parts.key, what
#       makes the run: the tool's version, INPUT, a digest of the names,
#       sizes and times of its .dpx files, and the OPTIONs
#   reel-parts.sh [-y] todo LIST
#       prints "INDEX<tab>MODE" for every part to convert: MODE is --resume
#       for a part that is missing, short or without a record, -y for a part
#       of another run; refuses (naming it) a part of another run or one that
#       holds more than it should, unless -y
#   reel-parts.sh [-y] part LIST INDEX INPUT [OPTION...]
#       converts part INDEX (or $SLURM_ARRAY_TASK_ID) as todo says, so a
#       part cut short by a kill, a failure or a requeue continues, then
#       writes its record
#   reel-parts.sh record LIST INDEX
#       writes the record of part INDEX, which its convert has just
#       completed: FILE.done, the run's key with the part's range and bytes
#   reel-parts.sh [-y] join LIST OUTPUT
#       refuses when any part is missing, short or not this run's (naming
#       it), and an existing OUTPUT unless -y; otherwise writes the parts in
#       order to OUTPUT and checks its size
#
# A part is this run's when its record equals the run's key with its range
# and bytes. A part without a record (cut short by a kill) is left to
# `convert --resume`, which refuses one that starts with another frame; -y
# converts afresh every part that is not this run's.
#
# OPTIONs choose the frames and their size and layout (--frames, -s, --crop,
# --align16, -f ...); they go to `plan` as given and to each part's
# `convert` without --frames, which gets the part's own range. DPX2RAW names
# the tool (default dpx2raw); PART_JOBS, when set, is each part's -j.
set -eu
tool=${DPX2RAW:-dpx2raw}
me="reel-parts.sh"
force=""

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

# The digest of the reel's frames: what a part's record says of its reel
# beside its name. A pattern or a frame's name gives its folder's frames.
frames_digest() {
  python3 - "$1" <<'EOF'
import hashlib, os, sys
path = sys.argv[1]
folder = path if os.path.isdir(path) else os.path.dirname(path)
try:
    rows = sorted("%s\t%d\t%d" % (e.name, e.stat().st_size, e.stat().st_mtime_ns)
                  for e in os.scandir(folder) if e.name.lower().endswith(".dpx") and e.is_file())
except OSError as e:
    sys.exit("reel-parts.sh: cannot list the reel's frames: %s" % e)
digest = hashlib.sha256("\n".join(rows).encode("utf-8", "surrogateescape")).hexdigest()
print("%d .dpx files, sha256 of their names, sizes and times %s" % (len(rows), digest[:32]))
EOF
}

# VERSION DIGEST INPUT [OPTION...]: a run's key, a field a line.
key_text() {
  printf 'tool\t%s\nreel\t%s\nframes\t%s\n' "$1" "$3" "$2"
  shift 3
  for a in "$@"; do printf 'option\t%s\n' "$a"; done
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
  version=$("$tool" --version) || fail "$tool --version failed"
  digest=$(frames_digest "$1") || exit 1
  key_text "$version" "$digest" "$@" >"$output.parts.key"
}

# The record part FILE holds when it is this run's: LIST's key, RANGE, BYTES.
record_text() {
  cat "$1.key"
  printf 'range\t%s\nbytes\t%s\n' "$2" "$3"
}

# The fields in which the record in FILE differs from TEXT, in words.
differing() {
  said="" sep=""
  for field in tool reel frames option range bytes; do
    [ "$(grep "^$field	" "$1" || true)" != "$(printf '%s\n' "$2" | grep "^$field	" || true)" ] || continue
    case "$field" in
      tool) words="the tool's version" ;;
      reel) words="the reel" ;;
      frames) words="the reel's frames" ;;
      option) words="the options" ;;
      range) words="the range" ;;
      bytes) words="the size" ;;
    esac
    said="$said$sep$words" sep=", "
  done
  echo "${said:-its form}"
}

# LIST INDEX RANGE BYTES FILE: what the part needs, on stdout: done,
# --resume or -y; or, for a part that is not this run's without -y, why,
# on stdout after "no ".
part_state() {
  have=$(size_of "$5")
  if [ ! -e "$5" ]; then
    echo --resume
    return
  fi
  if [ "$have" -gt "$4" ]; then
    why="$5 holds $have bytes, more than its $4: not a part of this reel"
  elif [ -e "$5.done" ]; then
    want=$(record_text "$1" "$3" "$4")
    if [ "$(cat "$5.done")" = "$want" ]; then
      if [ "$have" -eq "$4" ]; then echo "done"; else echo --resume; fi
      return
    fi
    why="$5 is not this run's part: its record differs in $(differing "$5.done" "$want")"
  elif [ -n "$force" ]; then
    why="$5 has no record"
  else
    echo --resume
    return
  fi
  if [ -n "$force" ]; then echo -y; else echo "no $why"; fi
}

todo() {
  [ $# -eq 1 ] || fail "todo LIST"
  [ -e "$1.key" ] || fail "$1.key is missing: make the list again"
  refused=""
  while IFS='	' read -r index range bytes file; do
    state=$(part_state "$1" "$index" "$range" "$bytes" "$file")
    case "$state" in
      done) ;;
      no\ *) refused="$refused
  ${state#no }" ;;
      *) printf '%s\t%s\n' "$index" "$state" ;;
    esac
  done <"$1"
  [ -z "$refused" ] || fail "a part is not this run's; give -y to convert it afresh, or remove it:$refused"
}

# LIST INDEX: the part's range, bytes and file, in range, bytes and file.
read_part() {
  line=$(awk -F '\t' -v i="$2" '$1 == i' "$1")
  [ -n "$line" ] || fail "$1 has no part $2"
  range=$(printf '%s\n' "$line" | cut -f 2)
  bytes=$(printf '%s\n' "$line" | cut -f 3)
  file=$(printf '%s\n' "$line" | cut -f 4-)
}

# LIST INPUT [OPTION...]: the job's own key against the list's. A list
# another run has written since, or a node with another tool, would make a
# record that lies.
same_run() {
  key_file="$1.key"
  shift
  version=$("$tool" --version) || fail "$tool --version failed on $(uname -n)"
  mine=$(key_text "$version" "$(sed -n 's/^frames	//p' "$key_file")" "$@")
  [ "$(cat "$key_file")" = "$mine" ] || fail "$key_file differs from this job's in" \
    "$(differing "$key_file" "$mine"): another run of the recipe wrote the list, or this" \
    "node ($(uname -n)) runs another version; run the recipe again once the other run has ended"
}

part() {
  [ $# -ge 3 ] || fail "part LIST INDEX INPUT [OPTION...]"
  list_file=$1 index=${2:-${SLURM_ARRAY_TASK_ID:-}}
  shift 2
  read_part "$list_file" "$index"
  same_run "$list_file" "$@"
  state=$(part_state "$list_file" "$index" "$range" "$bytes" "$file")
  case "$state" in
    done)
      echo "$me: part $index (frames $range) is complete already: $file"
      exit 0
      ;;
    no\ *) fail "${state#no }; give -y to convert it afresh, or remove it" ;;
  esac
  rm -f "$file.done"
  # The convert options: OPTIONs without --frames and its value.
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
  echo "$me: part $index (frames $range) into $file, with $state, on $(uname -n)"
  status=0
  "$tool" convert "$@" ${PART_JOBS:+-j "$PART_JOBS"} --frames "$range" "$state" -o "$file" || status=$?
  [ "$status" -eq 0 ] || fail "part $index (frames $range): convert ended with exit $status (see above)"
  record "$list_file" "$index"
}

record() {
  [ $# -eq 2 ] || fail "record LIST INDEX"
  read_part "$1" "$2"
  have=$(size_of "$file")
  [ "$have" -eq "$bytes" ] || fail "$file holds $have of its $bytes bytes: no record written"
  record_text "$1" "$range" "$bytes" >"$file.done.new"
  mv -f "$file.done.new" "$file.done"
  echo "$me: part $2 (frames $range) is complete, $bytes bytes; its record is $file.done"
}

# OUTPUT exists: replaced only with -y.
refuse_existing() {
  if [ -z "$force" ] && { [ -e "$1" ] || [ -L "$1" ]; }; then
    fail "$1 exists: give -y to replace it"
  fi
}

join() {
  [ $# -eq 2 ] || fail "join LIST OUTPUT"
  refuse_existing "$2"
  total=0 short="" others=""
  while IFS='	' read -r index range bytes file; do
    have=$(size_of "$file")
    if [ "$have" -ne "$bytes" ]; then
      short="$short
  $file (frames $range) holds $have of its $bytes bytes"
    elif [ "$(cat "$file.done" 2>/dev/null || true)" != "$(record_text "$1" "$range" "$bytes")" ]; then
      others="$others
  $file (frames $range) has no record of this run ($file.done)"
    fi
    total=$((total + bytes))
  done <"$1"
  [ -z "$short" ] || fail "not joined, a part is short or missing (run the recipe again):$short"
  [ -z "$others" ] || fail "not joined, a part is not this run's (run the recipe again):$others"
  cut -f 4- "$1" | while IFS= read -r file; do cat "$file"; done >"$2.joining"
  have=$(size_of "$2.joining")
  if [ "$have" -ne "$total" ]; then
    rm -f "$2.joining"
    fail "the joined parts hold $have bytes, not $total"
  fi
  place "$2.joining" "$2"
  echo "$me: joined $(wc -l <"$1" | tr -d ' ') parts, $total bytes, into $2"
}

# JOINED OUTPUT: the joined reel takes OUTPUT's name; without -y a link,
# which refuses a name taken meanwhile.
place() {
  if [ -n "$force" ]; then
    mv -f "$1" "$2"
  elif ln "$1" "$2" 2>/dev/null; then
    rm -f "$1"
  elif [ -e "$2" ] || [ -L "$2" ]; then
    rm -f "$1"
    fail "$2 appeared while the parts were joined: give -y to replace it"
  else
    fail "cannot link $1 to $2: rename it yourself"
  fi
}

[ "${1:-}" != -y ] || {
  force=yes
  shift
}
[ $# -ge 1 ] || fail "list | todo | part | record | join (see the top of this file)"
command=$1
shift
case "$command" in
  list | todo | part | record | join) "$command" "$@" ;;
  *) fail "$command: not list, todo, part, record or join" ;;
esac
