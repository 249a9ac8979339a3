#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the application need.
# Idempotent: installs only what is missing; runs apt-get update at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config openssl ca-certificates iproute2
  qt6-base-dev qt6-declarative-dev qt6-tools-dev qt6-5compat-dev
  qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick qml6-module-qt-labs-platform
  libqt6svg6 qt6-svg-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus dbus-daemon dbus-x11 coreutils
  qt6-webengine-dev qml6-module-qtwebengine qt6-webchannel-dev qml6-module-qtwebchannel
  libcpp-httplib-dev libssl-dev libicu-dev
  libmpv-dev ffmpeg
  xvfb x11-apps imagemagick mesa-utils libgl1-mesa-dri xauth
  clang libclang-rt-14-dev llvm-14
  desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
