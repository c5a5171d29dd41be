#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Quiet and idempotent:
# packages already present are skipped, so a second run costs only the dpkg query.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  zlib1g-dev libz-mingw-w64-dev
  googletest libgtest-dev libstb-dev fonts-dejavu-core
  wine wine64 xvfb xauth x11-utils libx11-dev libxinerama-dev
  clang libclang-rt-14-dev
  imagemagick mpg123 lame python3 gzip pigz time
  librsvg2-bin fp-utils libcairo2-dev
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
