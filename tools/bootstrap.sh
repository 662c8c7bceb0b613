#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# any is missing. Safe to run again: it does nothing once all are present.
#   bootstrap.sh           the Linux build, tests and demo; where apt-get is
#                          missing or cannot run (not root, no sudo), it says
#                          what to install and exits 0, so make goes on to
#                          CMake, which names what it cannot find
#   bootstrap.sh fuzz      clang with libFuzzer, for make fuzz
#   bootstrap.sh windows   mingw-w64 and Wine (64- and 32-bit) for the Windows
#                          DLLs and their tests; exits non-zero if they cannot
#                          be installed, so make test can skip those checks
#   bootstrap.sh cross     the aarch64 and i686 Linux cross compilers, qemu-user
#                          and the i386 runtimes for make cross; exits
#                          non-zero if they cannot be installed
#   bootstrap.sh cluster   OpenSSH, Slurm, munge, GNU parallel and the
#                          namespace tools for make test-cluster; exits
#                          non-zero if they cannot be installed
set -eu
# One line a group: its packages, a tab, what they are for.
tab=$(printf '\t')
if [ "${1:-}" = fuzz ]; then
  groups="clang libclang-rt-14-dev${tab}clang's runtimes: libFuzzer and its sanitizers"
elif [ "${1:-}" = windows ]; then
  groups="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix${tab}the cross compilers
wine wine64 wine32:i386${tab}Wine, which runs the Windows tests
googletest${tab}the source the cross builds compile GoogleTest from"
elif [ "${1:-}" = cross ]; then
  groups="g++-aarch64-linux-gnu g++-i686-linux-gnu${tab}the Linux cross compilers
qemu-user${tab}qemu-aarch64 (and qemu-i386), which run the cross builds' tests
libc6:i386 libstdc++6:i386${tab}the i386 runtimes, which run the i686 tests natively
googletest${tab}the source the cross builds compile GoogleTest from"
elif [ "${1:-}" = cluster ]; then
  groups="openssh-server openssh-client${tab}the two SSH hosts
slurm-wlm munge${tab}the one-node Slurm
parallel${tab}GNU parallel over the SSH hosts
iproute2 netcat-openbsd${tab}the namespace host and its loopback client"
else
  groups="cmake make g++${tab}the build (the library needs nothing beyond the C++ standard library)
libcli11-dev nlohmann-json3-dev nettle-dev${tab}the tool: CLI11, nlohmann-json and Nettle's MD5
libgtest-dev libgmock-dev${tab}the tests: GoogleTest
ffmpeg x264 parallel${tab}the tests: ffmpeg as a peer, x264 and GNU parallel for the recipes
valgrind${tab}the tests: the soak under memcheck
binutils pkg-config${tab}the tests: the checks of the built library and of its installed package
groff-base mandoc${tab}the tests: the man pages rendered and linted
dpkg-dev file lintian debhelper${tab}the tests: the Debian packages (cpack -G DEB, lintian, dpkg-buildpackage)
bindfs fuse3${tab}the tests: output onto a FUSE mount
dash mksh ksh zsh busybox${tab}the tests: the shells that read the printed commands back
clang clang-format${tab}the clang build and the format check
libbenchmark-dev libyuv-dev${tab}the benchmarks: Google Benchmark and libyuv
python3 python3-pil fonts-dejavu-core${tab}tools/make_masks.py, which draws the marks' tables"
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=""
wanted=""  # the groups with a missing package, as "packages: what for" lines
while IFS="$tab" read -r packages what; do
  lacking=""
  for p in $packages; do installed "$p" || lacking="$lacking $p"; done
  [ -n "$lacking" ] || continue
  missing="$missing$lacking"
  wanted="$wanted $lacking: $what
"
done <<EOF
$groups
EOF
[ -z "$missing" ] && exit 0

why=""
if ! command -v apt-get >/dev/null; then why="there is no apt-get"
elif [ "$(id -u)" = 0 ]; then sudo=""
elif command -v sudo >/dev/null; then sudo="sudo"
else why="apt-get needs root or sudo"
fi
if [ -n "$why" ]; then
  {
    echo "bootstrap: cannot install what is missing ($why). Install these Debian packages"
    echo "(or your system's own of the same names):"
    printf '%s' "$wanted"
  } >&2
  # The Linux build goes on to CMake, which names what it cannot find; the
  # other sets tell their callers to skip.
  [ -z "${1:-}" ] || exit 1
  echo "bootstrap: going on to the build with what is installed" >&2
  exit 0
fi

echo "bootstrap: installing$missing"
case "$missing" in
  # wine32 is an i386 package: the architecture must be known to dpkg first.
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
