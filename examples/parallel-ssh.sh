#!/bin/sh
# A reel across machines with GNU parallel over SSH: parts of CHUNK frames
# converted on the hosts, then joined in order into OUTPUT.
#
#   parallel-ssh.sh [-y] HOSTS CHUNK OUTPUT INPUT [OPTION...]
#
# HOSTS is parallel's --sshlogin list: `4/node1,4/ssh -p 2222 node2,:`
# (`:` is this machine; N/ is the number of parts a host converts at once,
# without which parallel logs in first to count its cores). OUTPUT and INPUT
# are on storage every host sees at the same absolute path; the parts go
# beside OUTPUT (reel.part-0000.yuv ...), each with its record
# (reel.part-0000.yuv.done) once complete. OPTIONs choose the frames, size
# and layout, as for `dpx2raw plan` (see reel-parts.sh). DPX2RAW names the
# tool (default dpx2raw, found on each host's PATH), PART_JOBS each part's -j.
#
# Every host must run the tool of this machine's version: the run refuses,
# naming the host, before it converts anything. A complete part whose record
# says it is this run's (the same tool, reel, options, range and size) is
# left alone; one that is missing or short is converted with --resume. So
# after a host failed or a part was killed, running the same command again
# converts only what is left, and then joins. A part of another run (another
# reel, layout or range under the same name) and an existing OUTPUT are
# refused before anything converts; -y converts such parts afresh and
# replaces OUTPUT.
set -eu
yes=""
[ "${1:-}" != -y ] || {
  yes=-y
  shift
}
[ $# -ge 4 ] || {
  echo "usage: parallel-ssh.sh [-y] HOSTS CHUNK OUTPUT INPUT [OPTION...]" >&2
  exit 2
}
hosts=$1 chunk=$2 output=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
parts="$here/reel-parts.sh"
tool=${DPX2RAW:-dpx2raw}
export DPX2RAW="$tool"
if [ -z "$yes" ] && { [ -e "$output" ] || [ -L "$output" ]; }; then
  echo "parallel-ssh.sh: $output exists: give -y to replace it (parallel-ssh.sh -y HOSTS ...)" >&2
  exit 1
fi

# The same tool everywhere, asked through the login each part will use.
want=$("$tool" --version)
old_ifs=$IFS
IFS=,
for host in $hosts; do
  IFS=$old_ifs
  have=$(parallel --will-cite --nonall -S "$host" "$tool" --version 2>&1) || have="no tool ($have)"
  if [ "$have" != "$want" ]; then
    echo "parallel-ssh.sh: $host runs $have, not $want: install the same version there" >&2
    exit 1
  fi
done
IFS=$old_ifs

# The parts whose convert ended well get their records; the others are
# named. A joblog line's Seq is its part's line in the todo list.
record_parts() {
  [ -e "$list.joblog" ] || return 1
  awk -F '\t' -v OFS='\t' 'NR > 1 { print $1, $2, $7, $8 }' "$list.joblog" >"$list.ended"
  failed=0
  while IFS='	' read -r seq host exit_value signal; do
    line=$(sed -n "${seq}p" "$list.todo")
    index=$(printf '%s\n' "$line" | cut -f 1)
    range=$(printf '%s\n' "$line" | cut -f 2)
    if [ "$exit_value" = 0 ] && [ "$signal" = 0 ]; then
      sh "$parts" record "$list" "$index" >/dev/null || failed=$((failed + 1))
    else
      echo "parallel-ssh.sh: part $index (frames $range) failed on $host:" \
        "exit $exit_value, signal $signal" >&2
      failed=$((failed + 1))
    fi
  done <"$list.ended"
  rm -f "$list.ended"
  [ "$failed" -eq 0 ]
}

sh "$parts" list "$output" "$chunk" "$@"
list="$output.parts"
todo=$(sh "$parts" $yes todo "$list")
count=$(printf '%s' "$todo" | grep -c . || true)
echo "parallel-ssh.sh: $count of $(wc -l <"$list" | tr -d ' ') parts to convert"

if [ "$count" -gt 0 ]; then
  # Each line of the list, for a part to do: index, range, bytes, file and
  # how its convert takes the file there (--resume or -y).
  printf '%s\n' "$todo" | awk -F '\t' -v OFS='\t' 'NR == FNR { mode[$1] = $2; next }
    $1 in mode { print $0, mode[$1] }' - "$list" >"$list.todo"
  # A record is written only once its part's convert has ended well.
  cut -f 4 "$list.todo" | while IFS= read -r file; do rm -f "$file.done"; done
  # Each part gets its own --frames: the selection's goes.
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
  status=0
  rm -f "$list.joblog"
  parallel --will-cite -S "$hosts" --colsep '\t' --joblog "$list.joblog" -q \
    "$tool" convert "$@" --frames {2} {5} -q ${PART_JOBS:+-j "$PART_JOBS"} -o {4} \
    :::: "$list.todo" || status=$?
  record_parts || [ "$status" -ne 0 ] || status=1
  rm -f "$list.todo" "$list.joblog"
  if [ "$status" -ne 0 ]; then
    echo "parallel-ssh.sh: a part failed (parallel exit $status); run the same command again" \
      "to finish the parts left" >&2
    exit 1
  fi
fi
sh "$parts" $yes join "$list" "$output"
