#!/usr/bin/env bash
# Tears the test network down: peers first, then every process in the lab's namespaces, the
# namespaces, the client's interface and the state folder. Safe to run when nothing is up.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lab-common.sh"
lab_guard

state=$(lab_state_dir)
# The lab that is up may be another variant than the one asked for now: its own plan counts.
if [ -f "$state/variant" ]; then
    TARVIK_LAB_VARIANT=$(cat "$state/variant")
    lab_load_plan
fi

if [ -d "$state" ]; then
    export TARVIK_LAB_STATE=$state TARVIK_LAB_DIR=$lab_dir TARVIK_LAB_WWW=$state/www
    export TARVIK_LAB_SOURCE_DIR=$(cd "$lab_dir/../.." && pwd)
    set -a
    lab_load_plan
    set +a
    for peer in $(ls -r "$lab_dir"/peers.d/*.sh 2>/dev/null); do
        [ -x "$peer" ] || continue
        TARVIK_LAB_PEER_DIR="$state/peers/$(basename "$peer" .sh)" "$peer" down ||
            echo "lab: peer $(basename "$peer") failed to go down" >&2
    done
fi

# Every process inside a lab namespace was started by the lab (or by a test in it).
pids=()
for ns in $(lab_namespaces); do
    lab_ns_exists "$ns" || continue
    pids+=($(ip netns pids "$ns" 2>/dev/null || true))
done
[ ! -f "$state/netns" ] || pids+=($(lab_netns_processes $(cat "$state/netns")))
lab_end_processes "${pids[@]}"

ip link del "$LAB_CLIENT_IF" 2>/dev/null || true
for ns in $(lab_namespaces); do
    lab_ns_exists "$ns" && ip netns del "$ns"
done
rm -rf "$state"
