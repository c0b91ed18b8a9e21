#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the client use.
# Idempotent: only missing packages are installed, and the package index is
# refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache python3
  # Qt 6 and its companions
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  # data, text and numbers
  nlohmann-json3-dev libsqlite3-dev libicu-dev libphonenumber-dev libssl-dev
  # media: calls and playback
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  libnice-dev libmpv-dev
  # QR codes
  libqrencode-dev mingw-w64 libfido2-dev fonts-materialdesignicons-webfont
  # tests and benchmarks: stand-in service, test framework, keyring on a private bus
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  dbus gnome-keyring
)

"$(dirname "$0")/fetch-fonts.sh"; missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
