#!/usr/bin/env bash
# The time Quillora.exe takes to list 1000 small movies named on its command line (per quarter
# of them, so entries that cost more as the list grows show) and 200 movies of 1 MB each (opened
# as one project, so one adding worker makes all the prepared copies), and the slowest answer of
# its window meanwhile, on a virtual display under Wine. Figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=${BUILD_ROOT:-build}
cmake --build "$root/win" --target authoring_bench >/dev/null
export WINEPREFIX="$PWD/$root/win/wineprefix-authoring_bench"
export ALSA_CONFIG_PATH="$PWD/scripts/alsa-null.conf"
scripts/with-xvfb.sh scripts/wine-run.sh "$root/win/tests/authoring_bench.exe" 2>/dev/null
