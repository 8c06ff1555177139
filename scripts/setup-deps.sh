#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the program need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    qt6-l10n-tools libgl-dev libqt6opengl6-dev libxkbcommon-dev libvulkan-dev
    libsqlite3-dev libssh2-1-dev libnl-3-dev libnl-route-3-dev libnl-genl-3-dev
    qtkeychain-qt6-dev libplist-dev libplist++-dev libmstch-dev libbenchmark-dev
    # tables and icons
    ieee-data netbase papirus-icon-theme
    # the program's run-time helpers
    iproute2 iputils-ping ethtool procps
    # the test lab and its peers
    nftables dnsmasq-base samba samba-common-bin nmap arp-scan snmpd snmp
    openssh-server openssh-client avahi-daemon avahi-utils python3 python3-zeroconf
    python3-dnslib python3-asyncssh wakeonlan openssl libc-bin
    # headless windows and the Secret Service for tests
    xvfb xauth dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Daemons from these packages must not start on the machine's own network: the lab starts
# its own copies inside private namespaces.
policy_added=0
if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    policy_added=1
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
[ $policy_added -eq 1 ] && $SUDO rm -f /usr/sbin/policy-rc.d
exit 0
