# The rows of the cluster test: each case run by both recipes and compared
# with one whole run. On each engine the first case first has part 3 killed
# mid-run, and the run after it must repair that part alone. Sourced by
# run.sh, once the hosts are up.

# name|chunk|options: odd frame counts, so each plan ends with a short part.
cases='i420|5|
rgb24-scaled|10|-f rgb24 -s 33x17 --frames 2-35
yuv444-cropped|8|-f yuv444 -s 40x30 --crop'

# [-y] CHUNK OUTPUT INPUT [OPTION...]: the ssh recipe's -y goes before HOSTS.
recipe_ssh() {
  if [ "$1" = -y ]; then
    shift
    set -- -y "$hosts" "$@"
  else
    set -- "$hosts" "$@"
  fi
  sh "$repo/examples/parallel-ssh.sh" "$@"
}
recipe_slurm() { CLUSTER_NODE=slurm sh "$repo/examples/slurm-array.sh" "$@"; }
# ENGINE PID: part 3 is held, or the recipe has ended and so has every job.
held_or_ended() { [ -s "$T/state/held" ] || { ! alive "$2" && { [ "$1" = ssh ] || queue_empty; }; }; }

# Each case's reference: one whole run of the real tool.
reference() {
  [ -e "$S/whole-$1.yuv" ] || "$real" convert "$S/reel" $2 -q -o "$S/whole-$1.yuv"
  echo "$S/whole-$1.yuv"
}

# ENGINE NAME CHUNK OPTIONS: one run of the recipe to the end, timed, then
# its checks. Slurm's is done when its queue is empty.
whole_reel() {
  out="$S/$1-$2.yuv"
  ref=$(reference "$2" "$4")
  : >"$T/state/runs"
  started=$(now)
  rc=0
  "recipe_$1" ${yes:+-y} "$3" "$out" "$S/reel" $4 >"$T/log" 2>&1 || rc=$?
  [ "$1" != slurm ] || wait_for "the Slurm jobs to end" queue_empty
  timing "$1" "$2${repairing:+, the repairing run}" "$(since "$started")"
  check "$1 $2: the recipe ends well" [ "$rc" -eq 0 ]
  [ "$rc" -eq 0 ] || cat "$T/log" >&2
  check "$1 $2: the joined reel is one whole run's bytes" same_bytes "$out" "$ref"
  [ "$1" != ssh ] || [ -n "${repairing:-}" ] || check "$1 $2: parts ran on both hosts" ran_on_both
  [ "$1" != slurm ] || check "$1 $2: each part's log says what its convert did" part_logs_tell "$out"
}

# ENGINE NAME CHUNK OPTIONS: a first run with part 3 held mid-run and killed
# (ssh: the remote process; Slurm: scancel of its array task), then the run
# that repairs it, converting part 3 alone.
killed_part() {
  out="$S/$1-$2.yuv"
  "$DPX2RAW" plan "$S/reel" $4 --chunk "$3" | sed -n 4p >"$T/state/hold"
  held_range=$(cat "$T/state/hold")
  : >"$T/state/runs"
  rc=0
  "recipe_$1" "$3" "$out" "$S/reel" $4 >"$T/log" 2>&1 &
  recipe=$!
  wait_for "part 3 held mid-run" held_or_ended "$1" "$recipe"
  if [ ! -s "$T/state/held" ]; then
    check "$1 $2: part 3 is held mid-run" false
    cat "$T/log" >&2
    return
  fi
  held=$(cut -d ' ' -f 1 "$T/state/held")
  # The ssh recipe waits for its parts; the Slurm one has returned once it
  # submitted them.
  [ "$1" != ssh ] || kill -KILL "$held"
  wait "$recipe" || rc=$?
  if [ "$1" = slurm ]; then
    scancel "$(sed -n 's/^parts job: //p' "$T/log")_3"
    wait_for "the Slurm jobs to end" queue_empty
  fi
  rm -f "$T/state/held"
  if [ "$1" = ssh ]; then
    check "$1 $2: the run with a killed part fails, saying what to do" \
      sh -c "[ $rc -ne 0 ] && grep -q 'run the same command again' '$T/log'"
    check "$1 $2: parts ran on both hosts" ran_on_both
  fi
  check "$1 $2: the killed task is gone" fails alive "$held"
  check "$1 $2: nothing is joined" missing "$out"
  check "$1 $2: part 3 is left short" short_part "$out.parts" 3
  other_parts "$out.parts" 3 >"$T/finished"
  repairing=yes
  whole_reel "$1" "$2" "$3" "$4"
  repairing=""
  check "$1 $2: the repairing run converts part 3 alone" \
    runs_only "$held_range"
  other_parts "$out.parts" 3 >"$T/finished.after"
  check "$1 $2: the finished parts are left as they were" same_bytes "$T/finished" "$T/finished.after"
}

engine_rows() {
  while IFS='|' read -r name chunk opts; do
    [ "$name" != i420 ] || killed_part "$1" "$name" "$chunk" "$opts"
    [ "$name" = i420 ] || whole_reel "$1" "$name" "$chunk" "$opts"
  done <<EOF2
$cases
EOF2
}
