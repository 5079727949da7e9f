#!/usr/bin/env bash
# Open MPI's remote shell for the hosts of hosts.sh: "launch.sh HOST COMMAND..." runs COMMAND
# in HOST's namespace, under HOST as its host name, as ssh would run it there. Open MPI keys
# its session folders by host name, so that each host needs its own. The namespaces' prefix
# is in NETWORK_HOSTS_PREFIX.
set -euo pipefail
while [[ $# -gt 0 && $1 == -* ]]; do shift; done # ssh's options, which mean nothing here
host=$1
shift
# shellcheck disable=SC2016 # the inner shell expands them
exec ip netns exec "$NETWORK_HOSTS_PREFIX-$host" unshare --uts \
  sh -c 'hostname "$0" && exec sh -c "$*"' "$host" "$@"
