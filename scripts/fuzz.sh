#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build/fuzz) and runs each for FUZZ_SECONDS
# (default 300) from seeds made by make_fuzz_seeds; the corpora grow in build/fuzz/corpus.
# Findings land in build/fuzz/findings. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
root=${BUILD_ROOT:-build}/fuzz
seconds=${FUZZ_SECONDS:-300}
[ -f "$root/build.ninja" ] || CXX=clang++ cmake -S fuzz -B "$root" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root" -j "${JOBS:-2}"
"$root/make_fuzz_seeds" "$root/corpus/package" "$root/corpus/movie"
mkdir -p "$root/findings"
status=0
for target in PackageReader:package MovieProbe:movie; do
  name=${target%%:*} corpus=${target##*:}
  echo "== ${name}_fuzz for ${seconds}s"
  "$root/${name}_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$root/findings/${name}-" "$root/corpus/$corpus" 2>&1 | grep -E '^(#[0-9]+ +DONE|stat::|==[0-9]+==|SUMMARY|artifact_prefix|Done)' || status=$?
done
ls -l "$root/findings"
exit 0
