#!/usr/bin/env bash
# Package benchmark: builds and extracts a package of about BENCH_MB (default 200) MB of mixed
# media with the native quillora-pack, one and two compression threads, and runs gzip -9 on the
# same bytes as the yardstick (single-threaded deflate at the same level). Prints MB/s and peak
# memory (maximum resident set size); asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
tool="$root/native/tools/quillora-pack"
[ -x "$tool" ] || cmake --build "$root/native" --target quillora-pack >/dev/null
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

# measure LABEL BYTES COMMAND...: wall time, MB/s of BYTES, peak resident memory.
measure() {
  local label=$1 bytes=$2; shift 2
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr"; exit 1; }
  read -r seconds kb < "$work/time"
  awk -v l="$label" -v b="$bytes" -v s="$seconds" -v k="$kb" \
    'BEGIN { printf "%-44s %8.2f s %9.1f MB/s %9.1f MiB peak\n", l, s, (b / 1e6) / (s > 0 ? s : 0.01), k / 1024 }'
}

echo "input: $(awk -v b="$total" 'BEGIN { printf "%.1f MB", b / 1e6 }') in $(ls "$media" | wc -l) media files plus the library and the Flash control; $(nproc) cores"
measure "quillora-pack build, 1 thread" "$total" "$tool" build "$work/bench.qlp" -o "$work/one.exe" --from "$work/program" --include-flash --threads 1
measure "quillora-pack build, 2 threads" "$total" "$tool" build "$work/bench.qlp" -o "$work/two.exe" --from "$work/program" --include-flash --threads 2
# Setup.dat names the prepared copies in each build's own work folder, so the bytes of the
# entries after it are compared.
for pkg in one two; do
  "$tool" list "$work/$pkg.exe" | python3 -c 'import json, sys
e = json.load(sys.stdin)["entries"]
data = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(data[e[1]["offset"]:e[-1]["offset"] + e[-1]["size"]])' "$work/$pkg.exe" > "$work/$pkg.rest"
done
cmp -s "$work/one.rest" "$work/two.rest" && same=yes || same=no
echo "entries after Setup.dat byte-identical with 1 and 2 threads: $same"
packed=$(stat -c %s "$work/two.exe")
measure "quillora-pack extract" "$total" "$tool" extract "$work/two.exe" "$work/extracted"
measure "gzip -9 (same bytes, one stream)" "$total" sh -c "cat '$media'/* '$work/program/mpegdll.dll' '$work/program/Flash.bpk' | gzip -9 > '$work/all.gz'"
measure "gzip -d" "$total" sh -c "gzip -dc '$work/all.gz' > /dev/null"
awk -v p="$packed" -v g="$(stat -c %s "$work/all.gz")" -v t="$total" \
  'BEGIN { printf "package %.1f MB (%.1f%% of input), gzip -9 %.1f MB (%.1f%%)\n", p / 1e6, 100 * p / t, g / 1e6, 100 * g / t }'
rm -rf "$work"
