#!/usr/bin/env bash
# Installs what building, running and testing snowfield needs on Debian 12.
# Usage: scripts/install-deps.sh [run|test]   (test also brings the tools the
# test suite drives: Xvfb, xdotool, Wine, the MinGW cross compiler, peers.)
set -euo pipefail
mode=${1:-test}

run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev
  libgl1-mesa-dri xvfb)
test_packages=(clang libclang-rt-14-dev libgtest-dev libosmesa6-dev zlib1g-dev xdotool x11-utils
  x11-apps imagemagick libopenmpt-dev libxmp-dev g++-mingw-w64-i686 ffmpeg)
wine_packages=(wine wine32:i386)

packages=("${run_packages[@]}")
if [ "$mode" = test ]; then packages+=("${test_packages[@]}" "${wine_packages[@]}"); fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ "$mode" = test ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  rm -f /tmp/.snowfield-apt-updated
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
