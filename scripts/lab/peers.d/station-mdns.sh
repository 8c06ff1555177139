#!/usr/bin/env bash
# The emulated base station's DNS-SD half: python3-zeroconf on the router, announcing the
# services that fixtures/mdns/services.txt lists under "lab_gw" with the router's LAN address
# (where station-snmpd.sh answers SNMP). Host name: LAB_GW_NAME.
set -euo pipefail
. "$TARVIK_LAB_DIR/fixtures/mdns/services.sh"
dir=$TARVIK_LAB_PEER_DIR

[ "${1:-}" = up ] || exit 0

args=()
while IFS= read -r line; do
    args+=(--service "$line")
done < <(mdns_services_of lab_gw)
[ ${#args[@]} -gt 0 ] || exit 0

ip netns exec "$LAB_GW_NS" setsid /usr/bin/python3 "$TARVIK_LAB_DIR/fixtures/mdns_publish.py" \
    --address "$LAB_GW_IP" --host "$LAB_GW_NAME" "${args[@]}" </dev/null \
    >"$dir/zeroconf.log" 2>&1 &

for _ in $(seq 100); do
    grep -q '^ready' "$dir/zeroconf.log" 2>/dev/null && exit 0
    sleep 0.1
done
echo "the station's python3-zeroconf did not come up:" >&2
cat "$dir/zeroconf.log" >&2
exit 1
