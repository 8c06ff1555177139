#!/usr/bin/env bash
# Times the program's start with a store of 500 scans beside an empty store, inside a private
# lab of its own (the program is started, so never in this machine's network). Run as root:
#   bench/startup.sh [build folder, default build-bench] [starts per case, default 5]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
exec "$top/scripts/lab/run-in-lab.sh" "$build/bench/startup-bench" "${2:-5}"
