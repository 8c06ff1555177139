#!/usr/bin/env bash
# Started by lab-up.sh: tears the lab down when the harness run that built it ends without
# doing so itself (a crash or a time-out), so no lab daemon outlives its run.
# Ends by itself once the lab is down.
set -uo pipefail
root=$1 state=$2
while [ -d "$state" ] && kill -0 "$root" 2>/dev/null; do
    sleep 1
done
[ -d "$state" ] && exec "$(dirname "${BASH_SOURCE[0]}")/lab-down.sh"
exit 0
