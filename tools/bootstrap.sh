#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# any is missing. Safe to run again: it does nothing once all are present.
set -eu
packages="cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev ffmpeg libyuv-dev
python3 python3-pil fonts-dejavu-core binutils pkg-config libcli11-dev nlohmann-json3-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "bootstrap: installing$missing"
if [ "$(id -u)" = 0 ]; then sudo=""; elif command -v sudo >/dev/null; then sudo="sudo"; else
  echo "bootstrap: missing packages:$missing (run as root or install them)" >&2; exit 1
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
