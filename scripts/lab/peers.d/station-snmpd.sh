#!/usr/bin/env bash
# The emulated base stations' SNMP half: Debian's snmpd with its own interfaces group left out,
# and fixtures/basestation_agent.py serving the interfaces group and the station's subtree
# through pass_persist. Community: GW_SNMP_COMMUNITY.
#   - on the router, UDP 161 of its LAN address: model 114, in $TARVIK_LAB_PEER_DIR;
#   - on every host of the role "station" (h8, in the variant second-station), UDP 161 of its
#     address and of its IPv6 link-local address: model 115, in $TARVIK_LAB_PEER_DIR/<host>.
#
# Besides up/down (lab-up.sh, lab-down.sh), tests use, with the lab's environment or by path,
# and TARVIK_LAB_PEER_DIR set to the station's folder (the peer's folder or its <host> folder):
#   station-snmpd.sh pause | resume      stop and continue the agent (SIGSTOP, SIGCONT)
#   station-snmpd.sh restart [community] a new agent: uptime and counters start again
# and write switches to station.json in that folder (see the agent's header).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${LAB_GW_NS:-}" ]; then
    . "$here/plan.env"
fi
dir=${TARVIK_LAB_PEER_DIR:?}

# The station's namespace, listening addresses and model, as written when it first came up
# (the lab's variant decides them; a restart reuses them).
start() {
    local community=${1:-$GW_SNMP_COMMUNITY}
    local ns listen model
    ns=$(cat "$dir/ns")
    listen=$(cat "$dir/listen")
    model=$(cat "$dir/model")
    cat >"$dir/snmpd.conf" <<CONF
agentaddress $listen
rocommunity $community default
rocommunity6 $community default
dontLogTCPWrappersConnects yes
pass_persist .1.3.6.1.2.1.2 /usr/bin/python3 $here/fixtures/basestation_agent.py $dir $model
pass_persist .1.3.6.1.4.1.63.501.3 /usr/bin/python3 $here/fixtures/basestation_agent.py $dir $model
CONF
    date +%s.%N >"$dir/epoch"
    : >"$dir/snmpd.log"
    mkdir -p "$dir/persist"
    ip netns exec "$ns" env SNMP_PERSISTENT_DIR="$dir/persist" setsid /usr/sbin/snmpd \
        -f -Lo -C -c "$dir/snmpd.conf" -I -ifTable,ifXTable,interfaces,ifTable_ctl \
        -p "$dir/snmpd.pid" </dev/null >>"$dir/snmpd.log" 2>&1 &
    for _ in $(seq 100); do
        if grep -q 'NET-SNMP version' "$dir/snmpd.log" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "the base station's snmpd did not come up in $ns:" >&2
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

up() {
    local top=$dir h ns
    echo "$LAB_GW_NS" >"$dir/ns"
    echo "udp:$LAB_GW_IP:161" >"$dir/listen"
    echo 114 >"$dir/model"
    start
    for h in $LAB_HOSTS; do
        [ "$(lab_host_var "$h" ROLE)" = station ] || continue
        dir=$top/$h
        mkdir -p "$dir"
        ns=$(lab_host_var "$h" NS)
        echo "$ns" >"$dir/ns"
        # udp6 without an address: every IPv6 address of the host, its link-local one too.
        echo "udp:$(lab_host_var "$h" IP):161,udp6:161" >"$dir/listen"
        echo 115 >"$dir/model"
        start
    done
    dir=$top
}

lab_host_var() { # lab_host_var h8 IP -> value of H8_IP
    local key=${1^^}_$2
    echo "${!key}"
}

case "${1:-}" in
up) up ;;
pause) kill -STOP "$(cat "$dir/snmpd.pid")" ;;
resume) kill -CONT "$(cat "$dir/snmpd.pid")" ;;
restart)
    stop
    start "${2:-}"
    ;;
*) ;;
esac
