#!/usr/bin/env bash
# scripts/fuzz.sh [--update-corpus] [TARGET...]: fuzzes the targets of fuzz/ (all by default) in
# the sanitizer tree, each for FUZZ_SECONDS (default 300) at the lowest priority. Each starts from
# its kept corpus (fuzz/corpus/TARGET), its past findings (fuzz/regressions/TARGET) and seeds
# (make_fuzz_seeds, the reference movies and the first frames of the reference MP3 streams); new
# inputs grow build/asan/fuzz-corpus/TARGET, findings land in build/asan/fuzz-findings.
# --update-corpus then merges the kept corpus and the new inputs (-merge=1) into the kept corpus:
# the fewest inputs that reach the same coverage, the seeds themselves left out.
# Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
update=false
[ "${1:-}" != --update-corpus ] || { update=true; shift; }
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(PackageReader MovieProbe IniText PlayFile SaverProject SwfMovie Mp3)
root=${BUILD_ROOT:-build}/asan
seconds=${FUZZ_SECONDS:-300}
scripts/build-asan.sh make_fuzz_seeds "${targets[@]/%/_fuzz}"

seeds=$root/fuzz-seeds
rm -rf "$seeds"
"$root/fuzz/make_fuzz_seeds" "$seeds"
seed() {  # target, bytes, files...: the first bytes of each file, named after its folder and name
  local target=$1 bytes=$2; shift 2
  mkdir -p "$seeds/$target"
  for file in "$@"; do
    [ -f "$file" ] && head -c "$bytes" "$file" > "$seeds/$target/$(basename "$(dirname "$file")")-$(basename "$file")"
  done
  return 0
}
seed SwfMovie 65536 ../shared/corpus/swf/*/movie.swf ../shared/corpus/swf-probe/*.swf ../shared/corpus/avm1/*/test.swf
seed Mp3 4096 ../shared/corpus/mp3/*.bit
seed SaverProject 65536 samples/Sample.qlp

# Sanitized frames are about ten times the size of a release build's: the script machine's 256
# nested calls need more than the default 8 MiB of stack here (release builds fit in 2 MiB).
ulimit -s 65536
mkdir -p "$root/fuzz-findings"
for target in "${targets[@]}"; do
  binary=$root/fuzz/${target}_fuzz corpus=$root/fuzz-corpus/$target
  mkdir -p "$corpus"
  inputs=()
  for folder in fuzz/corpus/$target fuzz/regressions/$target $seeds/$target; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  echo "== ${target}_fuzz for ${seconds}s"
  # The longest seed sets the longest input (at least 4 KiB).
  nice -n 19 "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$root/fuzz-findings/${target}-" "$corpus" "${inputs[@]}" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==|SUMMARY|artifact_prefix|Done)' || true
  if $update; then
    merged=$root/fuzz-merged/$target
    rm -rf "$merged" && mkdir -p "$merged" fuzz/corpus/"$target"
    # The kept corpus is replaced only by a merge that ran to its end.
    if nice -n 19 "$binary" -merge=1 -timeout=10 -rss_limit_mb=2048 "$merged" fuzz/corpus/"$target" "$corpus" \
         > "$merged.log" 2>&1; then
      rm -rf fuzz/corpus/"$target" && mv "$merged" fuzz/corpus/"$target"
    else
      echo "merge failed, kept corpus unchanged: $merged.log"
    fi
    echo "kept corpus: $(find fuzz/corpus/"$target" -type f | wc -l) files, $(du -sh --apparent-size fuzz/corpus/"$target" | cut -f1)"
  fi
done
ls -l "$root/fuzz-findings"
