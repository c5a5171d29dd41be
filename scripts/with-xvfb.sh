#!/usr/bin/env bash
# Runs a command on a private virtual display (GUI tests; CI has no display of its own).
set -euo pipefail
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$@"
