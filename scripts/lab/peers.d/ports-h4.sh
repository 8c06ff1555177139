#!/usr/bin/env bash
# The port-scan host (h4), ports as plan.env lists them: sshd on 22 (it speaks first), a
# greeting service on 21, quiet listeners on the other open ports, nothing on the closed ones
# (the kernel answers with a reset), and an nftables rule that drops every packet to the
# dropped ones (no answer at all).
set -euo pipefail
dir=$TARVIK_LAB_PEER_DIR

[ "${1:-}" = up ] || exit 0

ip netns exec "$H4_NS" nft -f - <<NFT
table inet tx_ports {
    chain input {
        type filter hook input priority 0; policy accept;
        tcp dport { ${H4_DROPPED_PORTS// /, } } drop
    }
}
NFT

ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
cat >"$dir/sshd_config" <<CONF
Port 22
ListenAddress $H4_IP
HostKey $dir/host_key
PidFile $dir/sshd.pid
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication no
AuthorizedKeysFile none
StrictModes no
CONF
# sshd insists on its privilege-separation folder under /run; a private /run of its own keeps
# the machine's /run untouched.
ip netns exec "$H4_NS" setsid unshare --mount --propagation private sh -c '
    mount -t tmpfs -o mode=755 tarvik-sshd /run && mkdir -m 755 /run/sshd &&
    exec /usr/sbin/sshd -D -e -f "$1"' _ "$dir/sshd_config" </dev/null >"$dir/sshd.log" 2>&1 &

ip netns exec "$H4_NS" setsid /usr/bin/python3 "$TARVIK_LAB_DIR/fixtures/tcp_listen.py" \
    --address "$H4_IP" --greet 21 $(for p in $H4_OPEN_PORTS; do
        case $p in 21 | 22) ;; *) printf -- '--quiet %s ' "$p" ;; esac
    done) \
    </dev/null >"$dir/listen.log" 2>&1 &

for _ in $(seq 100); do
    if grep -q '^ready' "$dir/listen.log" 2>/dev/null \
        && ip netns exec "$H4_NS" ss -Hltn "sport = :22" | grep -q LISTEN; then
        exit 0
    fi
    sleep 0.1
done
echo "the port-scan host did not come up:" >&2
cat "$dir/sshd.log" "$dir/listen.log" >&2
exit 1
