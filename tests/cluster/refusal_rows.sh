# The rows where a recipe must refuse: a host with another tool version, a
# join with a part cut short, and on Slurm a part too long and more parts
# than the cluster's array allows. Sourced by run.sh, after each engine's
# cases have left their parts.

refusal_rows() {
  # A node that missed an upgrade: refused by name before anything converts.
  out="$S/ssh-old-node.yuv"
  touch "$T/state/old-b"
  : >"$T/state/runs"
  rc=0
  recipe_ssh 5 "$out" "$S/reel" >"$T/log" 2>&1 || rc=$?
  rm -f "$T/state/old-b"
  check "ssh, a host of another version: refused" [ "$rc" -ne 0 ]
  check "ssh, a host of another version: named, with both versions" \
    says "$T/log" "config b runs dpx2raw 0.0.9, not $("$real" --version)"
  check "ssh, a host of another version: nothing converted" runs_are ""
  check "ssh, a host of another version: no part list" missing "$out.parts"

  # A part one byte short: the join names it and writes nothing; the next
  # run of the recipe resumes that part and joins.
  list="$S/ssh-rgb24-scaled.yuv.parts"
  part=$(part_file "$list" 1)
  truncate -s -1 "$part"
  rc=0
  sh "$repo/examples/reel-parts.sh" join "$list" "$S/short.yuv" >"$T/log" 2>&1 || rc=$?
  check "join, a part one byte short: refused" [ "$rc" -ne 0 ]
  check "join, a part one byte short: the part named" says "$T/log" "$part (frames"
  check "join, a part one byte short: nothing written" missing "$S/short.yuv"
  check "join, a part one byte short: no half-joined file" missing "$S/short.yuv.joining"
  repairing=yes yes=yes
  whole_reel ssh rgb24-scaled 10 "-f rgb24 -s 33x17 --frames 2-35"
  repairing="" yes=""
  check "join, a part one byte short: the next run converts that part alone" \
    runs_only "$(awk -F '\t' '$1 == 1 { print $2 }' "$list")"
}

slurm_refusal_rows() {
  # A part one byte too long: the recipe fails with the list's words and
  # submits nothing, neither the parts nor a join.
  out="$S/slurm-rgb24-scaled.yuv"
  part=$(part_file "$out.parts" 1)
  printf x >>"$part"
  rm -f "$out" "$out.join.log"
  run_to_end slurm 10 "$out" "$S/reel" -f rgb24 -s 33x17 --frames 2-35
  truncate -s -1 "$part"
  check "slurm, a part too long: refused" [ "$rc" -ne 0 ]
  check "slurm, a part too long: the part named" says "$T/log" "$part holds"
  check "slurm, a part too long: not a part of this reel" says "$T/log" "not a part of this reel"
  check "slurm, a part too long: not called complete" fails says "$T/log" "parts are complete"
  check "slurm, a part too long: nothing converted or submitted" nothing_done
  check "slurm, a part too long: no join ran" missing "$out.join.log"

  # The test's Slurm allows arrays of 16 tasks: 19 parts are refused before
  # sbatch, naming the limit and a CHUNK that fits, which then works.
  out="$S/slurm-many.yuv"
  run_to_end slurm 2 "$out" "$S/reel"
  check "slurm, more parts than MaxArraySize: refused" [ "$rc" -ne 0 ]
  check "slurm, more parts than MaxArraySize: the limit named" \
    says "$T/log" "19 parts, more than this cluster's MaxArraySize of 16 allows"
  check "slurm, more parts than MaxArraySize: a CHUNK that fits named" \
    says "$T/log" "give a CHUNK of 3 frames or more"
  check "slurm, more parts than MaxArraySize: nothing converted or submitted" nothing_done
  run_to_end slurm 3 "$out" "$S/reel"
  check "slurm, the CHUNK named: ends well" [ "$rc" -eq 0 ]
  check "slurm, the CHUNK named: the reel is one whole run's bytes" \
    same_bytes "$out" "$(reference i420 "")"
}
