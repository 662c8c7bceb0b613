#!/bin/sh
# Whether the cluster test can run here: root, the packages, and a network
# namespace. Prints the reason and exits 1 when it cannot, so make test
# can say plainly why it skips it.
if [ "$(id -u)" != 0 ]; then
  echo "it starts sshd, munge and Slurm and makes a network namespace, which needs root"
  exit 1
fi
if ! sh tools/bootstrap.sh cluster >/dev/null 2>&1; then
  echo "openssh-server, slurm-wlm, munge, parallel, iproute2 or netcat-openbsd could not be installed"
  exit 1
fi
ns="dpx2raw-preflight-$$"
if ! ip netns add "$ns" 2>/dev/null; then
  echo "this machine gives no network namespace (ip netns add failed)"
  exit 1
fi
ip netns del "$ns"
