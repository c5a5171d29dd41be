#!/usr/bin/env bash
# Runs a command on a private virtual display (GUI tests; CI has no display of its own).
# usage: with-xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND...
# The server picks a free display number itself and reports it once it accepts connections
# (-displayfd). Picking a number from the lock files first, as xvfb-run does, lets two tests
# that start at the same moment end up on one display, where each gets the other's input.
set -euo pipefail
screen=1280x1024x24
if [ "${1:-}" = --screen ]; then screen=$2; shift 2; fi
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 600); do
  grep -qx '[0-9][0-9]*' "$ready" && break
  kill -0 "$server" 2>/dev/null || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
grep -qx '[0-9][0-9]*' "$ready" || { echo "with-xvfb: Xvfb gave no display within 30 s" >&2; exit 1; }
status=0
DISPLAY=":$(cat "$ready")" "$@" || status=$?
exit $status
