#!/usr/bin/env bash
# Hosts for a job over a network, on this machine: each host a network namespace of its own,
# linked to the others through a switch, with addresses in those namespaces only.
#
#   hosts.sh up PREFIX COUNT [DELAY_MS]   makes PREFIX-h1 .. PREFIX-hCOUNT, 10.231.0.1 ..;
#                                         with DELAY_MS, each link delays every frame that long
#                                         (through VDE's switch and wire filter)
#   hosts.sh down PREFIX                  ends every process in them and removes them
#   hosts.sh cut PREFIX HOST, mend PREFIX HOST   drops every frame on a host's link, or no more
#
# Host names are the namespaces' own (h1, h2, ...); launch.sh starts commands on them.
set -euo pipefail

command=$1 prefix=$2
switch="$prefix-switch"
state="/run/$prefix-hosts"

address() { echo "10.231.0.$1"; }

up_bridge() {
  ip netns add "$switch"
  ip -n "$switch" link add hub type bridge
  ip -n "$switch" link set hub up
  for ((i = 1; i <= $1; i++)); do
    ip netns add "$prefix-h$i"
    ip -n "$prefix-h$i" link set lo up
    ip link add "$prefix-$i" netns "$switch" type veth peer name eth0 netns "$prefix-h$i"
    ip -n "$switch" link set "$prefix-$i" master hub up
    ip -n "$prefix-h$i" addr add "$(address "$i")/24" dev eth0
    ip -n "$prefix-h$i" link set eth0 up
  done
}

# The wire filter joining host $1's switch to the hub, delaying each frame by $2 ms.
wire() {
  wirefilter --vde-plug "$state/h$1:$state/hub" --delay "$2" --daemon --pidfile "$state/wire$1.pid"
}

# A VDE switch in each host, with a tap as its link, joined to the hub switch by a wire
# filter that delays each frame.
up_delayed() {
  local count=$1 delay=$2
  echo "$delay" >"$state/delay"
  vde_switch --sock "$state/hub" --daemon --pidfile "$state/hub.pid"
  for ((i = 1; i <= count; i++)); do
    ip netns add "$prefix-h$i"
    ip -n "$prefix-h$i" link set lo up
    ip netns exec "$prefix-h$i" vde_switch --sock "$state/h$i" --tap eth0 --daemon \
      --pidfile "$state/h$i.pid"
    wire "$i" "$delay"
    ip -n "$prefix-h$i" addr add "$(address "$i")/24" dev eth0
    ip -n "$prefix-h$i" link set eth0 up
  done
}

case $command in
up)
  count=$3
  mkdir -p "$state"
  if [ $# -ge 4 ]; then
    up_delayed "$count" "$4"
  else
    up_bridge "$count"
  fi
  ;;
down)
  for ns in $(ip netns list | awk '{print $1}' | grep "^$prefix-h[0-9]*$" || true); do
    ip netns pids "$ns" | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns"
  done
  pkill -9 -f -- "--pidfile $state/" || true # the VDE switches and wire filters
  ! ip netns list | grep -q "^$switch\b" || ip netns del "$switch"
  rm -rf "$state"
  ;;
cut)
  # Frames to and from the host are dropped on the way, as by a pulled cable or a dead switch
  # port: the host's own end stays up, so nothing tells its sockets.
  host=${3#h}
  if [ -e "$state/wire$host.pid" ]; then
    kill "$(cat "$state/wire$host.pid")"
  else
    ip -n "$switch" link set "$prefix-$host" down
  fi
  ;;
mend)
  host=${3#h}
  if [ -e "$state/wire$host.pid" ]; then
    kill -0 "$(cat "$state/wire$host.pid")" 2>/dev/null || wire "$host" "$(cat "$state/delay")"
  else
    ip -n "$switch" link set "$prefix-$host" up
  fi
  ;;
*)
  echo "hosts.sh: unknown command $command" >&2
  exit 2
  ;;
esac
