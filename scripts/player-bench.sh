#!/usr/bin/env bash
# The saver's start-up time (first movie frame on screen after starting it with /s, beside an
# empty Win32 window) and its CPU use while the corpus movies play, on a 1024x768 virtual
# display under Wine. Figures only. RUNS (default 10) start-ups of each; CPU_SECONDS (default
# 60) of corpus playing, whose CPU time is read from /proc (Wine does not report it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
seconds=${CPU_SECONDS:-60}
cmake --build "$root/win" --target player_bench >/dev/null
corpus=$(realpath "${QUILLORA_SHARED:-../shared}/corpus/swf")
export WINEPREFIX="$PWD/$root/win/wineprefix-player_bench"
export ALSA_CONFIG_PATH="$PWD/scripts/alsa-null.conf"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
  scripts/wine-run.sh "$root/win/tests/player_bench.exe" --runs "${RUNS:-10}" \
  --cpu-seconds "$seconds" --corpus "Z:${corpus//\//\\}" >"$out" 2>/dev/null &
bench=$!
until grep -q "corpus saver playing" "$out" || ! kill -0 $bench 2>/dev/null; do sleep 1; done
cat "$out"
pid=$(pgrep -f "Corpus Saver.scr" | head -1 || true)
if [ -n "$pid" ]; then
  ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
  sleep 2  # past the first movie's load
  t0=$(ticks); s0=$(date +%s.%N)
  sleep $((seconds - 4))
  t1=$(ticks); s1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v s0="$s0" -v s1="$s1" \
    'BEGIN { printf "CPU of the saver over %.0f s: %.1f %% of one core\n", s1 - s0, 100 * t / hz / (s1 - s0) }'
fi
wait $bench
