#!/usr/bin/env bash
# Builds the test network (see README.md in this folder) inside the harness's private
# namespace, as the base plan or as the variant TARVIK_LAB_VARIANT names. Idempotent: a lab of
# the same variant that is already up is left as it is; a half-built one, or one of another
# variant, is torn down and built again. Prints nothing on success; exits non-zero with a
# reason otherwise.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lab-common.sh"
lab_guard

state=$(lab_state_dir)
variant=$(lab_variant)
if [ -f "$state/up" ] && [ "$(cat "$state/variant" 2>/dev/null)" = "$variant" ] &&
    ip link show "$LAB_CLIENT_IF" >/dev/null 2>&1; then
    complete=1
    for ns in $(lab_namespaces); do lab_ns_exists "$ns" || complete=0; done
    [ $complete -eq 1 ] && exit 0
fi
"$lab_dir/lab-down.sh"

mkdir -p "$state"
chmod 700 "$state"
echo "$variant" >"$state/variant"
trap 'status=$?; trap "" HUP INT TERM; if [ $status -ne 0 ]; then echo "lab: bring-up failed, tearing down (logs were in $state)" >&2; tail -n 20 "$state"/*.log >&2 2>/dev/null || true; "$lab_dir/lab-down.sh" || true; fi' EXIT
# Stopped by a signal halfway, it tears down what it built as a failed bring-up does.
lab_exit_on_signals

# nsenter, unlike ip netns exec, does not remount /sys: cheaper for short commands.
in_ns() { local ns=$1; shift; nsenter --net="/run/netns/$ns" "$@"; }

# Starts a long-running program inside a namespace, detached from our standard streams.
start_daemon() { # start_daemon <ns> <log name> <command...>
    local ns=$1 name=$2
    shift 2
    ip netns exec "$ns" setsid "$@" </dev/null >"$state/$name.log" 2>&1 &
    echo $! >"$state/$name.pid"
}

# Waits (bounded) until a namespace has a socket bound to the given UDP or TCP port.
wait_port() { # wait_port <ns> <udp|tcp> <port> <what>
    local ns=$1 proto=$2 port=$3 what=$4 i
    local flag=-uln
    [ "$proto" = tcp ] && flag=-tln
    for i in $(seq 1 200); do
        if in_ns "$ns" ss -H $flag "sport = :$port" | grep -q .; then return 0; fi
        sleep 0.05
    done
    echo "lab: $what did not start in $ns (see $state/$what.log)" >&2
    return 1
}

namespaces=$(lab_namespaces)
for ns in $namespaces; do
    ip netns add "$ns"
done
# Their numbers, for lab-down.sh: a lab test may have built the lab in a mount namespace of its
# own (for a resolver of its own), and once it is killed the names lead nowhere.
for ns in $namespaces; do stat -L -c %i "/run/netns/$ns"; done >"$state/netns"

# The links are made in a few batches: one ip process per namespace, not one per command.
# The switch first: one bridge, no spanning tree delay, multicast flooded to every port, and
# one veth per machine, its far end named and addressed as the machine sees it.
{
    echo "link set lo up"
    echo "link add br0 type bridge stp_state 0 forward_delay 0 mcast_snooping 0"
    echo "link set br0 up"
    echo "link add sw-me type veth peer name $LAB_CLIENT_IF address $LAB_CLIENT_MAC netns $$"
    echo "link add sw-gw type veth peer name lan0 address $LAB_GW_MAC netns $LAB_GW_NS"
    for h in $LAB_HOSTS; do
        echo "link add sw-$h type veth peer name eth0 address $(lab_host_var "$h" MAC) netns $(lab_host_var "$h" NS)"
    done
    for port in sw-me sw-gw $(printf 'sw-%s ' $LAB_HOSTS); do
        echo "link set $port master br0 up"
    done
} | ip -n "$LAB_SW_NS" -batch -

# The client: this very namespace. A ping to the network address is a broadcast here, as it
# is for a router that marks itself.
client_brd="brd $LAB_CLIENT_BRD"
[ "$LAB_CLIENT_BRD" = none ] && client_brd=
ip -batch - <<CMDS
addr add $LAB_CLIENT_IP/$LAB_PREFIX $client_brd dev $LAB_CLIENT_IF
link set $LAB_CLIENT_IF up
route add default via $LAB_GW_IP dev $LAB_CLIENT_IF
route add broadcast $LAB_NET dev $LAB_CLIENT_IF table local proto kernel scope link src $LAB_CLIENT_IP
CMDS

