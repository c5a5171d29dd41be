#!/usr/bin/env bash
# The whole test suite: builds the three trees, then runs the native tests, the Windows tests
# under Wine (GUI tests start their own Xvfb) and the sanitizer tree's unit tests and fuzz input
# replays in one ctest run that ends with its summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/build-asan.sh
root=${BUILD_ROOT:-build}
printf 'subdirs("native" "win" "asan")\n' > "$root/CTestTestfile.cmake"
# One persistent Wine server for the whole run instead of one per test program. Its helper
# services start with the warm-up call, so they hold no test's output pipe open.
export WINEPREFIX="$PWD/$root/win/wineprefix"
# Sound goes to an ALSA null device, set before the shared prefix is made (tests use the same).
export ALSA_CONFIG_PATH="$PWD/scripts/alsa-null.conf"
scripts/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1 || true
wineserver -w
wineserver -p 60
scripts/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
ctest --test-dir "$root" -j "${JOBS:-$(nproc)}" --output-on-failure --timeout 900 || status=$?
wineserver -k 2>/dev/null || true
exit $status
