#!/usr/bin/env bash
# replay.sh TARGET FOLDER...: runs every file of the folders once through the fuzz target TARGET
# (libFuzzer runs the files it is given and does not fuzz); fails on the first crash, hang,
# leak or undefined behaviour.
set -euo pipefail
target=$1; shift
mapfile -d '' inputs < <(find "$@" -type f -print0 2>/dev/null | sort -z)
[ ${#inputs[@]} -gt 0 ] || { echo "replay: no inputs in $*" >&2; exit 1; }
# Sanitized frames are about ten times the size of a release build's: the script machine's 256
# nested calls need more than the default 8 MiB of stack.
ulimit -s 65536
set +e
"$target" -timeout=60 -rss_limit_mb=2048 "${inputs[@]}" 2>&1 | grep -v -E '^(Running: |Executed )'
exit "${PIPESTATUS[0]}"
