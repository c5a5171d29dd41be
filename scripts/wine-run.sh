#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix, creating the prefix
# on first use. WINEPREFIX comes from the test's environment; the lock keeps parallel tests
# from creating it twice.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build tree}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win64
# No Mono or Gecko installer prompts: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run: Wine is not installed (scripts/setup.sh installs it)" >&2; exit 127; }

# Wine links the user's Desktop, Documents and similar folders to the Unix home folder; tests
# that write shortcuts there would leave files outside the prefix, so those links become plain
# folders of the prefix.
outside_links() { find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l 2>/dev/null; }

if [ ! -f "$WINEPREFIX/.ready" ] || [ -n "$(outside_links)" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
    [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "wine-run: could not create the Wine prefix $WINEPREFIX" >&2; exit 1; }
  fi
  outside_links | while IFS= read -r link; do rm -f "$link" && mkdir -p "$link"; done
  touch "$WINEPREFIX/.ready"
  exec 9>&-
fi
exec "$wine" "$@"
