#!/usr/bin/env bash
# Time until every lab service type and instance is listed, and until every instance is
# resolved: the Bonjour browser's model beside avahi-browse -a -p -t (listing) and
# avahi-browse -a -r -p -t (resolving), alternating, in the same lab run. avahi-browse runs
# over a browse-only avahi-daemon started fresh for each pass (its start is not timed).
#
#   bench/bonjour-browser.sh [runs]        (as root; builds the lab in a private namespace)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$top/build-bench}
export TARVIK_BUILD_DIR=$build TARVIK_SANITIZE=OFF
runs=${1:-5}

if [ "${TARVIK_TEST_HARNESS:-}" != 1 ]; then
    "$top/scripts/build.sh" --target bonjour-browser-bench >/dev/null
    exec "$top/scripts/lab/run-in-lab.sh" "$0" "$runs"
fi

expect=$(grep -vc '^#' "$top/scripts/lab/fixtures/mdns/services.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One pass of avahi-browse with the given arguments: "<ms> <IPv4 lines of the kind>".
reference() {
    local kind=$1
    shift
    REFERENCE_TIMED=1 "$top/scripts/lab/fixtures/avahi_reference_browse.sh" "$work" "$@" \
        2>"$work/err" >"$work/out" || true
    printf '%s %s\n' "$(awk '/^elapsed/ {print $2}' "$work/err")" \
        "$(grep -c "^$kind;[^;]*;IPv4;" "$work/out" || true)"
}
listed=() resolved=() ref_list=() ref_resolve=()
for i in $(seq "$runs"); do
    # Responders answer a record at most once a second per link: let each pass start clean.
    sleep 1.2
    out=$("$build/bench/bonjour-browser-bench" --expect "$expect")
    listed+=("$(awk '/^listed/ {print $2}' <<<"$out")")
    resolved+=("$(awk '/^resolved/ {print $2}' <<<"$out")")
    sleep 1.2
    read -r ms n < <(reference + -a -p -t -k)
    ref_list+=("$ms")
    sleep 1.2
    read -r ms2 n2 < <(reference = -a -r -p -t -k)
    ref_resolve+=("$ms2")
    echo "run $i: tarvikx listed ${listed[-1]} ms, resolved ${resolved[-1]} ms;" \
        "avahi-browse -t ${ms} ms ($n listed), -r -t ${ms2} ms ($n2 resolved)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
m1=$(median "${listed[@]}") m2=$(median "${ref_list[@]}")
m3=$(median "${resolved[@]}") m4=$(median "${ref_resolve[@]}")
echo "instances: $expect"
echo "listed:   tarvikx $m1 ms, avahi-browse $m2 ms, ratio $(ratio "$m1" "$m2")"
echo "resolved: tarvikx $m3 ms, avahi-browse $m4 ms, ratio $(ratio "$m3" "$m4")"
