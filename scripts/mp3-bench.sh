#!/usr/bin/env bash
# Decode speed of our MP3 decoder next to mpg123 (-t: decode, no output) on the same files:
# corpus streams repeated 30 times each, so that process start-up does not count. Figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
corpus=${QUILLORA_SHARED:-../shared}/corpus/mp3
cmake --build "$root/native" --target mp3_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=()
for name in l3-sin1k0db l3-he_44khz l3-test45 M2L3_noise l3-compl; do
  for _ in $(seq 30); do cat "$corpus/$name.bit"; done > "$work/$name.mp3"
  files+=("$work/$name.mp3")
done
echo "== quillora mp3 decoder"
"$root/native/mpegdll/mp3_bench" "${files[@]}"
echo "== mpg123 -t"
bench="$root/native/mpegdll/mp3_bench"
rounds=5
total_audio=0
total_cpu=0
for f in "${files[@]}"; do
  audio=$(awk -v d="$("$bench" --duration "$f")" -v r=$rounds 'BEGIN { print d * r }')
  cpu=$( { /usr/bin/time -f "%U %S" bash -c "for i in \$(seq $rounds); do mpg123 -q -t '$f'; done"; } 2>&1 | tail -1 |
        awk '{ print $1 + $2 }')
  awk -v f="$f" -v a="$audio" -v c="$cpu" -v r=$rounds \
    'BEGIN { printf "%-50s %8.1f s audio in %6.3f s CPU (%d rounds): %7.1f x real time\n", f, a, c, r, a / c }'
  total_audio=$(awk -v t="$total_audio" -v a="$audio" 'BEGIN { print t + a }')
  total_cpu=$(awk -v t="$total_cpu" -v c="$cpu" 'BEGIN { print t + c }')
done
awk -v a="$total_audio" -v c="$total_cpu" 'BEGIN { printf "all: %.1f s audio in %.3f s CPU: %.1f x real time\n", a, c, a / c }'
