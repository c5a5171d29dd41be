#!/usr/bin/env bash
# Install benchmark: builds a package of about BENCH_MB (default 200) MB of movies and music with
# the native quillora-pack, then installs it with the install sequence (install-bench, under Wine,
# in a prefix of its own) next to quillora-pack extract of the same package, natively and under
# Wine. Prints the time and peak memory (maximum resident set size) of each; asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
cmake --build "$root/native" --target quillora-pack >/dev/null
cmake --build "$root/win" --target install-bench quillora-pack >/dev/null
work="$PWD/$root/bench-install"
[ "${root:0:1}" = / ] && work="$root/bench-install"
rm -rf "$work" && mkdir -p "$work/program" "$work/media"
export WINEPREFIX="$work/wineprefix"
mb=${BENCH_MB:-200}
part=$((mb / 10))

printf 'MZ bench stub\0\0\0' > "$work/program/Installer.bpk"
head -c 300000 /dev/urandom > "$work/program/mpegdll.dll"
set +o pipefail  # the generators end on SIGPIPE when head has enough
head -c $((3 * part))M /dev/urandom > "$work/media/music0.mp3"
base64 -w 76 /dev/urandom | head -c $((3 * part))M > "$work/media/movie0.swf"
yes 'FWS sprite frame: place object 0123456789, show frame' | head -c $((4 * part))M > "$work/media/movie1.swf"
set -o pipefail
{
  printf '[Settings]\r\nEnableMovieSound=1\r\n[FlashList]\r\n'
  printf 'Flash0=%s\r\nFlash1=%s\r\n' "$work/media/movie0.swf" "$work/media/movie1.swf"
  printf '[MusicList]\r\nMusic0=%s\r\n[SaverInformation]\r\nSaverName=Benchmark\r\n' "$work/media/music0.mp3"
} > "$work/bench.qlp"
"$root/native/tools/quillora-pack" build "$work/bench.qlp" -o "$work/Setup.exe" --from "$work/program" >/dev/null
total=$(cat "$work"/media/* "$work/program/mpegdll.dll" | wc -c)
echo "package: $(stat -c %s "$work/Setup.exe") bytes holding $(awk -v b="$total" 'BEGIN { printf "%.1f MB", b / 1e6 }') of media and library"

measure() {  # LABEL COMMAND...: wall time, MB/s of the inflated bytes, peak resident memory
  local label=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" || { cat "$work/stdout" "$work/stderr"; exit 1; }
  read -r seconds kb < "$work/time"
  awk -v l="$label" -v b="$total" -v s="$seconds" -v k="$kb" \
    'BEGIN { printf "%-40s %8.2f s %9.1f MB/s %9.1f MiB peak\n", l, s, (b / 1e6) / (s > 0 ? s : 0.01), k / 1024 }'
}
wine=scripts/wine-run.sh
"$wine" cmd /c exit >/dev/null 2>&1  # the prefix is made before anything is timed
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
measure "quillora-pack extract (native)" "$root/native/tools/quillora-pack" extract "$work/Setup.exe" "$work/native"
measure "quillora-pack extract (Wine)" "$wine" "$root/win/tools/quillora-pack.exe" extract "$(win "$work/Setup.exe")" "$(win "$work/wine")"
measure "install sequence, install-bench (Wine)" "$wine" "$root/win/tests/install-bench.exe" "$(win "$work/Setup.exe")" "$(win "$work/installed")"
cat "$work/stdout"
cmp -s "$work/native/Flash1.swf" "$work/installed/Benchmark/Flash1.swf" && echo "installed movie equals the extracted one: yes" || echo "installed movie equals the extracted one: NO"
rm -rf "$work"
