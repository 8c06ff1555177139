#!/usr/bin/env bash
# Times one whole network scan of the lab beside nmap's ping scan and arp-scan, in one private
# lab, and prints each wall time, their ratios, and the scan's time beside its floor: the
# per-address time-out of every address that did not answer, the 1.5 s pause after the sweep
# and, when the scan had to wait for Bonjour resolution, the 2.0 s wait. Then it times the same
# scan on the lab whose name server drops every packet (lab variant dns-drop), with the
# system resolver's own time-outs, beside its floor and the limit of 2.5 s above it, and once
# more with 150 more known devices, for the time the program takes to end after the scan (limit
# 1 s). Run as root:
#   bench/scan.sh [build folder, default build-bench] [per-address time-out in s, default 0.03]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-bench}" && pwd)
timeout=${2:-0.03}
exec "$top/scripts/lab/run-in-lab.sh" bash -c '
    set -euo pipefail
    build=$1 timeout=$3
    . "$2/scripts/lab/lab-common.sh"
    out=$(mktemp -d)
    trap "rm -rf $out" EXIT
    now() { date +%s.%N; }
    t0=$(now); "$build/bench/scan-driver" --interface "$LAB_CLIENT_IF" --timeout "$timeout" >"$out/scan" 2>"$out/scan.err"
    t1=$(now); nmap -sn -n "$LAB_NET/$LAB_PREFIX" >"$out/nmap"
    t2=$(now); arp-scan -I "$LAB_CLIENT_IF" --localnet -q -x >"$out/arp-scan"
    t3=$(now)
    grep -v "^host" "$out/scan"
    echo "nmap -sn: $(grep -c "^Nmap scan report" "$out/nmap") hosts; arp-scan: $(wc -l <"$out/arp-scan") hosts"
    floor=$(sed -n "s/^floor \([0-9.]*\) s.*/\1/p" "$out/scan")
    awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v f="$floor" "BEGIN {
        printf \"scan %.2f s, nmap -sn %.2f s, arp-scan %.2f s\n\", b-a, c-b, d-c;
        printf \"ratio to nmap: scan %.2f, arp-scan %.2f\n\", (b-a)/(c-b), (d-c)/(c-b);
        printf \"scan floor %.2f s, overhead above it %.2f s (%.0f%%)\n\", f, (b-a)-f, 100*((b-a)-f)/f }"

    # The name server black-holed, and the resolver as a machine has it: no options, so each
    # reverse look-up would wait out its own time-outs (5 s, twice).
    TARVIK_LAB_VARIANT=dns-drop "$2/scripts/lab/lab-up.sh"
    if [ "${TARVIK_LAB_PRIVATE:-}" = 1 ]; then
        printf "nameserver %s\n" "$LAB_GW_IP" >"$out/resolv.conf"
        lab_use_resolver "$out/resolv.conf"
    fi
    # Scans once more; prints what the scan says and sets t0 (start), t1 (the program ended),
    # ended (the scan ended) and floor.
    scan_again() {
        t0=$(now); "$build/bench/scan-driver" --interface "$LAB_CLIENT_IF" --timeout "$timeout" >"$out/scan" 2>"$out/scan.err"
        t1=$(now)
        grep -v "^host" "$out/scan"
        floor=$(sed -n "s/^floor \([0-9.]*\) s.*/\1/p" "$out/scan")
        ended=$(sed -n "s/^scan end \([0-9.]*\),.*/\1/p" "$out/scan")
    }
    echo "name server dropping its packets:"
    scan_again
    awk -v a="$t0" -v f="$floor" -v e="$ended" "BEGIN {
        printf \"scan %.2f s, floor %.2f s, above it %.2f s (limit 2.50 s): %s\n\", e-a, f, (e-a)-f,
            ((e-a)-f <= 2.5) ? \"within\" : \"OVER\" }"

    # 150 more devices the kernel knows (permanent neighbour entries, no traffic) give as many
    # look-ups, as on a busy network: the program must not wait for them when it ends.
    prefix=${LAB_NET%.*}
    for i in $(seq 0 149); do
        printf "neigh replace %s.%d lladdr 02:00:5e:10:00:%02x dev %s nud permanent\n" \
            "$prefix" $((100 + i)) "$i" "$LAB_CLIENT_IF"
    done >"$out/neighbours"
    ip -batch "$out/neighbours"
    echo "name server dropping its packets, 150 more known devices:"
    scan_again
    ip neigh flush nud permanent dev "$LAB_CLIENT_IF"
    [ "${TARVIK_LAB_PRIVATE:-}" = 1 ] && umount "$(realpath -m /etc/resolv.conf)"
    awk -v a="$t0" -v b="$t1" -v f="$floor" -v e="$ended" "BEGIN {
        printf \"scan %.2f s, floor %.2f s, above it %.2f s\n\", e-a, f, (e-a)-f;
        printf \"quit after the scan end %.2f s (limit 1.00 s): %s\n\", b-e,
            (b-e <= 1.0) ? \"within\" : \"OVER\" }"
' _ "$build" "$top" "$timeout"
