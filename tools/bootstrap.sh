#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# any is missing. Safe to run again: it does nothing once all are present.
#   bootstrap.sh           the Linux build, tests and demo
#   bootstrap.sh fuzz      clang with libFuzzer, for make fuzz
#   bootstrap.sh windows   mingw-w64 and Wine (64- and 32-bit) for the Windows
#                          DLLs and their tests; exits non-zero if they cannot
#                          be installed, so make test can skip those checks
#   bootstrap.sh cluster   OpenSSH, Slurm, munge, GNU parallel and the
#                          namespace tools for make test-cluster; exits
#                          non-zero if they cannot be installed
set -eu
packages="cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev ffmpeg libyuv-dev
python3 python3-pil fonts-dejavu-core binutils pkg-config libcli11-dev nlohmann-json3-dev parallel valgrind x264
clang-format nettle-dev bindfs fuse3 dash mksh ksh zsh busybox"
if [ "${1:-}" = fuzz ]; then
  # clang's runtimes: libFuzzer and its sanitizers.
  packages="clang libclang-rt-14-dev"
elif [ "${1:-}" = windows ]; then
  # googletest brings the source the cross builds compile GoogleTest from.
  packages="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 googletest"
elif [ "${1:-}" = cluster ]; then
  # netcat carries the client into the namespace host's loopback.
  packages="openssh-server openssh-client slurm-wlm munge parallel iproute2 netcat-openbsd"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "bootstrap: installing$missing"
if [ "$(id -u)" = 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
  echo "bootstrap: missing packages:$missing (run as root or install them)" >&2; exit 1
fi
case "$missing" in
  # wine32 is an i386 package: the architecture must be known to dpkg first.
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
