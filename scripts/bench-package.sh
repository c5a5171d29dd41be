#!/usr/bin/env bash
# Package benchmark: builds and extracts a package of about BENCH_MB (default 200) MB of mixed
# media with the native quillora-pack with 1, 2 and 4 compression threads, and compresses the
# same bytes with gzip -9 (one thread, the same deflate level) and pigz -9 (every core) as
# yardsticks. Prints time, MB/s, peak memory (maximum resident set size) and output size, and
# each build's time and size as ratios to gzip -9 and pigz -9; asserts nothing. PACK_TOOL runs
# another quillora-pack (for example an older build) on the same media.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
tool=${PACK_TOOL:-$root/native/tools/quillora-pack}
[ -x "$tool" ] || cmake --build "$root/native" --target quillora-pack >/dev/null
command -v pigz >/dev/null || { echo "bench-package: pigz is missing (scripts/setup.sh installs it)" >&2; exit 1; }
work="$root/bench"
rm -rf "$work" && mkdir -p "$work/program" "$work/media"
mb=${BENCH_MB:-200}
part=$((mb / 20))  # the media are made of twentieths of the total

# Stand-ins for the shipped files; the benchmark is about the entries.
printf 'MZ bench stub\0\0\0' > "$work/program/Installer.bpk"
head -c 300000 /dev/urandom > "$work/program/mpegdll.dll"
head -c 1000000 /dev/urandom > "$work/program/Flash.bpk"

# Mixed media: incompressible like MP3 and JPEG data, partly compressible, and very compressible.
media="$work/media"
set +o pipefail  # the generators end on SIGPIPE when head has enough
head -c $((3 * part))M /dev/urandom > "$media/music0.mp3"
head -c $((3 * part))M /dev/urandom > "$media/music1.mp3"
base64 -w 76 /dev/urandom | head -c $((4 * part))M > "$media/movie0.swf"
base64 -w 76 /dev/urandom | head -c $((3 * part))M > "$media/movie1.swf"
seq 1 100000000 | head -c $((4 * part))M > "$media/movie2.swf"
yes 'FWS sprite frame: place object 0123456789, show frame' | head -c $((3 * part))M > "$media/movie3.swf"
set -o pipefail
total=$(cat "$media"/* "$work/program/mpegdll.dll" "$work/program/Flash.bpk" | wc -c)

{
  printf '[Settings]\r\nEnableMovieSound=1\r\n[FlashList]\r\n'
  i=0; for f in "$media"/*.swf; do printf 'Flash%d=%s\r\n' $i "$PWD/$f"; i=$((i + 1)); done
  printf '[MusicList]\r\n'
  i=0; for f in "$media"/*.mp3; do printf 'Music%d=%s\r\n' $i "$PWD/$f"; i=$((i + 1)); done
  printf '[SaverInformation]\r\nSaverName=Benchmark\r\n'
} > "$work/bench.qlp"

# measure NAME LABEL OUTPUT COMMAND...: wall time, MB/s of the input, peak resident memory and
# the size of OUTPUT; the seconds and the size are kept under NAME for the ratios.
declare -A seconds_of size_of
measure() {
  local name=$1 label=$2 output=$3; shift 3
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr"; exit 1; }
  read -r seconds kb < "$work/time"
  seconds_of[$name]=$seconds
  size_of[$name]=$( [ -n "$output" ] && stat -c %s "$output" || echo 0)
  awk -v l="$label" -v b="$total" -v s="$seconds" -v k="$kb" -v o="${size_of[$name]}" \
    'BEGIN { printf "%-40s %7.2f s %8.1f MB/s %8.1f MiB peak %9.1f MB out\n", l, s, (b / 1e6) / (s > 0 ? s : 0.01), k / 1024, o / 1e6 }'
}

echo "input: $(awk -v b="$total" 'BEGIN { printf "%.1f MB", b / 1e6 }') in $(ls "$media" | wc -l) media files plus the library and the Flash control; $(nproc) cores"
for n in 1 2 4; do
  measure "pack$n" "quillora-pack build, $n thread(s)" "$work/pack$n.exe" \
    "$tool" build "$work/bench.qlp" -o "$work/pack$n.exe" --from "$work/program" --include-flash --threads $n
done
all="cat '$media'/* '$work/program/mpegdll.dll' '$work/program/Flash.bpk'"
measure gzip "gzip -9 (same bytes, one stream)" "$work/all.gz" sh -c "$all | gzip -9 > '$work/all.gz'"
measure pigz "pigz -9 ($(nproc) threads, one stream)" "$work/all.pigz.gz" sh -c "$all | pigz -9 > '$work/all.pigz.gz'"
measure extract "quillora-pack extract" "" "$tool" extract "$work/pack2.exe" "$work/extracted"
measure gunzip "gzip -d" "" sh -c "gzip -dc '$work/all.gz' > /dev/null"

# Setup.dat names the prepared copies in each build's own work folder, so the bytes of the
# entries after it are compared.
for n in 1 2 4; do
  "$tool" list "$work/pack$n.exe" | python3 -c 'import json, sys
e = json.load(sys.stdin)["entries"]
data = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(data[e[1]["offset"]:e[-1]["offset"] + e[-1]["size"]])' "$work/pack$n.exe" > "$work/pack$n.rest"
done
cmp -s "$work/pack1.rest" "$work/pack2.rest" && cmp -s "$work/pack1.rest" "$work/pack4.rest" && same=yes || same=no
echo "entries after Setup.dat byte-identical with 1, 2 and 4 threads: $same"

echo "ratios (time: the yardstick's time over the build's, above 1 = faster; size: the build's over the yardstick's)"
for n in 1 2 4; do
  awk -v n="$n" -v t="${seconds_of[pack$n]}" -v s="${size_of[pack$n]}" \
      -v gt="${seconds_of[gzip]}" -v gs="${size_of[gzip]}" -v pt="${seconds_of[pigz]}" -v ps="${size_of[pigz]}" \
    'function r(a, b) { return b > 0 ? a / b : 0 }
     BEGIN { printf "  %d thread(s): speed x%.2f of gzip -9, x%.2f of pigz -9; size %.3f of gzip -9, %.3f of pigz -9\n",
             n, r(gt, t), r(pt, t), r(s, gs), r(s, ps) }'
done
rm -rf "$work"
