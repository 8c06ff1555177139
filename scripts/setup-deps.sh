#!/usr/bin/env bash
# Installs the Debian 12 packages TarvikX needs.
#
#   scripts/setup-deps.sh          what the program needs to build and run
#   scripts/setup-deps.sh --test   that, and the test suite's tools and lab peers
#
# Idempotent: quiet and quick when everything is already there. Daemons that an install brings
# in never start on the machine's own network, now or at the next boot: the lab starts its own
# copies inside private namespaces.
set -euo pipefail

program=(
    # build
    build-essential cmake ninja-build ccache pkg-config lld
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    qt6-l10n-tools libgl-dev libqt6opengl6-dev libxkbcommon-dev libvulkan-dev
    libsqlite3-dev libssh2-1-dev libnl-3-dev libnl-route-3-dev libnl-genl-3-dev libc-ares-dev
    libsecret-1-dev libplist-dev libplist++-dev libmstch-dev
    # tables and icons
    ieee-data netbase papirus-icon-theme
    # the program's run-time helpers; python3 also generates tables at build time; links
    # (a host's address, a port's service) open through xdg-open, which the link tests run
    python3 iproute2 iputils-ping ethtool procps xdg-utils
)

tests=(
    # benchmarks; clang builds the sanitized test build and the fuzz build
    libbenchmark-dev clang libclang-rt-14-dev
    # the test lab and its peers
    nftables dnsmasq-base samba samba-common-bin nmap arp-scan snmpd snmp libsnmp-base snmptrapd
    openssh-server openssh-client avahi-daemon avahi-utils python3-zeroconf
    python3-dnslib python3-asyncssh wakeonlan openssl libc-bin
    # reading exported PDF files back
    poppler-utils
    # headless windows and the Secret Service for tests
    xvfb xauth dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools
    # a stand-in for the desktop's unlock prompter (keychain tests)
    python3-gi gir1.2-glib-2.0 python3-cryptography
    xdotool scrot  # hand trials: drive a program under Xvfb, capture its screen
)

packages=("${program[@]}")
case "${1:-}" in
    --test) packages+=("${tests[@]}") ;;
    "") ;;
    *)
        echo "usage: $0 [--test]" >&2
        exit 2
        ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
installed_packages() {
    dpkg-query -W -f='${Package} ${Status}\n' | awk '$NF == "installed" {print $1}' | sort
}
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# Blocked from starting during the install is not enough: a daemon enabled at boot would still
# come up on the machine's own network after the next restart. The units of the packages an
# install brought in (dependencies included), and no others, are disabled after it. What was
# installed before is kept here from before the install until those units are disabled, so an
# install that was stopped in between (Ctrl+C, a CI time-out) has them disabled by the next
# run, which may find nothing missing.
before_install=${TARVIK_SETUP_STATE:-/var/lib/tarvikx}/installed-before-setup
disable_new_units() {
    local units=() p unit state
    for p in $(comm -13 "$before_install" <(installed_packages)); do
        while IFS= read -r unit; do
            units+=("$(basename "$unit")")
        done < <(dpkg -L "$p" 2>/dev/null | grep -E '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket)$' || true)
    done
    if [ ${#units[@]} -gt 0 ] && command -v systemctl >/dev/null; then
        for unit in "${units[@]}"; do
            # Templates (name@.service) and static units have nothing to disable.
            case "$unit" in *@.*) continue ;; esac
            state=$(systemctl is-enabled "$unit" 2>/dev/null || true)
            case "$state" in
                enabled | enabled-runtime) $SUDO systemctl disable --quiet "$unit" 2>/dev/null || true ;;
            esac
            case "$(systemctl is-enabled "$unit" 2>/dev/null || true)" in
                enabled | enabled-runtime)
                    # A unit that will not disable (an alias, a generator) is masked instead.
                    $SUDO systemctl mask --quiet "$unit" 2>/dev/null || true
                    ;;
            esac
        done
    fi
    $SUDO rm -f "$before_install"
}
if [ -f "$before_install" ]; then
    echo "Disabling the services of the packages an unfinished install brought in"
    disable_new_units
fi

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# policy-rc.d keeps every daemon the install brings in from starting. It is ours only when we
# made it, and it goes on every exit, a failed install included.
policy=/usr/sbin/policy-rc.d
policy_added=0
cleanup() {
    if [ $policy_added -eq 1 ]; then
        $SUDO rm -f "$policy"
    fi
}
trap cleanup EXIT
# A second signal (Ctrl+C and a TERM passed on, a CI time-out's group signal) is ignored, so
# it cannot end the EXIT trap before policy-rc.d is gone.
trap 'trap "" INT TERM; exit 130' INT TERM
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod +x "$policy"
    policy_added=1
fi

$SUDO mkdir -p "$(dirname "$before_install")"
installed_packages | $SUDO tee "$before_install.new" >/dev/null
$SUDO mv "$before_install.new" "$before_install"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
disable_new_units
exit 0
