#!/usr/bin/env bash
# Runs a command on a private virtual display that Wine sees as two monitors side by side, each
# 1280 x 1024 (tests/README.md): one Xvfb screen of 2560 x 1024, which the stand-in Xinerama
# library in LIBRARY_FOLDER reports as two heads, with Wine's X11 driver reading its monitors
# from Xinerama rather than RandR (UseXRandR=N).
# usage: with-two-monitors.sh LIBRARY_FOLDER COMMAND...
set -euo pipefail
if [ -z "${QUILLORA_TWO_MONITORS:-}" ]; then
  exec "$(dirname "$0")/with-xvfb.sh" --screen 2560x1024x24 env QUILLORA_TWO_MONITORS=1 "$0" "$@"
fi
export LD_LIBRARY_PATH="$1${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
shift
# Wine's desktop reads the monitors once, when it starts: the setting goes in first, and this
# prefix's Wine server ends before the command starts the desktop afresh.
"$(dirname "$0")/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1
wineserver -w
exec "$@"
