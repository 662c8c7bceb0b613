# A one-node Slurm started by hand, as root: munged, slurmctld and slurmd,
# each in the foreground of a background job so its pid is known, with every
# key, socket, state, spool and log under $T/slurm. Sourced by run.sh, which
# calls slurm_stop from its EXIT trap. Exports SLURM_CONF for sbatch and
# squeue.

slurm_pids=""

queue_empty() { q=$(squeue -h -o %i) && [ -z "$q" ]; }

slurm_start() {
  d=$T/slurm
  mkdir -p "$d/state" "$d/spool" "$d/munge"
  # munged checks that nobody else can write the folders above its socket,
  # and Slurm's clients must reach the socket through them.
  chmod 0711 "$T" "$d" "$d/munge"
  dd if=/dev/urandom of="$d/munge/munge.key" bs=1024 count=1 2>/dev/null
  chmod 0400 "$d/munge/munge.key"
  munged -F --force --socket="$d/munge/socket" --key-file="$d/munge/munge.key" \
    --pid-file="$d/munge/munged.pid" --log-file="$d/munge/munged.log" \
    --seed-file="$d/munge/seed" --origin=127.0.0.1 2>"$d/munge/munged.out" &
  slurm_pids="$slurm_pids $!"
  wait_for "munge socket" test -S "$d/munge/socket"
  slurm_config "$d" >"$d/slurm.conf"
  export SLURM_CONF="$d/slurm.conf"
  slurmctld -D -f "$SLURM_CONF" >"$d/slurmctld.out" 2>&1 &
  slurm_pids="$slurm_pids $!"
  slurmd -D -f "$SLURM_CONF" -N dpx2raw-node >"$d/slurmd.out" 2>&1 &
  slurm_pids="$slurm_pids $!"
  wait_for "the Slurm node to be idle" sh -c 'sinfo -h -o %T 2>/dev/null | grep -qx idle'
}

# One node of 4 CPUs on loopback, no accounting, no cgroups, root for all;
# arrays of at most 16 tasks, so that a reel's parts can outnumber them.
slurm_config() {
  ctld_port=$(spare_port)
  slurmd_port=$(spare_port "$ctld_port")
  cat <<EOF
ClusterName=dpx2raw-test
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$1/munge/socket
CredType=cred/munge
StateSaveLocation=$1/state
SlurmdSpoolDir=$1/spool
SlurmctldPidFile=$1/slurmctld.pid
SlurmdPidFile=$1/slurmd.pid
SlurmctldLogFile=$1/slurmctld.log
SlurmdLogFile=$1/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
MaxArraySize=16
ReturnToService=2
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
NodeName=dpx2raw-node NodeAddr=127.0.0.1 NodeHostname=$(hostname -s) CPUs=4 State=UNKNOWN
PartitionName=test Nodes=dpx2raw-node Default=YES MaxTime=INFINITE State=UP
EOF
}

# scontrol shutdown stops both Slurm daemons; whatever is still alive after
# the deadline is killed, by its pid.
slurm_stop() {
  [ -n "$slurm_pids" ] || return 0
  # Jobs first, so that no job step outlives the daemons.
  if [ -n "${SLURM_CONF:-}" ]; then
    scancel --user=root >/dev/null 2>&1 || true
    wait_for "the Slurm jobs to end" queue_empty || true
    scontrol shutdown >/dev/null 2>&1 || true
  fi
  # slurmd and slurmctld before munged, which they talk to.
  for pid in $(echo $slurm_pids | tr ' ' '\n' | tac); do stop_pid "$pid"; done
  slurm_pids=""
}
