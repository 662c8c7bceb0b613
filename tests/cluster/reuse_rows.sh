# The rows where parts or an OUTPUT of another run are there already: the
# same OUTPUT run again, then with another layout of the same frame size,
# then from another reel of the same size. A part is reused only when its
# record says it is this run's, and an OUTPUT is replaced only with -y.
# Sourced by run.sh, once the hosts are up.

# ENGINE [-y] CHUNK OUTPUT INPUT [OPTION...]: one run of the recipe to its
# end (Slurm's: its queue empty), its exit in rc and its words in $T/log.
run_to_end() {
  engine=$1
  shift
  : >"$T/state/runs"
  rc=0
  "recipe_$engine" "$@" >"$T/log" 2>&1 || rc=$?
  [ "$engine" != slurm ] || wait_for "the Slurm jobs to end" queue_empty
}

converted() { [ "$(wc -l <"$T/state/runs")" -eq "$1" ]; }
# Nothing was converted and, on Slurm, nothing was submitted.
nothing_done() { runs_are "" && ! grep -q 'job: ' "$T/log"; }
# The same file, never written since: its bytes and its change time.
untouched() { same_bytes "$1" "$2" && [ "$(stat -c %z "$1")" = "$3" ]; }

# The other reel: the sample's frames in the other order, so each of its
# parts starts with another frame, at the same size.
reversed_reel() {
  mkdir -p "$S/reel reversed"
  i=0
  while [ "$i" -lt 37 ]; do
    cp "$S/reel/$(printf 'sample_%05d.dpx' $((36 - i)))" \
      "$S/reel reversed/$(printf 'sample_%05d.dpx' "$i")"
    i=$((i + 1))
  done
}

reuse_rows() {
  e=$1
  out="$S/$e-reuse.yuv"
  rgb=$(reference reuse-rgb24 "-f rgb24")
  yuv=$(reference reuse-yuv444 "-f yuv444")
  [ -d "$S/reel reversed" ] || reversed_reel
  [ -e "$S/whole-reversed.yuv" ] || "$real" convert "$S/reel reversed" -f yuv444 -q -o "$S/whole-reversed.yuv"
  check "$e reuse: the layouts and the reels differ in their bytes" \
    sh -c "! cmp -s '$rgb' '$yuv' && ! cmp -s '$yuv' '$S/whole-reversed.yuv'"

  run_to_end "$e" 10 "$out" "$S/reel" -f rgb24
  check "$e reuse: the first run ends well" [ "$rc" -eq 0 ]
  check "$e reuse: the first run's reel is one whole run's bytes" same_bytes "$out" "$rgb"
  [ -e "$out" ] || return 0
  cp "$out" "$T/kept"
  changed=$(stat -c %z "$out")

  # The same command again: OUTPUT is there.
  run_to_end "$e" 10 "$out" "$S/reel" -f rgb24
  check "$e, OUTPUT there: refused" [ "$rc" -ne 0 ]
  check "$e, OUTPUT there: says to give -y" says "$T/log" "exists: give -y"
  check "$e, OUTPUT there: nothing converted or submitted" nothing_done
  check "$e, OUTPUT there: left as it was" untouched "$out" "$T/kept" "$changed"

  # With -y and every part this run's, the parts are joined again as they are.
  run_to_end "$e" -y 10 "$out" "$S/reel" -f rgb24
  check "$e, OUTPUT there, -y: ends well" [ "$rc" -eq 0 ]
  check "$e, OUTPUT there, -y: converts nothing" runs_are ""
  check "$e, OUTPUT there, -y: the reel is one whole run's bytes" same_bytes "$out" "$rgb"

  # Another layout of the same frame size: the RGB parts are not its.
  rm -f "$out"
  run_to_end "$e" 10 "$out" "$S/reel" -f yuv444
  check "$e, parts of another layout: refused" [ "$rc" -ne 0 ]
  check "$e, parts of another layout: the part and its options named" \
    says "$T/log" "$e-reuse.part-0000.yuv is not this run's part: its record differs in the options"
  check "$e, parts of another layout: says to give -y" says "$T/log" "give -y"
  check "$e, parts of another layout: nothing converted or submitted" nothing_done
  check "$e, parts of another layout: nothing joined" missing "$out"
  run_to_end "$e" -y 10 "$out" "$S/reel" -f yuv444
  check "$e, parts of another layout, -y: ends well" [ "$rc" -eq 0 ]
  check "$e, parts of another layout, -y: every part converted" converted 4
  check "$e, parts of another layout, -y: the reel is one whole run's bytes" same_bytes "$out" "$yuv"

  # Another reel of the same size and frame count.
  rm -f "$out"
  run_to_end "$e" 10 "$out" "$S/reel reversed" -f yuv444
  check "$e, parts of another reel: refused" [ "$rc" -ne 0 ]
  check "$e, parts of another reel: the part and the reel named" \
    says "$T/log" "$e-reuse.part-0000.yuv is not this run's part: its record differs in the reel"
  check "$e, parts of another reel: nothing converted or submitted" nothing_done
  check "$e, parts of another reel: nothing joined" missing "$out"
  run_to_end "$e" -y 10 "$out" "$S/reel reversed" -f yuv444
  check "$e, parts of another reel, -y: ends well" [ "$rc" -eq 0 ]
  check "$e, parts of another reel, -y: every part converted" converted 4
  check "$e, parts of another reel, -y: the reel is one whole run's bytes" \
    same_bytes "$out" "$S/whole-reversed.yuv"
}