# The router, and its link to the internet (none in a lab without one).
{
    echo "link set lo up"
    echo "addr add $LAB_GW_IP/$LAB_PREFIX brd + dev lan0"
    echo "link set lan0 up"
    echo "route add broadcast $LAB_NET dev lan0 table local proto kernel scope link src $LAB_GW_IP"
    if [ "$LAB_INTERNET" = yes ]; then
        echo "link add wan0 type veth peer name eth0 netns $LAB_WAN_NS"
        echo "addr add $LAB_GW_WAN_IP/$LAB_WAN_PREFIX dev wan0"
        echo "link set wan0 up"
        echo "route add default via $LAB_WAN_IP"
    fi
} | ip -n "$LAB_GW_NS" -batch -
# A router that does not mark itself keeps the kernel's default and ignores the echo to the
# network address.
echo_ignore=0
[ "$LAB_GW_NET_ECHO" = yes ] || echo_ignore=1
# A router that forwards nothing drops a packet not meant for itself without a word: no
# time-exceeded for an expired one, no unreachable.
forward=1
[ "$LAB_GW_FORWARD" = yes ] || forward=0
in_ns "$LAB_GW_NS" sysctl -qw net.ipv4.ip_forward=$forward net.ipv4.icmp_echo_ignore_broadcasts=$echo_ignore

if [ "$LAB_INTERNET" = yes ]; then
    ip -n "$LAB_WAN_NS" -batch - <<CMDS
link set lo up
addr add $LAB_WAN_IP/$LAB_WAN_PREFIX dev eth0
link set eth0 up
route add $LAB_NET/$LAB_PREFIX via $LAB_GW_WAN_IP
route add unreachable default
CMDS
fi

# A full-tunnel VPN: the client's way to every address beyond the LAN leads into the tunnel, and
# its far end, off the LAN, is the first hop that sees an expired packet. The LAN's default
# route stays, as a VPN client that redirects with two half routes leaves it.
if [ "$LAB_TUNNEL" = full ]; then
    ip -batch - <<CMDS
link add $LAB_VPN_IF type veth peer name $LAB_VPN_IF netns $LAB_VPN_NS
addr add $LAB_VPN_CLIENT_IP/$LAB_VPN_PREFIX dev $LAB_VPN_IF
link set $LAB_VPN_IF up
route add 0.0.0.0/1 via $LAB_VPN_IP dev $LAB_VPN_IF
route add 128.0.0.0/1 via $LAB_VPN_IP dev $LAB_VPN_IF
CMDS
    {
        echo "link set lo up"
        echo "addr add $LAB_VPN_IP/$LAB_VPN_PREFIX dev $LAB_VPN_IF"
        echo "link set $LAB_VPN_IF up"
        if [ "$LAB_INTERNET" = yes ]; then
            echo "link add up0 type veth peer name vpn0 netns $LAB_WAN_NS"
            echo "addr add $LAB_VPN_UPLINK_IP/30 dev up0"
            echo "link set up0 up"
            echo "route add default via $LAB_WAN_VPN_IP"
        fi
    } | ip -n "$LAB_VPN_NS" -batch -
    in_ns "$LAB_VPN_NS" sysctl -qw net.ipv4.ip_forward=1
    if [ "$LAB_INTERNET" = yes ]; then
        ip -n "$LAB_WAN_NS" -batch - <<CMDS
addr add $LAB_WAN_VPN_IP/30 dev vpn0
link set vpn0 up
route add $LAB_VPN_NET/$LAB_VPN_PREFIX via $LAB_VPN_UPLINK_IP
CMDS
    fi
fi

for h in $LAB_HOSTS; do
    ip -n "$(lab_host_var "$h" NS)" -batch - <<CMDS
link set lo up
addr add $(lab_host_var "$h" IP)/$LAB_PREFIX brd + dev eth0
link set eth0 up
route add default via $LAB_GW_IP
CMDS
done

# The silent host: drops every echo request, still answers ARP.
in_ns "$H5_NS" nft -f - <<NFT
table inet tarvik_lab {
    chain input {
        type filter hook input priority 0; policy accept;
        icmp type echo-request drop
    }
}
NFT

# The slow host: its kernel stays quiet, a small responder answers late.
in_ns "$H6_NS" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
start_daemon "$H6_NS" slow-echo /usr/bin/python3 "$lab_dir/slow-echo.py" --address "$H6_IP" --delay-ms "$H6_DELAY_MS"

