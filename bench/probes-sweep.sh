#!/usr/bin/env bash
# Times the ping sweep of the lab subnet beside nmap's ping scan and arp-scan, in one private
# lab, and prints each time and its ratio to nmap's. Run as root:
#   bench/probes-sweep.sh [build folder, default build-bench]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
exec "$top/scripts/lab/run-in-lab.sh" bash -c '
    set -euo pipefail
    build=$1
    . "$2/scripts/lab/plan.env"
    now() { date +%s.%N; }
    t0=$(now); "$build/bench/probes-sweep-bench" 198.51.100.1 198.51.100.254 "$LAB_NET" "$LAB_BROADCAST" 0.03
    t1=$(now); nmap -sn -n -T4 "$LAB_NET/$LAB_PREFIX" | tail -1
    t2=$(now); arp-scan -I "$LAB_CLIENT_IF" --localnet -q -x | wc -l | sed "s/$/ hosts (arp-scan)/"
    t3=$(now)
    awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" "BEGIN {
        printf \"ping sweep %.2f s, nmap -sn %.2f s, arp-scan %.2f s\n\", b-a, c-b, d-c;
        printf \"ratio to nmap: sweep %.2f, arp-scan %.2f\n\", (b-a)/(c-b), (d-c)/(c-b) }"
' _ "$build" "$top"
