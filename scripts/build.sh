#!/usr/bin/env bash
# Installs what is missing, then configures and builds both trees: build/native (portable core,
# tools, native tests) and build/win (everything, cross-compiled with MinGW-w64).
# BUILD_ROOT moves both trees elsewhere (for example one per work tree).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
root=${BUILD_ROOT:-build}
jobs=${JOBS:-$(nproc)}

# Configured on every run (a second or two): a layer folder that gained its CMakeLists.txt joins.
configure() {  # tree, extra cmake arguments...
  local tree=$1; shift
  cmake -S . -B "$root/$tree" -G Ninja "$@" >/dev/null
}
configure native
configure win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
cmake --build "$root/native" -j "$jobs"
cmake --build "$root/win" -j "$jobs"

# One test tree over both, so a single ctest run gives a single summary.
printf 'subdirs("native" "win")\n' > "$root/CTestTestfile.cmake"
