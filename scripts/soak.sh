#!/usr/bin/env bash
# scripts/soak.sh [MINUTES]: runs the real saver (/s) under Wine on a virtual display for MINUTES
# (default 30), at the lowest priority, on a playlist of corpus movies (bitmaps, text, script,
# sound) and of MP3 and WAV music that each cycle every few seconds. Every 10 s it prints the
# saver's handle and GDI object counts and memory as the system reports them (tests/SaverSoak),
# its resident memory and its open sound streams; at the end, the growth per hour of each over
# the samples after the first WARMUP_SECONDS (default 300, a few cycles of both lists).
# Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
minutes=${1:-30}
warmup=${WARMUP_SECONDS:-300}
cmake --build "$root/win" --target saver_soak >/dev/null
corpus=$(realpath "${QUILLORA_SHARED:-../shared}/corpus")
work=$(mktemp -d)
drain=
trap '[ -z "$drain" ] || kill "$drain" 2>/dev/null; rm -rf "$work"' EXIT

# Every sound stream the saver opens writes into this FIFO (scripts/alsa-soak.conf). The reader
# holds a writing end too, so it never sees an end between streams.
mkfifo "$work/sound"
touch "$work/samples"
exec 3<>"$work/sound"
cat <&3 >/dev/null &
drain=$!
export QUILLORA_SOUND_FIFO="$work/sound" ALSA_CONFIG_PATH="$PWD/scripts/alsa-soak.conf"
export WINEPREFIX="$PWD/$root/win/wineprefix-saver_soak"

sample() {  # the soak helper's line, with the resident memory and sound streams of the saver
  local pid rss=0 streams=0
  pid=$(pgrep -f "Soak Saver.scr" | head -1 || true)
  if [ -n "$pid" ]; then
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    streams=$(find "/proc/$pid/fd" -lname "$work/sound" 2>/dev/null | wc -l)
  fi
  echo "$1 rss-kib $rss sound-streams $streams"
}

# The figures so far are summed up even when the run ends early.
status=0
nice -n 19 xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
  scripts/wine-run.sh "$root/win/tests/saver_soak.exe" --seconds "$((minutes * 60))" --corpus "Z:${corpus//\//\\}" \
  2>/dev/null | while IFS= read -r line; do
    case $line in
      sample*) sample "$line" | tee -a "$work/samples" ;;
      *) echo "$line" ;;
    esac
  done || status=$?
[ "$status" -eq 0 ] || echo "soak: the run ended with status $status"

# Least-squares slope of each figure against time, per hour, after the warm-up.
awk -v warmup="$warmup" '
  $2 >= warmup {
    t = $2 / 3600; n[0]++; st += t; stt += t * t
    for (i = 4; i < NF; i += 2) { name[i] = $i; sy[i] += $(i + 1); sty[i] += t * $(i + 1); last[i] = $(i + 1) }
  }
  END {
    if (n[0] < 2) { print "growth per hour: too few samples after the warm-up"; exit }
    printf "growth per hour over %d samples after %d s:\n", n[0], warmup
    for (i = 4; i in name; i += 2) {
      slope = (n[0] * sty[i] - st * sy[i]) / (n[0] * stt - st * st)
      printf "  %-16s %12.1f (last %s)\n", name[i], slope, last[i]
    }
  }' "$work/samples"
exit "$status"
