#!/usr/bin/env bash
# python3-zeroconf services on the zeroconf host (h3), from fixtures/mdns/services.txt.
set -euo pipefail
. "$TARVIK_LAB_DIR/fixtures/mdns/services.sh"
dir=$TARVIK_LAB_PEER_DIR

[ "${1:-}" = up ] || exit 0

args=()
while IFS= read -r line; do
    args+=(--service "$line")
done < <(mdns_services_of h3)

ip netns exec "$H3_NS" setsid /usr/bin/python3 "$TARVIK_LAB_DIR/fixtures/mdns_publish.py" \
    --address "$H3_IP" --host "$H3_NAME" "${args[@]}" </dev/null >"$dir/zeroconf.log" 2>&1 &

for _ in $(seq 100); do
    grep -q '^ready' "$dir/zeroconf.log" 2>/dev/null && exit 0
    sleep 0.1
done
echo "python3-zeroconf did not come up:" >&2
cat "$dir/zeroconf.log" >&2
exit 1
