#!/bin/sh
# Stands in for `dpx2raw plan INPUT --chunk N [--frames A-B] [OPTION...] --json`
# where the tool has no plan command yet, for the test's reels only: INPUT is
# one folder of frames numbered without gaps. The frame size comes from the
# real tool converting the selection's first frame with the same OPTIONs.
#   stand_in_plan.sh REAL INPUT [OPTION...]
set -eu
real=$1 input=$2
shift 2
chunk="" first="" last="" json=""
n=$#
while [ "$n" -gt 0 ]; do
  a=$1
  shift
  n=$((n - 1))
  case "$a" in
    --chunk) chunk=$1 && shift && n=$((n - 1)) ;;
    --frames) first=${1%-*} last=${1#*-} && shift && n=$((n - 1)) ;;
    --json) json=yes ;;
    *) set -- "$@" "$a" ;;
  esac
done
numbers=$(ls "$input" | sed -n 's/.*[^0-9]\([0-9][0-9]*\)\.dpx$/\1/p' | sed 's/^0*\(.\)/\1/' | sort -n)
[ -n "$first" ] || first=$(echo "$numbers" | head -n 1)
[ -n "$last" ] || last=$(echo "$numbers" | tail -n 1)
one=$(mktemp)
"$real" convert "$input" "$@" --frames "$first-$first" -q -y -o "$one"
frame_bytes=$(wc -c <"$one")
rm -f "$one"
frames=$((last - first + 1))
[ -n "$chunk" ] || chunk=$frames
awk -v first="$first" -v last="$last" -v chunk="$chunk" -v fb="$frame_bytes" -v json="$json" '
BEGIN {
  frames = last - first + 1
  for (i = 0; first + i * chunk <= last; ++i) {
    a = first + i * chunk; b = a + chunk - 1; if (b > last) b = last
    if (!json) { print a "-" b; continue }
    list = list (i ? "," : "") sprintf("{\"index\":%d,\"first\":%d,\"last\":%d,\"frames\":%d," \
      "\"bytes\":%d,\"range\":\"%d-%d\"}", i, a, b, b - a + 1, (b - a + 1) * fb, a, b)
  }
  if (json) printf "{\"frames\":%d,\"chunk\":%d,\"frame_bytes\":%d,\"bytes\":%d,\"chunks\":[%s]}\n",
    frames, chunk, fb, frames * fb, list
}'
