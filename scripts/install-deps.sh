#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need,
# skipping those already present.
#   scripts/install-deps.sh             for the build, the tests and the demo
#   scripts/install-deps.sh --package   the tools that build and check the Debian
#                                       package (its build dependencies are in
#                                       debian/control; build-deb.sh installs them)
set -euo pipefail

if [ "${1:-}" = "--package" ]; then
    packages=(dpkg-dev debhelper lintian)
else
    packages=(
        build-essential cmake ninja-build pkg-config
        qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
        qtwebengine5-dev libqt5webchannel5-dev
        qttools5-dev qttools5-dev-tools
        xvfb xauth dbus python3-dbusmock python3-dbus python3-qrcode
        libnss3-tools openssl
        # the screen reader's view: the accessibility bus and registry, and the reader's AT-SPI binding
        at-spi2-core python3-pyatspi gir1.2-atspi-2.0
        # the login flow and the demo on Wayland: a headless compositor and Qt's platform for it
        weston qtwayland5
        fonts-dejavu-core
        # a CJK font: the Chinese, Japanese and Korean translations in the demo, in
        # docs/states and in tst_translations_layout
        fonts-wqy-microhei
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
