#!/usr/bin/env bash
# The saver's start-up time (first movie frame on screen after starting it with /s, beside an
# empty Win32 window) and its CPU use while the corpus movies play, on a 1024x768 virtual
# display under Wine. Figures only. CPU_SECONDS sets how long the corpus plays (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
cmake --build "$root/win" --target player_bench >/dev/null
corpus=$(realpath "${QUILLORA_SHARED:-../shared}/corpus/swf")
export WINEPREFIX="$PWD/$root/win/wineprefix-player_bench"
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
  scripts/wine-run.sh "$root/win/tests/player_bench.exe" --runs "${RUNS:-10}" \
  --cpu-seconds "${CPU_SECONDS:-60}" --corpus "Z:${corpus//\//\\}"
