#!/bin/sh
# A reel across machines with GNU parallel over SSH: parts of CHUNK frames
# converted on the hosts, then joined in order into OUTPUT.
#
#   parallel-ssh.sh HOSTS CHUNK OUTPUT INPUT [OPTION...]
#
# HOSTS is parallel's --sshlogin list: `4/node1,4/ssh -p 2222 node2,:`
# (`:` is this machine; N/ is the number of parts a host converts at once,
# without which parallel logs in first to count its cores). OUTPUT and INPUT
# are on storage every host sees at the same absolute path; the parts go
# beside OUTPUT (reel.part-0000.yuv ...). OPTIONs choose the frames, size and
# layout, as for `dpx2raw plan` (see reel-parts.sh). DPX2RAW names the tool
# (default dpx2raw, found on each host's PATH), PART_JOBS each part's -j.
#
# Every host must run the tool of this machine's version: the run refuses,
# naming the host, before it converts anything. A part that is missing or
# short is converted with --resume; a complete one is left alone. So after a
# host failed or a part was killed, running the same command again converts
# only what is left, and then joins.
set -eu
[ $# -ge 4 ] || {
  echo "usage: parallel-ssh.sh HOSTS CHUNK OUTPUT INPUT [OPTION...]" >&2
  exit 2
}
hosts=$1 chunk=$2 output=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
parts="$here/reel-parts.sh"
tool=${DPX2RAW:-dpx2raw}
export DPX2RAW="$tool"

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

sh "$parts" list "$output" "$chunk" "$@"
list="$output.parts"
todo=$(sh "$parts" todo "$list")
count=$(echo "$todo" | grep -c . || true)
echo "parallel-ssh.sh: $count of $(wc -l <"$list" | tr -d ' ') parts to convert"

if [ "$count" -gt 0 ]; then
  # Each line of the list, for a part to do: index, range, bytes, file.
  echo "$todo" | awk -F '\t' 'NR == FNR { want[$1] = 1; next } $1 in want' - "$list" >"$list.todo"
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
  parallel --will-cite -S "$hosts" --colsep '\t' -q \
    "$tool" convert "$@" --frames {2} --resume -q ${PART_JOBS:+-j "$PART_JOBS"} -o {4} \
    :::: "$list.todo" || status=$?
  rm -f "$list.todo"
  if [ "$status" -ne 0 ]; then
    echo "parallel-ssh.sh: a part failed (parallel exit $status); run the same command again" \
      "to finish the parts left" >&2
    exit 1
  fi
fi
sh "$parts" join "$list" "$output"
