#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the client use.
# Idempotent: only missing packages are installed, and the package index is
# refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache python3 clang-format
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # Qt 6 and its companions
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libfontconfig-dev libfreetype-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-dev
  # data, text and numbers
  nlohmann-json3-dev libsimdjson-dev libsqlite3-dev libicu-dev libphonenumber-dev
  # passkeys: security keys, and the software authenticator of the tests
  libfido2-dev libssl-dev
  # media: calls and playback
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  libnice-dev libmpv-dev
  # the two-peer call test: its own network namespace with a veth pair
  iproute2 util-linux
  # QR codes and the line-icon font
  libqrencode-dev fonts-materialdesignicons-webfont
  # glyphs for Japanese, Korean and Chinese texts, which the interface font lacks
  fonts-noto-cjk
  # country flags of the number search
  fonts-noto-color-emoji
  # the Windows host, cross-compiled to keep it buildable
  mingw-w64
  # tests and benchmarks: stand-in service, test framework, keyring on a private bus
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  # tests only: reading QR codes back
  libzbar-dev
  dbus gnome-keyring
  # time-zone tests run under named zones (America/New_York, Asia/Tokyo)
  tzdata
  # the start-up benchmark and the start runs under an X server, and the
  # benchmark's stored session for a signed-in start
  xvfb libsecret-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface font comes from the npm registry; without it the client falls
# back to the system font, so a failed fetch only warns.
"$(dirname "$0")/fetch-fonts.sh" || echo "warning: the Hanken Grotesk font could not be fetched" >&2
