# The cluster test's checks and clocks. Sourced by run.sh.

failures=0
timings=""

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# check WHAT COMMAND...: one row's verdict, printed; a failure is counted
# and fails the run at its end.
check() {
  what=$1
  shift
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what" >&2
    failures=$((failures + 1))
  fi
}

fails() { ! "$@"; }
says() { grep -qF -- "$2" "$1"; }
missing() { [ ! -e "$1" ]; }
same_bytes() { cmp -s "$1" "$2"; }
ran_on_both() { grep -q '^a ' "$T/state/runs" && grep -q '^b ' "$T/state/runs"; }
runs_are() { [ "$(cat "$T/state/runs")" = "$1" ]; }
# The runs log holds one convert, of RANGE, on any node.
runs_only() { [ "$(wc -l <"$T/state/runs")" -eq 1 ] && [ "$(cut -d ' ' -f 2 "$T/state/runs")" = "$1" ]; }

# The bytes part INDEX of LIST holds when complete.
part_bytes() { awk -F '\t' -v i="$2" '$1 == i { print $3 }' "$1"; }
part_file() { awk -F '\t' -v i="$2" '$1 == i { print $4 }' "$1"; }
short_part() { [ "$(wc -c <"$(part_file "$1" "$2")")" -lt "$(part_bytes "$1" "$2")" ]; }
# Each part's Slurm log holds the tool's summary and the recipe's word that
# the part is complete.
part_logs_tell() {
  while IFS='	' read -r index range bytes file; do
    log=$(printf '%s.part-%04d.log' "$1" "$index")
    says "$log" "converted " && says "$log" "part $index (frames $range) is complete" || return 1
  done <"$1.parts"
}
# Name, change time and size of every part but INDEX: what a rerun that
# redoes nothing finished leaves as it was.
other_parts() { awk -F '\t' -v i="$2" '$1 != i { print $4 }' "$1" | while IFS= read -r f; do stat -c '%n %z %s' "$f"; done; }

timing() { timings="$timings$(printf '  %-20s %-34s %6s s' "$1" "$2" "$3")
"; }

print_timings() {
  echo "cluster test: timings on the sample reel (37 frames of 64x48)"
  printf '%s' "$timings"
  [ "$failures" -eq 0 ] || {
    echo "cluster test: $failures checks failed" >&2
    return 1
  }
}

# What of the test is still running: a process naming its folder, a Slurm
# or munge daemon or job step, its namespace.
still_running() {
  ps -eo pid=,args= | awk -v t="$T" 'index($0, t) && !/awk -v t=/'
  ps -eo pid=,comm= | awk '$2 ~ /^(slurmctld|slurmd|slurmstepd|munged)$/'
  ip netns list | grep "^dpx2raw-cluster-$$\b" || true
}
nothing_running() { [ -z "$(still_running)" ]; }

# Nothing the test started may outlive it. A job step ends a moment after
# its job, so this waits for that before it judges.
nothing_left_running() {
  if ! wait_for "every process of the test to end" nothing_running; then
    echo "cluster test: left running:" >&2
    still_running >&2
    return 1
  fi
  echo "cluster test: no process or namespace of the test is left (ps, ip netns)"
}
