#!/usr/bin/env bash
# Runs one lab test in a network and mount namespace of its own, with its own lab, home,
# temporary folder, session bus and keyring, so that several lab tests run at the same time
# without seeing each other's hosts, packets or settings.
#
#   scripts/lab/lab-test.sh <test program> [arguments...]
#
# CTest starts every lab test through this script. Inside the test harness (scripts/test.sh)
# the test gets its namespace; anywhere else the program runs as it is, and the lab helper
# of the tests refuses to build a lab there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -gt 0 ] || { sed -n '2,10p' "$0" >&2; exit 2; }

if [ "${TARVIK_TEST_HARNESS:-}" != 1 ] || [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
if [ "${TARVIK_LAB_TEST_PRIVATE:-}" != 1 ]; then
    exec unshare --net --mount --propagation private env TARVIK_LAB_TEST_PRIVATE=1 "$0" "$@"
fi

. "$here/lab-common.sh"
# The new mount namespace starts as a copy of the harness's: its hosts table stays, while the
# fresh /run below hides what the harness put there (its lab's names, a resolver stub).
lab_prepare_namespace
if [ -n "${TARVIK_TEST_RESOLV_CONF:-}" ]; then
    lab_use_resolver "$TARVIK_TEST_RESOLV_CONF"
fi

# A short path: the peers' sockets live below it, and a socket's path has at most 107 bytes.
scratch=$(mktemp -d /tmp/txl.XXXXXX)
run=${TARVIK_LAB_RUN:-}
# The run removes what a test killed outright could not.
[ -z "$run" ] || echo "$scratch" >>"$run/lab-tests"
mkdir -m 1777 "$scratch/tmp"
export TMPDIR=$scratch/tmp
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
export XDG_DATA_HOME=$scratch/home/.local/share XDG_CACHE_HOME=$scratch/home/.cache
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Everything the test starts carries this mark, also daemons that leave its process tree. It
# names a place below the run's own mark, where the run's end finds them when this script
# could not end them.
export TARVIK_LAB_RUN=${run:-/tmp}/lab-test${scratch#/tmp/txl}
end_test() {
    local status=$1
    trap '' HUP INT TERM
    lab_end_processes $(lab_descendants $$)
    "$here/lab-down.sh" >/dev/null 2>&1 || true
    lab_end_processes $(lab_marked_processes "$TARVIK_LAB_RUN")
    rm -rf "$scratch"
    exit "$status"
}
trap 'end_test $?' EXIT
lab_exit_on_signals

# A session bus of the test's own (the harness's listens on an abstract socket, which belongs
# to the harness's network namespace) with an unlocked Secret Service for the keychain.
dbus-run-session -- bash -c '
    eval "$(printf "tarvik-test\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
    exec "$@"
' _ "$@" &
wait $!
