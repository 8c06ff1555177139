#!/usr/bin/env bash
# The remote-login host (h7): an sshd that admits one user ($H7_SSH_USER) by
# keyboard-interactive login through PAM, with stand-ins for the programs remote commands
# call, and the router's port forwards from its WAN address to this host.
#
# The user exists only inside sshd's own mount namespace: copies of passwd, shadow and group
# with that user, and a PAM service of pam_unix alone, are mounted over /etc's there. This
# peer's bin/ over /usr/local/bin (first on the session's PATH) holds `osascript` and `say`,
# which append their arguments to home/calls.log (tab separated, one call a line). The lab's
# state folder is closed to other users, so the user's home is reached through /srv, where
# home/ is mounted. The machine's own files stay untouched.
set -euo pipefail
dir=$TARVIK_LAB_PEER_DIR

[ "${1:-}" = up ] || exit 0

uid=4242
home=/srv
mkdir -p "$dir/home" "$dir/etc" "$dir/bin"
: >"$dir/home/calls.log"
chown -R "$uid:$uid" "$dir/home"

{ cat /etc/passwd; echo "$H7_SSH_USER:x:$uid:$uid:Lab Mac user:$home:/bin/sh"; } >"$dir/etc/passwd"
{ cat /etc/group; echo "$H7_SSH_USER:x:$uid:"; } >"$dir/etc/group"
hash=$(printf '%s' "$H7_SSH_PASSWORD" | openssl passwd -6 -stdin)
{ cat /etc/shadow; echo "$H7_SSH_USER:$hash:19000:0:99999:7:::"; } >"$dir/etc/shadow"
chmod 640 "$dir/etc/shadow"
cat >"$dir/etc/pam-sshd" <<'PAM'
auth required pam_unix.so
account required pam_unix.so
session required pam_unix.so
password required pam_unix.so
PAM

for tool in osascript say; do
    cat >"$dir/bin/$tool" <<SH
#!/bin/sh
line=\$(basename "\$0")
for a in "\$@"; do line="\$line	\$a"; done
printf '%s\n' "\$line" >>$home/calls.log
SH
    chmod 755 "$dir/bin/$tool"
done

ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
cat >"$dir/sshd_config" <<CONF
Port 22
ListenAddress $H7_IP
HostKey $dir/host_key
PidFile $dir/sshd.pid
UsePAM yes
KbdInteractiveAuthentication yes
PasswordAuthentication no
PubkeyAuthentication no
PermitRootLogin no
AllowUsers $H7_SSH_USER
AuthorizedKeysFile none
StrictModes no
PrintMotd no
PrintLastLog no
CONF

ip netns exec "$H7_NS" setsid unshare --mount --propagation private sh -c '
    d=$1
    mount -t tmpfs -o mode=755 tarvik-sshd /run && mkdir -m 755 /run/sshd &&
    mount --bind "$d/etc/passwd" /etc/passwd &&
    mount --bind "$d/etc/group" /etc/group &&
    mount --bind "$d/etc/shadow" /etc/shadow &&
    mount --bind "$d/etc/pam-sshd" /etc/pam.d/sshd &&
    mount --bind "$d/bin" /usr/local/bin &&
    mount --bind "$d/home" /srv &&
    exec /usr/sbin/sshd -D -e -f "$d/sshd_config"' _ "$dir" </dev/null >"$dir/sshd.log" 2>&1 &

# The internet route: the router's WAN address forwards to h7. Masquerading on the way in
# keeps the answers on the router's path (h7 would otherwise answer a LAN client directly).
ip netns exec "$LAB_GW_NS" nft -f - <<NFT
table ip tx_forward_h7 {
    chain prerouting {
        type nat hook prerouting priority dstnat; policy accept;
        ip daddr $LAB_GW_WAN_IP tcp dport $H7_WAN_SSH_PORT dnat to $H7_IP:22
        ip daddr $LAB_GW_WAN_IP udp dport $H7_WAN_WOL_PORT dnat to $H7_IP:9
    }
    chain postrouting {
        type nat hook postrouting priority srcnat; policy accept;
        ip daddr $H7_IP ct status dnat masquerade
    }
}
NFT

for _ in $(seq 100); do
    if ip netns exec "$H7_NS" ss -Hltn "sport = :22" | grep -q LISTEN; then
        exit 0
    fi
    sleep 0.1
done
echo "the remote-login host did not come up:" >&2
cat "$dir/sshd.log" >&2
exit 1
