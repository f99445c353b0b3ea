#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and tests with, and any named on the
# command line (scripts/fuzz.sh adds its compiler). Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev
  qt6-base-private-dev  # a test reads the title bar text the window system makes
  librtmidi-dev jackd2 libjack-jackd2-dev
  googletest libgtest-dev
  ccache lld  # faster rebuilds and links; the build works without them
  fonts-dejavu-core  # text in the offscreen screenshots
  libqt6svg6  # draws the window icon from its SVG
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
