#!/usr/bin/env bash
# label_edges_mpi on four hosts over TCP, each a network namespace (hosts.sh): the same bytes
# as label_edges; and a rank killed, or a host's link cut, ends the job with a non-zero status
# in bounded time, OUT as it was and nothing left in its folder.
#   check_network.sh [--delay MS] LABEL_EDGES LABEL_EDGES_MPI
# Exits 77, skipped, where this machine cannot make the hosts: not root, no network
# namespaces, or no VDE for --delay.
set -uo pipefail

delay=()
if [ "$1" = --delay ]; then
  delay=("$2")
  shift 2
fi
label_edges=$1 label_edges_mpi=$2
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "skipped: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "network namespaces need root"
command -v mpirun >/dev/null || skip "no mpirun"
if [ ${#delay[@]} -gt 0 ]; then
  if ! command -v vde_switch >/dev/null || ! command -v wirefilter >/dev/null; then
    skip "no vde_switch or wirefilter (apt-get install vde-switch vde-wirefilter)"
  fi
fi

export NETWORK_HOSTS_PREFIX="le$$"
ip netns add "$NETWORK_HOSTS_PREFIX-probe" 2>/dev/null || skip "cannot make network namespaces"
ip netns del "$NETWORK_HOSTS_PREFIX-probe"

work=$(mktemp -d)
cleanup() {
  "$here/hosts.sh" down "$NETWORK_HOSTS_PREFIX"
  rm -rf "$work"
}
trap cleanup EXIT
"$here/hosts.sh" up "$NETWORK_HOSTS_PREFIX" 4 "${delay[@]}" || exit 1
printf 'h1 slots=1\nh2 slots=1\nh3 slots=1\nh4 slots=1\n' >"$work/hostfile"

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# mpirun on h1 with rank 0, the other ranks on h2, h3 and h4, over TCP only. A lost host is
# noticed by the keepalives of Open MPI's own connections, as the manual page advises. Open
# MPI never frees some of its own blocks, which LeakSanitizer would take for leaks.
job() {
  "$here/launch.sh" h1 mpirun --quiet --hostfile "$work/hostfile" -n 4 --bind-to none \
    --mca plm_rsh_agent "$here/launch.sh" --mca btl tcp,self \
    --mca oob_tcp_if_include 10.231.0.0/24 --mca btl_tcp_if_include 10.231.0.0/24 \
    --mca oob_tcp_keepalive_time 10 --mca oob_tcp_keepalive_intvl 5 \
    --mca oob_tcp_keepalive_probes 4 -x ASAN_OPTIONS=detect_leaks=0 "$label_edges_mpi" "$@" \
    </dev/null
}

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# Inputs: ids in one file that the ranks split; names in two files, one compressed, which go
# whole to ranks of their own.
awk 'BEGIN { srand(7); for (i = 0; i < 200000; i++) print int(rand() * 150000), int(rand() * 150000) }' \
  >"$work/ids.txt"
awk 'BEGIN { srand(8); for (i = 0; i < 50000; i++) print "n" int(rand() * 60000), "m" int(rand() * 9000) }' \
  >"$work/names1.txt"
awk 'BEGIN { srand(9); for (i = 0; i < 50000; i++) print "m" int(rand() * 9000), "k" int(rand() * 30000) }' |
  gzip >"$work/names2.txt.gz"

# The summary, the labels and the components of both programs, byte for byte; the job also
# takes the options of the array job_options.
job_options=()
same_as_one_process() {
  local name=$1
  shift
  "$label_edges" --labels "$work/one.labels" --components "$work/one.components" "$@" \
    >"$work/one.out" 2>&1
  job "${job_options[@]}" --labels "$work/job.labels" --components "$work/job.components" "$@" \
    >"$work/job.out" 2>&1
  sed -i 's/^label_edges_mpi: /label_edges: /' "$work/job.out"
  local what
  for what in out labels components; do
    [ ! -e "$work/one.$what" ] && [ ! -e "$work/job.$what" ] && continue
    cmp -s "$work/one.$what" "$work/job.$what" ||
      fail "$name: the job's $what differ from label_edges': $(cmp "$work/one.$what" "$work/job.$what" 2>&1 | head -1)"
  done
  rm -f "$work"/one.* "$work"/job.*
}
same_as_one_process ids "$work/ids.txt"
same_as_one_process names --names "$work/names1.txt" "$work/names2.txt.gz"
# A bad line in the share of h3's rank: the one message, with its line in the whole file.
awk 'NR == 130000 { print "7 x"; next } { print }' "$work/ids.txt" >"$work/bad.txt"
same_as_one_process "a bad line" "$work/bad.txt"
# The same with the ids, or names, spread over the hosts.
job_options=(--spread)
same_as_one_process "ids spread" "$work/ids.txt"
same_as_one_process "names spread" --names "$work/names1.txt" "$work/names2.txt.gz"
same_as_one_process "a bad line, ids spread" "$work/bad.txt"
job_options=()

# A job long enough to be caught mid-run; its rank on h3 is stopped as soon as it starts, so
# that the job cannot end before the fault.
awk 'BEGIN { srand(10); for (i = 0; i < 3000000; i++) print int(rand() * 1000000), int(rand() * 1000000) }' \
  >"$work/long.txt"
# The processes on h3 whose command is $1.
on_h3() {
  ip netns pids "$NETWORK_HOSTS_PREFIX-h3" | xargs -r ps -o pid=,comm= -p |
    awk -v command="$1" '$2 == command { print $1 }'
}
rank_on_h3() {
  local tries pid
  for ((tries = 0; tries < 3000; tries++)); do
    pid=$(on_h3 label_edges_mpi)
    [ -n "$pid" ] && echo "$pid" && return 0
    sleep 0.01
  done
  return 1
}

# A fault ($2, a command given the rank's process) must end the job, given the options after
# $3, within $3 seconds.
fault_ends_the_job() {
  local name=$1 fault=$2 bound=$3
  shift 3
  mkdir "$work/out" && echo "as it was" >"$work/out/labels.txt"
  local before started pid status
  before=$(ls -A "$work/out" && stat -c '%a %s %Y' "$work/out/labels.txt")
  started=$(date +%s)
  job "$@" --labels "$work/out/labels.txt" "$work/long.txt" >"$work/fault.out" 2>&1 &
  local running=$!
  if pid=$(rank_on_h3); then
    kill -STOP "$pid"
    $fault "$pid"
    while kill -0 "$running" 2>/dev/null && [ $(($(date +%s) - started)) -le "$bound" ]; do
      sleep 0.2
    done
    if kill -0 "$running" 2>/dev/null; then
      fail "$name: the job still runs after $bound s"
      ip netns pids "$NETWORK_HOSTS_PREFIX-h1" | xargs -r kill -9 2>/dev/null
    fi
    wait "$running"
    status=$?
    [ "$status" -ne 0 ] || fail "$name: the job exited 0"
    [ "$(ls -A "$work/out" && stat -c '%a %s %Y' "$work/out/labels.txt")" = "$before" ] ||
      fail "$name: OUT's folder changed: $(ls -A "$work/out")"
    [ "$(cat "$work/out/labels.txt")" = "as it was" ] || fail "$name: OUT changed"
  else
    fail "$name: the rank on h3 never started"
    wait "$running"
  fi
  "$here/hosts.sh" mend "$NETWORK_HOSTS_PREFIX" h3
  # Open MPI's daemon on a host cut off stays until it hears that mpirun is gone.
  { on_h3 orted && on_h3 label_edges_mpi; } | xargs -r kill -9 2>/dev/null
  rm -rf "$work/out"
}
kill_rank() { kill -9 "$1"; }
cut_link() { "$here/hosts.sh" cut "$NETWORK_HOSTS_PREFIX" h3; }
fault_ends_the_job "a rank killed" kill_rank 30
fault_ends_the_job "a rank killed, ids spread" kill_rank 30 --spread
fault_ends_the_job "a link cut" cut_link 120

[ "$failures" -eq 0 ] || exit 1
echo "four hosts${delay:+, ${delay[0]} ms a link}: the same bytes, vertices spread or not; a rank killed and a link cut end the job"
