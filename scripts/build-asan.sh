#!/usr/bin/env bash
# Configures and builds the sanitizer tree build/asan: the portable core and the fuzz targets with
# clang, AddressSanitizer and UBSan, instrumented for libFuzzer. With target names, builds only
# those. scripts/test.sh runs its tests, scripts/fuzz.sh fuzzes with its targets.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
tree=${BUILD_ROOT:-build}/asan
CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja -DQUILLORA_SANITIZE=ON >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$tree" -j "${JOBS:-$(nproc)}" "${targets[@]}"
