#!/usr/bin/env bash
# The main job: builds everything and runs the newest program on the sample project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
root=${BUILD_ROOT:-build}
"$root/native/tools/quillora-pack" info samples/Sample.qlp
