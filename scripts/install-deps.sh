#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Installs the Debian 12 packages that building, testing and the demo need: the
# Build-Depends of debian/control, the test-only ones (<!nocheck>) included, with
# apt-get build-dep on the source tree. Does nothing when they are all there.
#   scripts/install-deps.sh             for the build, the tests and the demo
#   scripts/install-deps.sh --package   also the tools that check the Debian package
#                                       (lintian, autopkgtest)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
package_tools=
case "${1:-}" in
    "") ;;
    --package) package_tools=1 ;;
    -h | --help) usage; exit 0 ;;
    *) usage_error "unknown option: $1" ;;
esac
[ $# -le 1 ] || usage_error "too many arguments"
# The test-only packages are wanted here, whatever build profiles the caller has set.
unset DEB_BUILD_PROFILES

# The tools that check the Debian package.
tools=()
if [ -n "$package_tools" ]; then
    tools=(lintian autopkgtest)
fi
missing_tools=()
for tool in "${tools[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q "install ok installed"; then
        missing_tools+=("$tool")
    fi
done

# dpkg-checkbuilddeps (dpkg-dev, which build-essential brings) answers without
# root and without the network; before the first install it is not there yet.
if command -v dpkg-checkbuilddeps >/dev/null 2>&1 \
    && dpkg-checkbuilddeps "$root/debian/control" >/dev/null 2>&1 \
    && dpkg-query -W -f='${Status}' build-essential 2>/dev/null | grep -q "install ok installed" \
    && [ ${#missing_tools[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing the build and test dependencies of debian/control${missing_tools[*]:+, and ${missing_tools[*]}}"
# Another apt may be running: wait for its lock rather than fail.
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -q
"${apt[@]}" build-dep -y -q --no-install-recommends "$root"
if [ ${#missing_tools[@]} -gt 0 ]; then
    "${apt[@]}" install -y -q --no-install-recommends "${missing_tools[@]}"
fi
