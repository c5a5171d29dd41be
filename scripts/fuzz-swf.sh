#!/usr/bin/env bash
# Fuzzes the movie engine (reader, timelines, scripts, renderer) with clang's libFuzzer, address and
# undefined-behaviour sanitizers, for FUZZ_SECONDS (default 300). Seeds are the corpus movies and the script corpus;
# the corpus grows in build/fuzz-swf/corpus, findings land in build/fuzz-swf/findings.
# Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
root=${BUILD_ROOT:-build}/fuzz-swf
seconds=${FUZZ_SECONDS:-300}
mkdir -p "$root/corpus" "$root/findings"
sources=$(ls swf/*.cpp | grep -v -e '_test\.cpp$' -e '_fuzz\.cpp$')
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Iswf -Icommon -isystem /usr/include/stb swf/SwfMovie_fuzz.cpp $sources common/TextUtil.cpp common/FileError.cpp -lz -o "$root/SwfMovie_fuzz"
for movie in ../shared/corpus/swf/*/movie.swf ../shared/corpus/swf-probe/*.swf ../shared/corpus/avm1/*/test.swf; do
  [ -f "$movie" ] && [ "$(stat -c %s "$movie")" -le 65536 ] && cp "$movie" "$root/corpus/seed-$(basename "$(dirname "$movie")")-$(basename "$movie")"
done
"$root/SwfMovie_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$root/findings/" "$root/corpus" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::|==[0-9]+==|SUMMARY|artifact_prefix|Done)' || true
ls -l "$root/findings"
