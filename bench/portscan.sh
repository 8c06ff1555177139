#!/usr/bin/env bash
# Times one port scan of ports 1-1024 of the lab's port-scan host (h4) beside `nmap -sT` on the
# same ports, in one private lab, and prints both times, their ratio and whether both found
# the same open ports. Run as root:   bench/portscan.sh [build folder, default build-bench]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
exec "$top/scripts/lab/run-in-lab.sh" bash -c '
    set -euo pipefail
    build=$1
    . "$2/scripts/lab/plan.env"
    now() { date +%s.%N; }
    t0=$(now); ours=$("$build/bench/portscan-bench" "$H4_IP" 1 1024 0.02)
    t1=$(now); theirs=$(nmap -sT -n -Pn -p 1-1024 "$H4_IP" -oG -)
    t2=$(now)
    echo "$ours"
    ours_open=$(echo "$ours" | sed -n "s/^open: //p")
    theirs_open=$(echo "$theirs" | grep -o "[0-9]*/open/tcp" | cut -d/ -f1 | tr "\n" " " | sed "s/ $//")
    echo "nmap -sT open: $theirs_open"
    awk -v a="$t0" -v b="$t1" -v c="$t2" "BEGIN {
        printf \"port scan %.2f s, nmap -sT %.2f s, ratio to nmap %.2f\n\", b-a, c-b, (b-a)/(c-b) }"
    if [ "$ours_open" = "$theirs_open" ]; then echo "open ports: equal"; else echo "open ports: DIFFER"; exit 1; fi
' _ "$build" "$top"
