#!/usr/bin/env bash
# CPU time of the base-station poll beside snmpget/snmpbulkwalk, inside a private lab of its own
# (it sends SNMP, so never in this machine's network). Run as root:
#   bench/basestation-poll.sh [build folder, default build-bench] [rounds of twelve cycles, default 2]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
exec "$top/scripts/lab/run-in-lab.sh" "$build/bench/basestation-poll-bench" "${2:-2}"
