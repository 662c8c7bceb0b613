#!/bin/sh
# The tool as the test's nodes run it: the real dpx2raw, named in node.conf
# beside this copy, with what the test needs to see and to steer.
# - Each convert is logged in $state/runs as "NODE RANGE" (NODE from
#   CLUSTER_NODE, which each ssh host and the Slurm jobs set).
# - A file $state/old-NODE makes --version on that node give an older
#   version, as a node that missed an upgrade would.
# - A file $state/hold naming a range holds the first convert of that range
#   mid-part: the part is converted, cut back to two and a half frames (what
#   a kill in the middle of a frame leaves), and the process waits to be
#   killed, its pid in $state/held.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/node.conf"
node=${CLUSTER_NODE:-local}

arg_after() {
  flag=$1 value=""
  shift
  while [ $# -gt 1 ]; do
    [ "$1" != "$flag" ] || value=$2
    shift
  done
  echo "$value"
}

hold_here() {
  part=$(arg_after -o "$@")
  "$real" "$@"
  range=$(arg_after --frames "$@")
  frames=$((${range#*-} - ${range%-*} + 1))
  frame_bytes=$(($(wc -c <"$part") / frames))
  truncate -s $((frame_bytes * 5 / 2)) "$part"
  echo "$$ $node" >"$state/held.new"
  mv "$state/held.new" "$state/held"
  exec sleep 600
}

case "${1:-}" in
  --version)
    if [ -e "$state/old-$node" ]; then
      echo "dpx2raw 0.0.9"
      exit 0
    fi
    ;;
  convert)
    range=$(arg_after --frames "$@")
    echo "$node $range" >>"$state/runs"
    # The first convert of the held range takes the hold; a rerun does not.
    if [ -e "$state/hold" ] && [ "$(cat "$state/hold")" = "$range" ] &&
      mv "$state/hold" "$state/hold.taken" 2>/dev/null; then
      hold_here "$@"
    fi
    ;;
esac
exec "$real" "$@"
