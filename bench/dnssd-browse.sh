#!/usr/bin/env bash
# Time from start until every lab service is resolved: TarvikX's Bonjour scanner beside the
# reference browser (python3-zeroconf), alternating, in the same lab run.
#
#   bench/dnssd-browse.sh [runs]        (as root; builds the lab in a private namespace)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$top/build-bench}
export TARVIK_BUILD_DIR=$build TARVIK_SANITIZE=OFF
runs=${1:-5}

if [ "${TARVIK_TEST_HARNESS:-}" != 1 ]; then
    "$top/scripts/build.sh" --target dnssd-browse-bench >/dev/null
    exec "$top/scripts/lab/run-in-lab.sh" "$0" "$runs"
fi

expect=$(grep -vc '^#' "$top/scripts/lab/fixtures/mdns/services.txt")
ours=()
theirs=()
for i in $(seq "$runs"); do
    # Responders answer a record at most once a second per link: let each run start clean.
    sleep 1.2
    ours+=("$("$build/bench/dnssd-browse-bench" --expect "$expect" | awk '/^elapsed/ {print $2}')")
    sleep 1.2
    theirs+=("$(/usr/bin/python3 "$top/scripts/lab/fixtures/mdns_browse.py" --seconds 20 \
        --expect "$expect" 2>&1 >/dev/null | awk '/^elapsed/ {print $2}')")
    echo "run $i: tarvikx ${ours[-1]} ms, zeroconf ${theirs[-1]} ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m1=$(median "${ours[@]}")
m2=$(median "${theirs[@]}")
echo "services: $expect"
echo "median: tarvikx $m1 ms, zeroconf $m2 ms, ratio $(awk -v a="$m1" -v b="$m2" 'BEGIN {printf "%.2f", a / b}')"
