#!/usr/bin/env bash
# Checks the Debian package that build-deb.sh made: its fields and file list,
# then extracts it into a scratch root and loads the plugin from there with the
# host test of an installed tree.
#   scripts/check-deb.sh [DEB_DIR [BUILD_DIR]]
# DEB_DIR (default build-deb/) holds the package; BUILD_DIR (default build/) is
# a build of the same sources with the tests, as scripts/run-tests.sh makes it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb_dir=${1:-"$root/build-deb"}
build_dir=${2:-"$root/build"}

package=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb="$deb_dir/${package}_${version}_${arch}.deb"
checker="$build_dir/tests/tst_host_installed_plugin"
for file in "$deb" "$checker"; do
    if [ ! -f "$file" ]; then
        echo "check-deb: $file is missing" >&2
        exit 1
    fi
done

failed=0
fail() {
    echo "check-deb: $*" >&2
    failed=1
}

# Fields: the runtime dependencies come from the linked libraries.
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "wrong version"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt5core5a libc6 libqt5svg5; do
    [[ "$depends" == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done

# Files: exactly these, owned by root, none executable.
plugin_dir=/usr/lib/$multiarch/pvo-shell/modules
translations_dir=/usr/share/pvo-wechat-auth-plugin/translations
config_data_root=/usr/share/pvo/configs
doc_files=("/usr/share/doc/$package/changelog.gz" "/usr/share/doc/$package/copyright")
expected=$(
    {
        echo "$plugin_dir/libpvo-wechat-auth-plugin.so"
        for ts in "$root"/pvo-wechat-auth-plugin/translations/pvo-wechat-auth-plugin_*.ts; do
            echo "$translations_dir/$(basename "$ts" .ts).qm"
        done
        for app_id in org.orvane.kal.lock org.orvane.kal.lightdm-orvane-greeter; do
            echo "$config_data_root/$app_id/org.orvane.kal.pvo-qrcode-auth-plugin.json"
        done
        printf '%s\n' "${doc_files[@]}"
    } | sort
)
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' <<<"$listing" | sort)
if [ "$actual" != "$expected" ]; then
    fail "unexpected file list:"
    diff -u <(echo "$expected") <(echo "$actual") | tail -n +3 >&2 || true
fi
awk '$2 != "root/root" { print }' <<<"$listing" | grep . >&2 && fail "entries not owned by root"
awk '$1 !~ /^d/ && $1 != "-rw-r--r--" { print }' <<<"$listing" | grep . >&2 && fail "files not of mode 0644"

# Load it from a scratch root.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
PVO_INSTALLED_ROOT="$scratch" \
    PVO_INSTALLED_PLUGIN_DIR="$plugin_dir" \
    PVO_INSTALLED_TRANSLATIONS_DIR="$translations_dir" \
    PVO_INSTALLED_CONFIG_DATA_ROOT="$config_data_root" \
    PVO_INSTALLED_EXTRA_FILES="${doc_files[*]}" \
    QT_QPA_PLATFORM=offscreen \
    "$checker" || fail "the extracted package failed tst_host_installed_plugin"

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "check-deb: $deb is good"
