#!/usr/bin/env bash
# The emulated base station on the router: Debian's snmpd on UDP 161 of the router's LAN
# address, its own interfaces group left out, and fixtures/basestation_agent.py serving the
# interfaces group and the station's subtree through pass_persist. Community: GW_SNMP_COMMUNITY.
#
# Besides up/down (lab-up.sh, lab-down.sh), tests use, with the lab's environment or by path:
#   station-snmpd.sh pause | resume      stop and continue the agent (SIGSTOP, SIGCONT)
#   station-snmpd.sh restart [community] a new agent: uptime and counters start again
# and write switches to $TARVIK_LAB_PEER_DIR/station.json (see the agent's header).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${LAB_GW_NS:-}" ]; then
    . "$here/plan.env"
fi
dir=${TARVIK_LAB_PEER_DIR:?}

start() {
    local community=${1:-$GW_SNMP_COMMUNITY} address
    # The router's address as the lab (or its variant) was built; a restart reuses it.
    [ -s "$dir/address" ] || echo "$LAB_GW_IP" >"$dir/address"
    address=$(cat "$dir/address")
    cat >"$dir/snmpd.conf" <<CONF
agentaddress udp:$address:161
rocommunity $community default
dontLogTCPWrappersConnects yes
pass_persist .1.3.6.1.2.1.2 /usr/bin/python3 $here/fixtures/basestation_agent.py $dir
pass_persist .1.3.6.1.4.1.63.501.3 /usr/bin/python3 $here/fixtures/basestation_agent.py $dir
CONF
    date +%s.%N >"$dir/epoch"
    : >"$dir/snmpd.log"
    mkdir -p "$dir/persist"
    ip netns exec "$LAB_GW_NS" env SNMP_PERSISTENT_DIR="$dir/persist" setsid /usr/sbin/snmpd \
        -f -Lo -C -c "$dir/snmpd.conf" -I -ifTable,ifXTable,interfaces,ifTable_ctl \
        -p "$dir/snmpd.pid" </dev/null >>"$dir/snmpd.log" 2>&1 &
    for _ in $(seq 100); do
        if grep -q 'NET-SNMP version' "$dir/snmpd.log" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "the base station's snmpd did not come up:" >&2
    cat "$dir/snmpd.log" >&2
    return 1
}

stop() {
    local pid
    pid=$(cat "$dir/snmpd.pid" 2>/dev/null) || return 0
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$dir/snmpd.pid"
}

case "${1:-}" in
up) start ;;
pause) kill -STOP "$(cat "$dir/snmpd.pid")" ;;
resume) kill -CONT "$(cat "$dir/snmpd.pid")" ;;
restart)
    stop
    start "${2:-}"
    ;;
*) ;;
esac
