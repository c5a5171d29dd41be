#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build/fuzz: the whole project configured with
# QUILLORA_FUZZ, so the layer libraries are instrumented too) and runs each for FUZZ_SECONDS
# (default 300). Seeds: make_fuzz_seeds for packages and probed movies, the reference movies and
# script movies for the engine, the reference MP3 streams for the decoder. The corpora grow in
# build/fuzz/corpus; findings land in build/fuzz/findings. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
root=${BUILD_ROOT:-build}/fuzz
seconds=${FUZZ_SECONDS:-300}
targets=(PackageReader:package MovieProbe:movie SwfMovie:swf Mp3:mp3)
[ -f "$root/build.ninja" ] ||
  CC=clang CXX=clang++ cmake -S . -B "$root" -G Ninja -DQUILLORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root" -j "${JOBS:-2}" --target make_fuzz_seeds "${targets[@]/%:*/_fuzz}"
mkdir -p "$root/findings" "$root/corpus/swf" "$root/corpus/mp3"
"$root/fuzz/make_fuzz_seeds" "$root/corpus/package" "$root/corpus/movie"
seed() {  # corpus, files...: the files of at most 64 KiB, named after their folder and name
  local corpus=$1; shift
  for file in "$@"; do
    [ -f "$file" ] && [ "$(stat -c %s "$file")" -le 65536 ] &&
      cp "$file" "$root/corpus/$corpus/seed-$(basename "$(dirname "$file")")-$(basename "$file")"
  done
  return 0
}
seed swf ../shared/corpus/swf/*/movie.swf ../shared/corpus/swf-probe/*.swf ../shared/corpus/avm1/*/test.swf
seed mp3 ../shared/corpus/mp3/*.bit
# Sanitized frames are about ten times the size of a release build's: the script machine's 256
# nested calls need more than the default 8 MiB of stack here (release builds fit in 2 MiB).
ulimit -s 65536
for target in "${targets[@]}"; do
  name=${target%%:*} corpus=${target##*:}
  echo "== ${name}_fuzz for ${seconds}s"
  "$root/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$root/findings/${name}-" "$root/corpus/$corpus" 2>&1 |
    grep -E '^(#[0-9]+ +DONE|stat::|==[0-9]+==|SUMMARY|artifact_prefix|Done)' || true
done
ls -l "$root/findings"
