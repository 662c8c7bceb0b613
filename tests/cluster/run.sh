#!/bin/sh
# make test-cluster: both cluster recipes run as they stand in examples/, on
# one machine, for real. examples/parallel-ssh.sh converts over two SSH
# hosts (loopback, and a loopback-only network namespace) and
# examples/slurm-array.sh on a one-node Slurm; each joined reel must be the
# bytes of one whole run. One part is killed mid-run on each engine and the
# second run must repair it without redoing the finished parts. Every daemon
# is stopped by its pid on exit, and the run fails if anything of it is
# left running. Needs root (sshd, munge, Slurm, ip netns).
#   run.sh BUILD
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
here=$repo/tests/cluster
real=$(cd "$1" && pwd)/cli/dpx2raw
T=$(mktemp -d /tmp/dpx2raw-cluster.XXXXXX)
. "$here/daemon_util.sh"
. "$here/ssh_hosts.sh"
. "$here/slurm_node.sh"
. "$here/checks.sh"

cleanup() {
  status=$?
  if [ -s "$T/state/held" ] && alive "$(cut -d ' ' -f 1 "$T/state/held")"; then
    kill -KILL "$(cut -d ' ' -f 1 "$T/state/held")"
  fi
  slurm_stop
  ssh_stop
  if ! nothing_left_running; then status=1; fi
  rm -rf "$T"
  [ "$status" -eq 0 ] && echo "cluster test: passed" || echo "cluster test: FAILED" >&2
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The nodes' tool: the real one behind node_tool.sh, on the "shared storage"
# (one folder here, with a space and a quote in its name for the quoting
# through ssh).
mkdir -p "$T/bin" "$T/state"
S="$T/shared reel's"
mkdir -p "$S"
cp "$here/node_tool.sh" "$T/bin/dpx2raw"
chmod +x "$T/bin/dpx2raw"
printf 'real=%s\nstate=%s\n' "'$real'" "'$T/state'" >"$T/bin/node.conf"
export DPX2RAW="$T/bin/dpx2raw"
"$real" sample "$S/reel" --frames 37 --size 64x48 -q

# The version the recipes compare across nodes is the one the header states.
header_version=$(awk '/^#define DPX2RAW_VERSION_(MAJOR|MINOR|PATCH) / { v = v sep $3; sep = "." }
  END { print v }' "$repo/include/dpx2raw.h")
check "dpx2raw --version gives the header's version" [ "$("$real" --version)" = "dpx2raw $header_version" ]

started=$(now)
ssh_start
echo "cluster test: two ssh hosts up in $(since "$started") s"
started=$(now)
slurm_start
echo "cluster test: Slurm up in $(since "$started") s"
hosts="2/ssh -F $T/ssh/config a,2/ssh -F $T/ssh/config b"

. "$here/recipe_rows.sh"
. "$here/refusal_rows.sh"
. "$here/reuse_rows.sh"
engine_rows ssh
refusal_rows
reuse_rows ssh
engine_rows slurm
reuse_rows slurm
slurm_refusal_rows
print_timings
