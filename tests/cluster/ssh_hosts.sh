# Two SSH hosts started by hand, as root: host a, an sshd on 127.0.0.1 at a
# spare port, and host b, an sshd inside a network namespace that has only
# its loopback, reached through a ProxyCommand that runs `ip netns exec`.
# Keys, configs and logs live under $T/ssh; each host sets CLUSTER_NODE in
# its sessions, so the test can tell where a part ran. Sourced by run.sh,
# which calls ssh_stop from its EXIT trap; ssh_start writes $T/ssh/config.

ssh_pids=""
ssh_netns=""
ssh_made_run_dir=""

ssh_start() {
  d=$T/ssh
  mkdir -p "$d"
  ssh-keygen -q -t ed25519 -N '' -f "$d/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$d/id"
  cp "$d/id.pub" "$d/authorized_keys"
  # sshd's privilege separation needs its compiled-in folder.
  if [ ! -d /run/sshd ]; then
    mkdir -p /run/sshd
    ssh_made_run_dir=yes
  fi
  port_a=$(spare_port)
  sshd_config "$d" a "$port_a" >"$d/a.conf"
  sshd_config "$d" b 2222 >"$d/b.conf"
  /usr/sbin/sshd -D -e -f "$d/a.conf" 2>"$d/a.log" &
  ssh_pids="$ssh_pids $!"
  ssh_netns="dpx2raw-cluster-$$"
  ip netns add "$ssh_netns"
  ip -n "$ssh_netns" link set lo up
  ip netns exec "$ssh_netns" /usr/sbin/sshd -D -e -f "$d/b.conf" 2>"$d/b.log" &
  ssh_pids="$ssh_pids $!"
  client_config "$d" "$port_a" >"$d/config"
  echo "a,b $(cut -d ' ' -f 1-2 "$d/host_key.pub")" >"$d/known_hosts"
  wait_for "ssh host a" ssh -F "$d/config" a true
  wait_for "ssh host b" ssh -F "$d/config" b true
}

# $1 the folder, $2 the host's name, $3 its port. StrictModes is off: the
# keys live under /tmp.
sshd_config() {
  cat <<EOF2
Port $3
ListenAddress 127.0.0.1
HostKey $1/host_key
AuthorizedKeysFile $1/authorized_keys
PidFile none
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
SetEnv CLUSTER_NODE=$2
LogLevel ERROR
EOF2
}

client_config() {
  cat <<EOF2
Host a
  HostKeyAlias a
  HostName 127.0.0.1
  Port $2
Host b
  HostKeyAlias b
  HostName 127.0.0.1
  Port 2222
  ProxyCommand ip netns exec $ssh_netns nc 127.0.0.1 2222
Host *
  User root
  IdentityFile $1/id
  IdentitiesOnly yes
  UserKnownHostsFile $1/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
EOF2
}

ssh_stop() {
  for pid in $ssh_pids; do stop_pid "$pid"; done
  ssh_pids=""
  if [ -n "$ssh_netns" ]; then ip netns del "$ssh_netns" 2>/dev/null || true; fi
  ssh_netns=""
  if [ -n "$ssh_made_run_dir" ]; then rmdir /run/sshd 2>/dev/null || true; fi
  ssh_made_run_dir=""
}
