#!/bin/sh
# Runs host.c's case table through the x86-64 build and through each Linux
# cross build (under its emulator where it names one), each side with inputs
# its own make_inputs wrote, then compares every input, output and log byte
# for byte with the x86-64 side's.
#   compare_builds.sh HOST_BUILD CROSS_BUILD [CROSS_BUILD...]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 HOST_BUILD CROSS_BUILD [CROSS_BUILD...]" >&2; exit 2; }
abs() { (cd "$1" && pwd); }

# side BUILD [RUNNER...]: the inputs and the cases in BUILD/host-compare.
side() {
  build=$1
  shift
  dir="$build/host-compare"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$@" "$build/tests/windows/make_inputs" . &&
    "$@" "$build/tests/windows/host" "$build/libdpx2raw.so" in out) ||
    { echo "FAIL: $build: the case table did not pass on its own"; exit 1; }
}

# The emulator ctest runs a build's make_inputs through, as words: what its
# test line puts before the program.
emulator() {
  sed -n 's/^add_test(\[=*\[host_inputs\]=*\] \(.*\)"[^"]*make_inputs".*/\1/p;s/^add_test(host_inputs \(.*\)"[^"]*make_inputs".*/\1/p' \
    "$1/tests/windows/CTestTestfile.cmake" | tr -d '"'
}

host=$(abs "$1")
shift
side "$host"
failed=0
for b in "$@"; do
  cross=$(abs "$b")
  # shellcheck disable=SC2046 # the emulator is a command and its words
  side "$cross" $(emulator "$cross")
  if diff -r -q "$host/host-compare" "$cross/host-compare"; then
    echo "same bytes: $(basename "$cross") and $(basename "$host")"
  else
    echo "FAIL: $(basename "$cross") differs from $(basename "$host")"
    failed=1
  fi
done
exit $failed
