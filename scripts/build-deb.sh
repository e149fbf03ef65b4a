#!/usr/bin/env bash
# Builds the Debian package of the plugin and checks it with lintian.
#   scripts/build-deb.sh [OUTPUT_DIR]    (default: build-deb/ in the source tree)
# The source tree is copied to a temporary folder and built there, so that no
# build file is left beside the sources. OUTPUT_DIR receives the .deb files and
# lintian.txt. Fails when lintian reports an error.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output=${1:-"$root/build-deb"}
mkdir -p "$output"
output=$(cd "$output" && pwd)

"$root/scripts/install-deps.sh" --package

package=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
project_version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$root/CMakeLists.txt" | head -n 1)
if [ "$version" != "$project_version" ]; then
    echo "debian/changelog is at $version but CMakeLists.txt at $project_version" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source_dir="$work/$package-$version"
mkdir "$source_dir"

# The files that belong to the sources: from git when this is a checkout
# (tracked and new files, without what .gitignore names), else all but build
# folders.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
                printf '%s\0' "$file"
            fi
        done |
        tar -C "$root" --null --no-recursion -T - -cf - | tar -C "$source_dir" -xf -
else
    tar -C "$root" --exclude='./build*' --exclude='./_build*' -cf - . | tar -C "$source_dir" -xf -
fi

cd "$source_dir"
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get build-dep -y -q --no-install-recommends "$source_dir"
fi

start=$(date +%s)
# As many jobs as this process may use cores (nproc follows the CPU affinity).
dpkg-buildpackage -b -us -uc --jobs-try="$(nproc)"
echo "dpkg-buildpackage took $(($(date +%s) - start)) s"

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
