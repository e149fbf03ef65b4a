#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Builds the Debian package of the plugin and checks it with lintian.
#   scripts/build-deb.sh [OUTPUT_DIR]    (default: build-deb/ in the source tree)
# Installs what debian/control names first (scripts/install-deps.sh --package).
# The source tree is copied to a temporary folder and built there, so that no
# build file is left beside the sources. OUTPUT_DIR receives the .deb files and
# lintian.txt. Fails when lintian reports an error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    -*) usage_error "unknown option: $1" ;;
esac
[ $# -le 1 ] || usage_error "too many arguments"
output=${1:-"$root/build-deb"}
mkdir -p "$output"
output=$(cd "$output" && pwd)

pvo_install_deps --package

package=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_dir="$work/$package-$version"
"$root/scripts/copy-sources.sh" "$source_dir"

cd "$source_dir"
start=$(date +%s)
# As many jobs as this process may use cores (nproc follows the CPU affinity).
dpkg-buildpackage -b -us -uc --jobs-try="$(nproc)"
echo "dpkg-buildpackage took $(($(date +%s) - start)) s on $(nproc) cores"

changes="$work/${package}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
status=0
lintian --display-info --fail-on error "$changes" >"$output/lintian.txt" 2>&1 || status=$?
cat "$output/lintian.txt"

rm -f "$output/${package}"_*.deb "$output/${package}"-dbgsym_*.deb
cp "$work"/*.deb "$output"/
ls -l "$output"/*.deb
if [ "$status" -ne 0 ]; then
    echo "lintian found errors" >&2
    exit "$status"
fi
