#!/usr/bin/env bash
# The main job: builds everything, makes the sample project's movies and music from samples/,
# and starts Quillora.exe from the shipped folder under Wine, on the user's display, with them
# named on its command line.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
scripts/build.sh
root=$(realpath "${BUILD_ROOT:-build}")
[ -n "${DISPLAY:-}" ] || { echo "run.sh: Quillora.exe needs a display, and DISPLAY is not set" >&2; exit 1; }

"$root/native/tools/quillora-pack" info samples/Sample.qlp
made="$root/samples"
mkdir -p "$made"
python3 tools/swfmake/swfmake.py samples/Aquarium.json "$made/Aquarium.swf"
python3 tools/swfmake/swfmake.py samples/Clock.json "$made/Clock.swf"
python3 samples/MakeTune.py "$made/Waves.wav"
lame --quiet "$made/Waves.wav" "$made/Waves.mp3"

# Wine sees the Unix root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
cd "$root/win/shipped/Quillora"
WINEPREFIX="$root/win/wineprefix-run" exec "$repo/scripts/wine-run.sh" Quillora.exe \
  "$(winpath "$made/Aquarium.swf")" "$(winpath "$made/Clock.swf")" "$(winpath "$made/Waves.mp3")"
