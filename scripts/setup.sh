#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: safe to run again on a machine that already has them.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libjpeg-dev
  libcairo2-dev libpango1.0-dev fonts-liberation2
  # outside checkers used by the tests
  ngspice libxml2-utils libjpeg-turbo-progs python3-yaswfp imagemagick unrtf
  # the design fuzz target validates its documents against the grammar
  libxml2-dev
  # the built-in font movie's outlines (build time only)
  libfreetype-dev
  # the desktop program and its tests under a virtual display
  libwxgtk3.2-dev libxtst-dev xvfb xauth xdotool python3-dogtail at-spi2-core dbus dbus-x11
  desktop-file-utils
  # printed pages checked as PDF; help pages opened in the desktop's browser
  poppler-utils xdg-utils
  # sound: WAV files checked with sox; the desktop's sound output
  sox portaudio19-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  # Only installing needs root; a machine that has every package needs
  # nothing from this script.
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup.sh: run this script as root to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "setup.sh: all packages present"
