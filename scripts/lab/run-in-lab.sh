#!/usr/bin/env bash
# Runs one command (the program, a test, a peer tool) as the lab's client computer.
#
#   [TARVIK_LAB_VARIANT=<variant>] scripts/lab/run-in-lab.sh [--xvfb] <command> [arguments...]
#
# Inside the test harness the lab is brought up in the harness's namespace and the command
# runs there. Started by hand (as root), it first makes a private network and mount
# namespace of its own, as scripts/test.sh does, so nothing the command sends can leave the
# lab; the lab is torn down when the command ends. Without a display the program runs with
# the offscreen platform; --xvfb gives it a virtual X server (for screenshots).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

xvfb=0
if [ "${1:-}" = --xvfb ]; then
    xvfb=1
    shift
fi
[ $# -gt 0 ] || { sed -n '2,11p' "$0" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run-in-lab.sh builds network namespaces and must run as root" >&2; exit 2; }

if [ "${TARVIK_LAB_PRIVATE:-}" != 1 ] && [ "${TARVIK_TEST_HARNESS:-}" != 1 ]; then
    # Our own private namespace first; this script runs again inside it.
    args=("$@")
    [ $xvfb -eq 1 ] && args=(--xvfb "${args[@]}")
    exec unshare --net --mount --propagation private \
        env TARVIK_LAB_PRIVATE=1 TARVIK_TEST_HARNESS=1 "$0" "${args[@]}"
fi

if [ "${TARVIK_LAB_PRIVATE:-}" = 1 ] && ! grep -qs ' /run/netns tmpfs ' /proc/self/mounts; then
    # The same preparation as the test harness, with the lab's router as the resolver.
    . "$here/lab-common.sh"
    lab_prepare_namespace
    scratch=$(mktemp -d /tmp/tarvik-run-in-lab.XXXXXX)
    printf 'nameserver %s\nsearch %s\noptions timeout:1 attempts:1\n' "$LAB_GW_IP" "$LAB_DOMAIN" >"$scratch/resolv.conf"
    lab_use_resolver "$scratch/resolv.conf"
    export HOME=${TARVIK_LAB_HOME:-$scratch/home}
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_RUNTIME_DIR=$scratch/runtime
    # SNMP tools run by hand keep their state with the run, not under /var/lib/snmp.
    export SNMP_PERSISTENT_DIR=$scratch/snmp
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" \
        "$SNMP_PERSISTENT_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # However it ends (the command's end, or a signal to this script or its process group),
    # the command, the lab and whatever else carries the run's mark end with it.
    export TARVIK_LAB_RUN=$scratch
    trap 'status=$?; trap "" HUP INT TERM
        lab_end_processes $(lab_descendants $$); "$here/lab-down.sh" || status=1
        lab_end_processes $(lab_marked_processes "$TARVIK_LAB_RUN"); rm -rf "$scratch"
        exit $status' EXIT
    lab_exit_on_signals
fi

"$here/lab-up.sh"
# In the background (standard input kept), so that a signal is taken at once.
if [ $xvfb -eq 1 ]; then
    xvfb-run -a -s "-screen 0 1600x1000x24" "$@" <&0 &
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$@" <&0 &
else
    "$@" <&0 &
fi
wait $!
