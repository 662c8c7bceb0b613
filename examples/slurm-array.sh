#!/bin/sh
# A reel as a Slurm job array: one array task per part of CHUNK frames, then
# a join job that runs once every task has ended well.
#
#   slurm-array.sh [-y] CHUNK OUTPUT INPUT [OPTION...]
#
# OUTPUT and INPUT are on storage every node sees at the same absolute path;
# the parts, their list (OUTPUT.parts), their records and the jobs' logs go
# beside OUTPUT. OPTIONs choose the frames, size and layout, as for `dpx2raw
# plan` (see reel-parts.sh). DPX2RAW names the tool (default dpx2raw),
# PART_JOBS each part's -j; the jobs get this shell's environment, as sbatch
# passes it, and sbatch's own settings come from its SBATCH_* variables
# (SBATCH_PARTITION, SBATCH_ACCOUNT ...). The script submits and returns; it
# prints both job ids.
#
# Task k converts part k with --resume, so a requeued task continues its part,
# and writes the part's record once it is complete. The join job depends on
# the array (afterok) and refuses, naming it, any part that is short or not
# this run's. After a task failed or was killed, running the same command
# again submits only the parts that are missing or short, and the join. A
# part of another run (another reel, layout or range under the same name)
# and an existing OUTPUT are refused before anything is submitted; -y
# converts such parts afresh and replaces OUTPUT. A reel of more parts than
# the cluster's MaxArraySize allows is refused, naming a CHUNK that fits.
set -eu
yes=""
[ "${1:-}" != -y ] || {
  yes=-y
  shift
}
[ $# -ge 3 ] || {
  echo "usage: slurm-array.sh [-y] CHUNK OUTPUT INPUT [OPTION...]" >&2
  exit 2
}
chunk=$1 output=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
parts="$here/reel-parts.sh"
export DPX2RAW="${DPX2RAW:-dpx2raw}"
if [ -z "$yes" ] && { [ -e "$output" ] || [ -L "$output" ]; }; then
  echo "slurm-array.sh: $output exists: give -y to replace it (slurm-array.sh -y CHUNK ...)" >&2
  exit 1
fi

# An array's task ids run from 0 to MaxArraySize - 1: a part each.
fits_array() {
  limit=$(scontrol show config | awk -F ' *= *' '$1 == "MaxArraySize" { print $2 }')
  [ -n "$limit" ] || return 0
  total=$(wc -l <"$list" | tr -d ' ')
  [ "$total" -gt "$limit" ] || return 0
  frames=$(awk -F '\t' '{ split($2, r, "-"); n += r[2] - r[1] + 1 } END { print n }' "$list")
  if [ "$limit" -lt 1 ]; then
    echo "slurm-array.sh: this cluster's MaxArraySize is $limit: it runs no job arrays" >&2
  else
    echo "slurm-array.sh: $total parts, more than this cluster's MaxArraySize of $limit allows" \
      "(scontrol show config): give a CHUNK of $(((frames + limit - 1) / limit)) frames or more" >&2
  fi
  return 1
}

# 0 1 2 5 7 8 -> 0-2,5,7-8: sbatch's --array.
array_ranges() {
  awk 'NR == 1 { first = last = $1; next }
    $1 == last + 1 { last = $1; next }
    { printf "%s%s,", first, (last > first ? "-" last : ""); first = last = $1 }
    END { printf "%s%s\n", first, (last > first ? "-" last : "") }'
}

sh "$parts" list "$output" "$chunk" "$@"
list="$output.parts"
fits_array || exit 1
# A refusal of the list fails the run here, with its words: nothing is
# submitted.
todo=$(sh "$parts" $yes todo "$list")
total=$(wc -l <"$list" | tr -d ' ')
after=""
if [ -n "$todo" ]; then
  ranges=$(printf '%s\n' "$todo" | cut -f 1 | array_ranges)
  # sbatch copies reel-parts.sh into each job: the nodes need only the tool.
  array=$(sbatch --parsable --array="$ranges" --job-name=dpx2raw-parts \
    --output="$output.part-%4a.log" "$parts" $yes part "$list" "" "$@")
  array=${array%%;*}
  after="--dependency=afterok:$array"
  echo "slurm-array.sh: $(printf '%s\n' "$todo" | wc -l | tr -d ' ') of $total parts to convert"
  echo "parts job: $array"
else
  echo "slurm-array.sh: all $total parts are complete"
fi
join=$(sbatch --parsable $after --kill-on-invalid-dep=yes --job-name=dpx2raw-join \
  --output="$output.join.log" "$parts" $yes join "$list" "$output")
echo "join job: ${join%%;*}"
