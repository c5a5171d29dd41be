#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private prefix, creating the prefix
# on first use. WINEPREFIX comes from the test's environment; the locks keep parallel tests
# from creating a prefix twice.
#
# Every prefix of a tree is a copy of one pristine prefix ("wineprefix-template" beside it) that
# wineboot makes once: the programs and libraries, nearly all of a prefix's 700 MB, are hard
# links (Wine never writes them in place), every other file is a copy of its own. Twenty GUI
# test prefixes then cost a few MiB each instead of a wineboot and 700 MB each.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build tree}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEARCH=win64
# No Mono or Gecko installer prompts: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run: Wine is not installed (scripts/setup.sh installs it)" >&2; exit 127; }
template="$(dirname "$WINEPREFIX")/wineprefix-template"

# Wine links the user's Desktop, Documents and similar folders to the Unix home folder; tests
# that write shortcuts there would leave files outside the prefix, so those links become plain
# folders of the prefix.
outside_links() { find "$1/drive_c/users" -mindepth 2 -maxdepth 2 -type l 2>/dev/null; }
own_folders() { outside_links "$1" | while IFS= read -r link; do rm -f "$link" && mkdir -p "$link"; done; }

make_template() {
  exec 8>"$template.lock"
  flock 8
  if [ ! -f "$template/.ready" ]; then
    rm -rf "$template"
    # Made without a display, so every prefix starts the same wherever the first test runs.
    env -u DISPLAY WINEPREFIX="$template" "$wine" wineboot --init >/dev/null 2>&1 || true
    WINEPREFIX="$template" wineserver -w || true
    [ -f "$template/drive_c/windows/system32/kernel32.dll" ] ||
      { echo "wine-run: could not create the Wine prefix $template" >&2; exit 1; }
    own_folders "$template"
    rm -f "$template/wineserver"
    touch "$template/.ready"
  fi
  exec 8>&-
}

clone_template() {
  rm -rf "$WINEPREFIX"
  cp -al "$template" "$WINEPREFIX"
  find "$WINEPREFIX" -type f ! -name '*.dll' ! -name '*.exe' -exec sh -c \
    'for file; do cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file"; done' sh {} +
}

if [ ! -f "$WINEPREFIX/.ready" ] || [ -n "$(outside_links "$WINEPREFIX")" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    make_template
    clone_template
  fi
  own_folders "$WINEPREFIX"
  touch "$WINEPREFIX/.ready"
  exec 9>&-
fi
exec "$wine" "$@"
