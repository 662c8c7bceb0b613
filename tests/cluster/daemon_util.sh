# Waiting on and stopping the daemons the cluster test starts. Sourced.

# wait_for WHAT COMMAND...: poll COMMAND until it succeeds, for up to
# 60 seconds, a deadline no loaded machine reaches.
wait_for() {
  what=$1
  shift
  deadline=$(($(date +%s) + 60))
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "cluster test: gave up waiting for $what" >&2
      return 1
    fi
    sleep 0.1
  done
}

# A process that has ended but is not yet reaped (a zombie) is not alive.
alive() { ps -o stat= -p "$1" 2>/dev/null | grep -q '^[^Z]'; }

# stop_pid PID: a background job of this shell, asked to stop, then killed
# if it is still there after 20 seconds.
stop_pid() {
  kill -TERM "$1" 2>/dev/null || true
  deadline=$(($(date +%s) + 20))
  while alive "$1" && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.1; done
  if alive "$1"; then
    echo "cluster test: $1 did not stop: killing it" >&2
    kill -KILL "$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}

# spare_port [TAKEN...]: a loopback TCP port nobody listens on now, none
# of TAKEN.
spare_port() {
  python3 -c '
import socket, sys
taken = {int(p) for p in sys.argv[1:]}
while True:
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    if port not in taken:
        print(port)
        break
' "$@"
}
