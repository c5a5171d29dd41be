#!/usr/bin/env bash
# Decode speed of our MP3 decoder next to mpg123, side by side in one run: a 3-minute 44.1 kHz
# stereo VBR stream made by lame, decoded to a PCM file by `mp3dec` and by `mpg123 -s` with its best
# decoder and with its plain C one (--cpu generic). CPU seconds (user + system) over a few rounds,
# and our speed as a ratio of theirs (above 1: ours is faster). Figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
rounds=${ROUNDS:-5}
cmake --build "$root/native" --target mp3_bench mp3dec >/dev/null
bin="$root/native/tools"
stream="$root/mp3-bench-music.mp3"  # made once per build tree
if [ ! -s "$stream" ]; then
  "$bin/mp3_bench" --music 180 "$stream.wav"
  lame --quiet -V 2 "$stream.wav" "$stream"
  rm -f "$stream.wav"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu() {  # command...: CPU seconds of $rounds runs
  { /usr/bin/time -f "%U %S" bash -c "for i in \$(seq $rounds); do $* > /dev/null; done"; } 2>&1 | tail -1 |
    awk '{ print $1 + $2 }'
}
ours=$(cpu "'$bin/mp3dec' '$stream' '$work/ours.pcm'")
best=$(cpu "mpg123 -q -s '$stream' > '$work/best.pcm'")
generic=$(cpu "mpg123 -q --cpu generic -s '$stream' > '$work/generic.pcm'")
echo "3-minute 44.1 kHz stereo VBR stream (lame -V 2), decoded to a PCM file, $rounds rounds:"
awk -v o="$ours" -v b="$best" -v g="$generic" -v r="$rounds" 'BEGIN {
  printf "  mp3dec                      %6.3f s CPU per stream\n", o / r
  printf "  mpg123 -s (best decoder)    %6.3f s CPU per stream   ours at %.2fx of its speed\n", b / r, b / o
  printf "  mpg123 -s --cpu generic     %6.3f s CPU per stream   ours at %.2fx of its speed\n", g / r, g / o
}'
echo "The decoder alone, in memory:"
"$bin/mp3_bench" "$stream"