# Names: dnsmasq on the router, with forward and reverse records for every lab machine. A
# refusing server has no records and nowhere to forward to, so dnsmasq answers REFUSED.
mkdir -p "$state/dnsmasq"
mask=$(( (0xffffffff << (32 - LAB_PREFIX)) & 0xffffffff ))
netmask="$((mask >> 24)).$(((mask >> 16) & 255)).$(((mask >> 8) & 255)).$((mask & 255))"
records="addn-hosts=$state/dnsmasq/hosts"
[ "$LAB_DNS" = refuse ] && records="# no records: every look-up is refused"
{
    echo "$LAB_GW_IP router.$LAB_DOMAIN router"
    echo "$LAB_CLIENT_IP client.$LAB_DOMAIN client"
    for h in $LAB_HOSTS; do
        name=$(lab_host_var "$h" NAME)
        echo "$(lab_host_var "$h" IP) $name.$LAB_DOMAIN $name"
    done
    echo "$LAB_WAN_IP www.$LAB_DOMAIN www"
} >"$state/dnsmasq/hosts"
cat >"$state/dnsmasq/dnsmasq.conf" <<CONF
keep-in-foreground
no-resolv
no-hosts
no-poll
bind-interfaces
listen-address=$LAB_GW_IP
except-interface=lo
$records
domain=$LAB_DOMAIN
local=/$LAB_DOMAIN/
expand-hosts
pid-file=
user=root
dhcp-range=$LAB_DHCP_FIRST,$LAB_DHCP_LAST,$netmask,1h
dhcp-leasefile=$state/dnsmasq/leases
dhcp-option=option:router,$LAB_GW_IP
dhcp-option=option:dns-server,$LAB_GW_IP
# Unicast DNS-SD: the lab domain is a browse domain with one web service in it (dnsmasq
# gives names in lower case).
ptr-record=b._dns-sd._udp.$LAB_DOMAIN,$LAB_DOMAIN
ptr-record=_services._dns-sd._udp.$LAB_DOMAIN,_http._tcp.$LAB_DOMAIN
ptr-record=_http._tcp.$LAB_DOMAIN,"lab intranet._http._tcp.$LAB_DOMAIN"
srv-host="lab intranet._http._tcp.$LAB_DOMAIN",www.$LAB_DOMAIN,$LAB_WAN_HTTP_PORT
txt-record="lab intranet._http._tcp.$LAB_DOMAIN","path=/","lab=unicast"
CONF
start_daemon "$LAB_GW_NS" dnsmasq dnsmasq --conf-file="$state/dnsmasq/dnsmasq.conf"
# A name server that is down: every DNS packet to the router is dropped.
if [ "$LAB_DNS" = drop ]; then
    in_ns "$LAB_GW_NS" nft -f - <<NFT
table inet tarvik_lab_dns {
    chain input {
        type filter hook input priority 0; policy accept;
        meta l4proto { tcp, udp } th dport 53 drop
    }
}
NFT
fi

# The internet's web server: a folder that peers may add pages to.
mkdir -p "$state/www"
printf '<html><body>TarvikX lab internet</body></html>\n' >"$state/www/index.html"
if [ "$LAB_INTERNET" = yes ]; then
    start_daemon "$LAB_WAN_NS" http /usr/bin/python3 -m http.server --bind "$LAB_WAN_IP" \
        --directory "$state/www" "$LAB_WAN_HTTP_PORT"
fi

# The NetBIOS host.
nb="$state/nmbd"
# Every folder nmbd writes to is its own: the machine's (under /run/samba, /var/lib/samba) exist
# only where Samba once ran.
mkdir -p "$nb"/{lock,state,cache,private,pid,ncalrpc,nmbd}
cat >"$nb/smb.conf" <<CONF
[global]
    workgroup = $H1_WORKGROUP
    netbios name = $H1_NETBIOS_NAME
    server string = TarvikX lab
    interfaces = $H1_IP/$LAB_PREFIX
    bind interfaces only = yes
    lock directory = $nb/lock
    state directory = $nb/state
    cache directory = $nb/cache
    private dir = $nb/private
    pid directory = $nb/pid
    ncalrpc dir = $nb/ncalrpc
    nmbd:socket dir = $nb/nmbd
    log file = $nb/log.%m
    wins support = no
    dns proxy = no
    local master = no
    domain master = no
    preferred master = no
CONF
start_daemon "$H1_NS" nmbd nmbd -F --no-process-group -s "$nb/smb.conf"

wait_port "$LAB_GW_NS" udp 53 dnsmasq
[ "$LAB_INTERNET" = yes ] && wait_port "$LAB_WAN_NS" tcp "$LAB_WAN_HTTP_PORT" http
wait_port "$H1_NS" udp 137 nmbd

# Peers that other parts of the test suite add (see README.md).
export TARVIK_LAB_STATE=$state TARVIK_LAB_DIR=$lab_dir TARVIK_LAB_WWW=$state/www
export TARVIK_LAB_SOURCE_DIR=$(cd "$lab_dir/../.." && pwd)
set -a
lab_load_plan
set +a
for peer in "$lab_dir"/peers.d/*.sh; do
    [ -x "$peer" ] || continue
    mkdir -p "$state/peers/$(basename "$peer" .sh)"
    TARVIK_LAB_PEER_DIR="$state/peers/$(basename "$peer" .sh)" "$peer" up ||
        { echo "lab: peer $(basename "$peer") failed to come up" >&2; exit 1; }
done

root=$(lab_harness_root)
# This lab's own mark, so its watcher leaves alone a lab built later in the same state folder.
instance="$$.$(date +%s%N)"
echo "$instance" >"$state/instance"
setsid "$lab_dir/lab-watch.sh" "$root" "$state" "$instance" </dev/null >/dev/null 2>&1 &
touch "$state/up"
