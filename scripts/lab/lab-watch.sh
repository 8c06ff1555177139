#!/usr/bin/env bash
# Started by lab-up.sh: tears the lab down when the harness run that built it ends without
# doing so itself (a crash or a time-out), so no lab daemon outlives its run.
# Watches one lab only: it ends by itself once that lab is down or another one has been built
# in its place (the state folder is the same path for every lab of a harness, so a watcher
# that only asked whether the folder exists could tear down a newer lab while it comes up).
set -uo pipefail
root=$1 state=$2 instance=$3
ours() { [ "$(cat "$state/instance" 2>/dev/null)" = "$instance" ]; }
while ours; do
    kill -0 "$root" 2>/dev/null || exec "$(dirname "${BASH_SOURCE[0]}")/lab-down.sh"
    sleep 1
done
exit 0
