#!/usr/bin/env bash
# Every corpus movie (swf and avm1) played for FRAMES frames (default 200) and drawn both by its
# changes and whole, at its own size and at 1920x1080: fails when any frame differs by a byte.
# Prints CPU per frame both ways (swfbench --changes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
frames=${FRAMES:-200}
cmake --build "$root/native" --target swfbench >/dev/null
corpus=${QUILLORA_SHARED:-../shared}/corpus
status=0
for set in swf avm1; do
  for size in "0 0" "1920 1080"; do
    echo "== $set at ${size/ /x} =="
    # shellcheck disable=SC2086
    "$root/native/tools/swfbench" --changes "$corpus/$set" "$frames" $size || status=1
  done
done
exit $status
