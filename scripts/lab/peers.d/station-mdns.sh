#!/usr/bin/env bash
# The emulated base stations' DNS-SD half, python3-zeroconf (fixtures/mdns_publish.py):
#   - on the router, the services that fixtures/mdns/services.txt lists under "lab_gw", with
#     the router's LAN address (where station-snmpd.sh answers SNMP); host name LAB_GW_NAME;
#   - on every host of the role "station" (h8, in the variant second-station), the services
#     that fixtures/mdns/stations.txt lists under its key, with <HOST>_SELF_ASSIGNED_IP before
#     its address, and those under "<key>-v6" for the host name <HOST>_NAME6 with its IPv6
#     link-local address alone.
#
# Besides up/down, tests use, with TARVIK_LAB_PEER_DIR set to this peer's folder:
#   station-mdns.sh txt [host key]   switches "Test Express B" (h8 by default) between its two
#                                    TXT records; prints the publisher's count of switches
#                                    once the new record is out
#   station-mdns.sh withdraw KEY     ends the publisher of one host key of stations.txt (h8,
#                                    h8-v6): its services leave with goodbye packets; returns
#                                    once it has ended
#   station-mdns.sh announce KEY     publishes that host key's services again, as `up` did
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TARVIK_LAB_DIR=${TARVIK_LAB_DIR:-$here}
. "$TARVIK_LAB_DIR/fixtures/mdns/services.sh"
dir=${TARVIK_LAB_PEER_DIR:?}
# A test runs the verbs below `up` without the peers' environment: the plan names the hosts.
# shellcheck source=../plan.env
[ -n "${LAB_GW_NS:-}" ] || . "$TARVIK_LAB_DIR/plan.env"

host_var() { # host_var h8 IP -> value of H8_IP
    local key=${1^^}_$2
    echo "${!key}"
}

# publish <name> <ns> <send address> <host name> <announced addresses> <services file> <key>
#         [--update ...]
publish() {
    local name=$1 ns=$2 address=$3 host=$4 announce=$5 list=$6 key=$7
    shift 7
    local args=() line
    while IFS= read -r line; do
        args+=(--service "$line")
    done < <(TARVIK_MDNS_SERVICES=$list mdns_services_of "$key")
    [ ${#args[@]} -gt 0 ] || return 0
    ip netns exec "$ns" setsid /usr/bin/python3 "$TARVIK_LAB_DIR/fixtures/mdns_publish.py" \
        --address "$address" --host "$host" --announce "$announce" --pid-file "$dir/$name.pid" \
        "${args[@]}" "$@" </dev/null >"$dir/$name.log" 2>&1 &
    for _ in $(seq 100); do
        grep -q '^ready' "$dir/$name.log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the station's python3-zeroconf ($name) did not come up:" >&2
    cat "$dir/$name.log" >&2
    return 1
}

# announce <host key>: the services stations.txt lists under h8 or h8-v6
announce() {
    local key=$1 h=${1%-v6} stations=$TARVIK_LAB_DIR/fixtures/mdns/stations.txt ns ip v6
    ns=$(host_var "$h" NS)
    ip=$(host_var "$h" IP)
    if [ "$key" = "$h" ]; then
        publish "$h" "$ns" "$ip" "$(host_var "$h" NAME)" \
            "$(host_var "$h" SELF_ASSIGNED_IP),$ip" "$stations" "$h" \
            --update "Test Express B|syAP=107;waMA=00-03-93-00-00-28;raCh=6;syFl=0;raNm=Tarvik Express"
        return
    fi
    # The kernel gives the link its link-local address as it comes up (from the MAC).
    v6=$(ip -n "$ns" -6 -o addr show dev eth0 scope link | awk '{ sub("/.*", "", $4); print $4; exit }')
    [ -n "$v6" ] || { echo "no IPv6 link-local address on $ns" >&2; return 1; }
    publish "$key" "$ns" "$ip" "$(host_var "$h" NAME6)" "$v6" "$stations" "$key"
}

up() {
    local h
    publish zeroconf "$LAB_GW_NS" "$LAB_GW_IP" "$LAB_GW_NAME" "$LAB_GW_IP" "" lab_gw
    for h in $LAB_HOSTS; do
        [ "$(host_var "$h" ROLE)" = station ] || continue
        announce "$h"
        announce "$h-v6"
    done
}

# withdraw <host key>: the publisher says goodbye for its services and ends.
withdraw() {
    local key=${1:?host key} pid
    pid=$(cat "$dir/$key.pid")
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    echo "the station's publisher ($key) did not end" >&2
    return 1
}

txt() {
    local h=${1:-h8} pid before
    pid=$(cat "$dir/$h.pid")
    before=$(grep -c '^txt ' "$dir/$h.log" || true)
    kill -USR1 "$pid"
    for _ in $(seq 100); do
        if [ "$(grep -c '^txt ' "$dir/$h.log" || true)" -gt "$before" ]; then
            grep '^txt ' "$dir/$h.log" | tail -n 1 | cut -d' ' -f2
            return 0
        fi
        sleep 0.05
    done
    echo "the station's publisher did not switch its TXT record" >&2
    return 1
}

case "${1:-}" in
up) up ;;
txt) txt "${2:-}" ;;
withdraw) withdraw "${2:-}" ;;
announce) announce "${2:?host key}" ;;
*) ;;
esac
