#!/usr/bin/env bash
# Runs inside the private namespace that scripts/test.sh made: prepares it as the lab expects,
# then runs CTest. Not meant to be started by hand.
set -euo pipefail
if [ "${TARVIK_TEST_HARNESS:-}" != 1 ]; then
    echo "run scripts/test.sh instead" >&2
    exit 2
fi
top=$TARVIK_SOURCE_DIR
build=$TARVIK_BUILD_DIR

. "$top/scripts/lab/lab-common.sh"
lab_prepare_namespace

# Temporary files (the lab's state folder among them) go to a folder of this run's own, so
# nothing an earlier run left in /tmp is seen, and all of it goes with the run.
scratch=$(mktemp -d /tmp/tarvik-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 1777 "$scratch/tmp"
export TMPDIR=$scratch/tmp
# The tests' own resolver and hosts table: no name leaves the namespace.
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$scratch/resolv.conf"
cp "$top/tests/fixtures/hosts" "$scratch/hosts"
lab_use_resolver "$scratch/resolv.conf"
mount --bind "$scratch/hosts" /etc/hosts

# Each run gets a clean home: settings, the store and user icons start empty.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
export XDG_CACHE_HOME=$scratch/home/.cache XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

jobs=${TARVIK_JOBS:-$(nproc)}
status=0
# A session bus with an unlocked Secret Service for the keychain tests.
dbus-run-session -- bash -c '
    set -u
    eval "$(printf "tarvik-test\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
    cd "$1"
    ctest --output-on-failure -j "$2" --label-exclude fuzz ${3:+-R "$3"}
' _ "$build" "$jobs" "${1:-}" || status=$?

if [ -d "${build}-fuzz" ] && [ -z "${1:-}" ]; then
    (cd "${build}-fuzz" && ctest --output-on-failure -j "$jobs") || status=$?
fi
exit $status
