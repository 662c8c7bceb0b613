#!/bin/sh
# A reel as a Slurm job array: one array task per part of CHUNK frames, then
# a join job that runs once every task has ended well.
#
#   slurm-array.sh CHUNK OUTPUT INPUT [OPTION...]
#
# OUTPUT and INPUT are on storage every node sees at the same absolute path;
# the parts, their list (OUTPUT.parts) and the jobs' logs go beside OUTPUT.
# OPTIONs choose the frames, size and layout, as for `dpx2raw plan` (see
# reel-parts.sh). DPX2RAW names the tool (default dpx2raw), PART_JOBS each
# part's -j; the jobs get this shell's environment, as sbatch passes it, and
# sbatch's own settings come from its SBATCH_* variables (SBATCH_PARTITION,
# SBATCH_ACCOUNT ...). The script submits and returns; it prints both job ids.
#
# Task k converts part k with --resume, so a requeued task continues its part.
# The join job depends on the array (afterok) and refuses, naming it, any
# part that is short. After a task failed or was killed, running the same
# command again submits only the parts that are missing or short, and the
# join.
set -eu
[ $# -ge 3 ] || {
  echo "usage: slurm-array.sh CHUNK OUTPUT INPUT [OPTION...]" >&2
  exit 2
}
chunk=$1 output=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
parts="$here/reel-parts.sh"
export DPX2RAW="${DPX2RAW:-dpx2raw}"

sh "$parts" list "$output" "$chunk" "$@"
list="$output.parts"
todo=$(sh "$parts" todo "$list" | paste -s -d , -)
total=$(wc -l <"$list" | tr -d ' ')
after=""
if [ -n "$todo" ]; then
  # sbatch copies reel-parts.sh into each job: the nodes need only the tool.
  array=$(sbatch --parsable --array="$todo" --job-name=dpx2raw-parts \
    --output="$output.part-%4a.log" "$parts" part "$list" "" "$@")
  array=${array%%;*}
  after="--dependency=afterok:$array"
  echo "slurm-array.sh: $(echo "$todo" | tr , '\n' | wc -l | tr -d ' ') of $total parts to convert"
  echo "parts job: $array"
else
  echo "slurm-array.sh: all $total parts are complete"
fi
join=$(sbatch --parsable $after --kill-on-invalid-dep=yes --job-name=dpx2raw-join \
  --output="$output.join.log" "$parts" join "$list" "$output")
echo "join job: ${join%%;*}"
