#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs every Debian package the build, the tests and the demo need.
# Non-interactive and safe to run more than once.
set -eu

PACKAGES="
  build-essential cmake ninja-build git pkg-config ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-declarative-private-dev qt6-base-private-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-shadertools-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qtqml
  qml6-module-qttest qml6-module-qtmultimedia qml6-module-qt5compat-graphicaleffects qml6-module-qtqml-models qml6-module-qtcore
  qt6-multimedia-dev qt6-svg-dev qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  libqrcodegencpp-dev libzxing-dev qt6-image-formats-plugins qrencode
  libcpp-httplib-dev libssl-dev
  fonts-inter fonts-noto-core fonts-noto-cjk
  iso-flags-svg librsvg2-bin libglib2.0-bin gsettings-desktop-schemas
  xvfb xauth libgl1-mesa-dri mesa-utils
  dbus dbus-x11 dbus-user-session gnome-keyring libsecret-tools python3-dbusmock
  openbox dunst haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils
  at-spi2-core python3-pyatspi xdotool x11-utils
  clang libclang-rt-14-dev
  clang-format clang-tidy clazy shellcheck
  python3 curl microsocks libbenchmark-dev time
  desktop-file-utils appstream dpkg-dev file lintian
"

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "setup: every package is installed"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
