#!/usr/bin/env bash
# Runs keychain-bench (bench/keychain.cmake) inside the lab on a session bus of its own, with an
# unlocked gnome-keyring. Builds it first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-50}
build=${2:-$top/build-bench}
TARVIK_BUILD_DIR=$build "$top/scripts/build.sh" --target keychain-bench
exec "$top/scripts/lab/run-in-lab.sh" dbus-run-session -- sh -c '
    eval "$(printf "bench\n" | gnome-keyring-daemon --unlock --components=secrets)"
    exec "$0" "$1"' "$build/bench/keychain-bench" "$rounds"
