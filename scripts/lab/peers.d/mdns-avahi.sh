#!/usr/bin/env bash
# avahi-daemon on the avahi host (h2): its own configuration, a private system bus, static
# service files from fixtures/mdns/services.txt. It answers reverse (in-addr.arpa) queries for
# its name. avahi-publish and avahi-browse reach it with
# DBUS_SYSTEM_BUS_ADDRESS=unix:path=$TARVIK_LAB_PEER_DIR/system_bus_socket inside tx-h2.
set -euo pipefail
. "$TARVIK_LAB_DIR/fixtures/mdns/services.sh"
dir=$TARVIK_LAB_PEER_DIR

if [ "${1:-}" = down ]; then
    # The bus forked away from the daemon's process group: stopped by its pid.
    if [ -s "$dir/dbus.pid" ]; then
        kill "$(cat "$dir/dbus.pid")" 2>/dev/null || true
        rm -f "$dir/dbus.pid"
    fi
    exit 0
fi
[ "${1:-}" = up ] || exit 0

"$TARVIK_LAB_DIR/fixtures/private-bus-conf.sh" "$dir/system_bus_socket" >"$dir/dbus.conf"

xml() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }

mkdir -p "$dir/services"
cat >"$dir/avahi-daemon.conf" <<CONF
[server]
host-name=$H2_NAME
domain-name=local
use-ipv4=yes
use-ipv6=yes
allow-interfaces=eth0
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000

[wide-area]
enable-wide-area=no

[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
publish-domain=no
CONF

n=0
while IFS='|' read -r type name port txt; do
    n=$((n + 1))
    {
        echo '<?xml version="1.0" standalone="no"?>'
        echo '<!DOCTYPE service-group SYSTEM "avahi-service.dtd">'
        echo '<service-group>'
        echo "  <name>$(printf '%s' "$name" | xml)</name>"
        echo '  <service>'
        echo "    <type>$type</type>"
        echo "    <port>$port</port>"
        IFS=';' read -ra entries <<<"$txt"
        for entry in "${entries[@]}"; do
            [ -n "$entry" ] && echo "    <txt-record>$(printf '%s' "$entry" | xml)</txt-record>"
        done
        echo '  </service>'
        echo '</service-group>'
    } >"$dir/services/service-$n.service"
done < <(mdns_services_of h2)

# Its own /run folders, system bus and services folder, in a mount namespace of its own. The
# folders exist only where avahi-daemon and a bus once ran, so they are made first.
ip netns exec "$H2_NS" setsid unshare --mount --propagation private sh -c '
    mkdir -p /run/avahi-daemon /run/dbus &&
    mount -t tmpfs tmpfs /run/avahi-daemon &&
    mount -t tmpfs tmpfs /run/dbus &&
    mount --bind "$1/services" /etc/avahi/services &&
    dbus-daemon --config-file="$1/dbus.conf" --fork --print-pid=3 3>"$1/dbus.pid" &&
    ln -s "$1/system_bus_socket" /run/dbus/system_bus_socket &&
    exec avahi-daemon --no-drop-root --no-chroot -f "$1/avahi-daemon.conf"' _ "$dir" \
    </dev/null >"$dir/avahi.log" 2>&1 &

# Up once every service group is established (bounded: about 10 s).
for _ in $(seq 100); do
    if [ "$(grep -c 'successfully established' "$dir/avahi.log" 2>/dev/null || true)" -ge "$n" ] &&
        grep -q 'Server startup complete' "$dir/avahi.log"; then
        exit 0
    fi
    sleep 0.1
done
echo "avahi-daemon did not come up:" >&2
cat "$dir/avahi.log" >&2
exit 1
