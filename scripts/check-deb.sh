#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Checks the Debian package that build-deb.sh made: its fields and file list,
# then extracts it into a scratch root and loads the plugin from there with the
# host test of an installed tree, then runs the package's autopkgtest
# (debian/tests) on this machine: it installs the package (with sudo when not
# root) and runs the same test against the installed files.
#   scripts/check-deb.sh [--no-autopkgtest] [DEB_DIR [BUILD_DIR]]
# DEB_DIR (default build-deb/) holds the package; BUILD_DIR (default build/) is
# a build of the same sources with the tests, as scripts/run-tests.sh makes it.
# A package that was not installed before is removed again afterwards.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
run_autopkgtest=1
positional=()
while [ $# -gt 0 ]; do
    case "$1" in
        --no-autopkgtest) run_autopkgtest= ;;
        -h | --help) usage; exit 0 ;;
        -*) usage_error "unknown option: $1" ;;
        *) positional+=("$1") ;;
    esac
    shift
done
[ ${#positional[@]} -le 2 ] || usage_error "too many arguments"
deb_dir=${positional[0]:-"$root/build-deb"}
build_dir=${positional[1]:-"$root/build"}

if [ -n "$run_autopkgtest" ]; then
    pvo_install_deps --package
fi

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
recommends=$(dpkg-deb -f "$deb" Recommends)
for service in network-manager logind ca-certificates; do
    [[ "$recommends" == *"$service"* ]] || fail "Recommends lacks $service: $recommends"
done

# Files: exactly these, owned by root, none executable but the set-up check.
plugin_dir=/usr/lib/$multiarch/pvo-shell/modules
translations_dir=/usr/share/pvo-wechat-auth-plugin/translations
config_data_root=/usr/share/pvo/configs
check_tool=/usr/bin/pvo-wechat-auth-check
doc_files=("/usr/share/doc/$package/admin-guide.md.gz" "/usr/share/doc/$package/changelog.gz"
    "/usr/share/doc/$package/copyright" "/usr/share/doc/$package/README.Debian"
    "/usr/share/doc/$package/examples/README"
    "/usr/share/doc/$package/examples/org.orvane.kal.lock/org.orvane.kal.pvo-qrcode-auth-plugin.json"
    "/usr/share/doc/$package/examples/org.orvane.kal.lightdm-orvane-greeter/org.orvane.kal.pvo-qrcode-auth-plugin.json"
    "$check_tool" /usr/share/man/man1/pvo-wechat-auth-check.1.gz)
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
awk -v tool=".$check_tool" '$1 !~ /^d/ && $1 != ($6 == tool ? "-rwxr-xr-x" : "-rw-r--r--") { print }' <<<"$listing" |
    grep . >&2 && fail "files not of mode 0644 (0755 for $check_tool)"

# QtWebEngine refuses to start as root with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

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

# The autopkgtest, with autopkgtest's null server: on this machine, on the sources
# as they are in git (no build folders), with the suite's test program.
if [ -n "$run_autopkgtest" ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    was_installed=
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        was_installed=1
    fi
    tree="$scratch/source"
    "$root/scripts/copy-sources.sh" "$tree"
    # Another apt may be running: wait for its lock rather than fail.
    printf 'DPkg::Lock::Timeout "600";\n' >"$scratch/apt.conf"
    status=0
    "${sudo_cmd[@]}" env APT_CONFIG="$scratch/apt.conf" \
        autopkgtest --env=PVO_INSTALLED_CHECKER="$(cd "$(dirname "$checker")" && pwd)/$(basename "$checker")" \
        --output-dir "$scratch/autopkgtest" "$deb" "$tree" -- null || status=$?
    if [ -z "$was_installed" ]; then
        "${sudo_cmd[@]}" env APT_CONFIG="$scratch/apt.conf" dpkg -r "$package" >/dev/null || true
    fi
    if [ "$status" -ne 0 ]; then
        fail "the autopkgtest failed (exit $status)"
    fi
    "${sudo_cmd[@]}" rm -rf "$scratch/autopkgtest"
fi

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "check-deb: $deb is good"
