#!/bin/sh
# tools/bootstrap.sh on machines it cannot install on, and on one it can, each
# a PATH of stand-ins: dpkg-query that knows nothing installed (or all), id
# that says root or a user, apt-get that logs its calls. Where it cannot
# install, the Linux set names every package and lets make go on (exit 0);
# the Windows set exits non-zero so make test skips it.
#   check_bootstrap.sh BOOTSTRAP WORKDIR
set -u
bootstrap=$1 work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0
fail() { echo "FAIL: $case: $*"; failures=$((failures + 1)); }

# A folder of stand-ins and the one real tool the script uses.
# make_path NAME INSTALLED(yes|no) UID APT(yes|no)
make_path() {
  bin=$work/$1
  mkdir -p "$bin"
  ln -s "$(command -v grep)" "$bin/grep"
  if [ "$2" = yes ]; then status="install ok installed"; else status="unknown ok not-installed"; fi
  printf '#!/bin/sh\nprintf "%%s" "%s"\n' "$status" > "$bin/dpkg-query"
  printf '#!/bin/sh\necho %s\n' "$3" > "$bin/id"
  [ "$4" = yes ] && printf '#!/bin/sh\necho "$*" >> "%s/apt.log"\n' "$bin" > "$bin/apt-get"
  chmod +x "$bin"/*
}

# run NAME ARG: runs bootstrap.sh with PATH set to NAME's folder alone.
run() {
  out=$(PATH=$work/$1 /bin/sh "$bootstrap" ${2:+"$2"} 2>&1)
  code=$?
}

case="no apt-get: the packages named, and the build goes on"
make_path no-apt no 0 no
run no-apt ""
[ "$code" = 0 ] || fail "exit $code, not 0: $out"
for p in cmake g++ libcli11-dev nlohmann-json3-dev libgtest-dev ffmpeg; do
  echo "$out" | grep -q -- "$p" || fail "does not name $p: $out"
done
echo "$out" | grep -q "GoogleTest" || fail "does not say what the packages are for: $out"
echo "$out" | grep -q "there is no apt-get" || fail "does not say why: $out"

case="apt-get but neither root nor sudo: the packages named, apt-get not run"
make_path user no 1000 yes
run user ""
[ "$code" = 0 ] || fail "exit $code, not 0: $out"
echo "$out" | grep -q "libgtest-dev" || fail "does not name libgtest-dev: $out"
echo "$out" | grep -q "root or sudo" || fail "does not say why: $out"
[ ! -e "$work/user/apt.log" ] || fail "apt-get ran: $(cat "$work/user/apt.log")"

case="the Windows set without apt-get: non-zero, so make test skips it"
run no-apt windows
[ "$code" != 0 ] || fail "exit 0: $out"
echo "$out" | grep -q "g++-mingw-w64-x86-64-posix" || fail "does not name mingw-w64: $out"

case="root with apt-get: what is missing is installed"
make_path root no 0 yes
run root ""
[ "$code" = 0 ] || fail "exit $code, not 0: $out"
grep -q "^update" "$work/root/apt.log" 2>/dev/null || fail "no apt-get update"
grep -q "^install .*libgtest-dev" "$work/root/apt.log" 2>/dev/null ||
  fail "no apt-get install of the missing packages: $(cat "$work/root/apt.log" 2>/dev/null)"

case="everything installed: nothing said, nothing run"
make_path all yes 0 yes
run all ""
[ "$code" = 0 ] || fail "exit $code, not 0: $out"
[ -z "$out" ] || fail "said: $out"
[ ! -e "$work/all/apt.log" ] || fail "apt-get ran: $(cat "$work/all/apt.log")"

[ "$failures" = 0 ] || exit 1
echo "check_bootstrap: every case holds"
