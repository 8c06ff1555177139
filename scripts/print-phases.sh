#!/usr/bin/env bash
# Prints how long each phase of scripts/test.sh took, from the log it keeps
# ($TARVIK_PHASE_LOG: one "<phase><TAB><seconds>" line each), and removes the log.
[ -n "${TARVIK_PHASE_LOG:-}" ] && [ -f "$TARVIK_PHASE_LOG" ] || exit 0
echo "Time per phase (s):"
awk -F '\t' '{ printf "  %-50s %6d\n", $1, $2 }' "$TARVIK_PHASE_LOG"
[ -z "${TARVIK_RUN_STARTED:-}" ] ||
    printf '  %-50s %6d\n' "whole run" $(($(date +%s) - TARVIK_RUN_STARTED))
rm -f "$TARVIK_PHASE_LOG"
