#!/usr/bin/env bash
# The threaded parts of the portable core under ThreadSanitizer: the package builder's tests
# (entries compressed in parallel) and the sound mixer's, in the tree build/tsan (GCC). Prints
# the tests' summary and any race report. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
tree=${BUILD_ROOT:-build}/tsan
cmake -S . -B "$tree" -G Ninja -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$tree" -j "${JOBS:-$(nproc)}" --target common_test swf_player_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# What the tree's tests get from ctest: the reference corpus and their own temporary folder.
export QUILLORA_SHARED="${QUILLORA_SHARED:-$PWD/../shared}" TEST_TMPDIR="$(realpath "$tree")/test-tmp"
(cd common && "../$tree/common/common_test" --gtest_filter='Package*.*')
(cd swf/player && "../../$tree/swf/player/swf_player_test" --gtest_filter='SwfSound.*')
