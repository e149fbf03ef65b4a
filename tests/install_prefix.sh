#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# A build folder configured for /usr/local and configured again with
# -DCMAKE_INSTALL_PREFIX=/usr installs everything under /usr (and /etc); a
# location given on the command line stays where it was given. Checked on the
# install scripts CMake writes, without building: configure only.
#   tests/install_prefix.sh SOURCE_DIR CMAKE_COMMAND
set -euo pipefail

source_dir=$1
cmake_command=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

configure() {
    "$cmake_command" -S "$source_dir" -B "$work/build" -G Ninja -DPVO_BUILD_TESTS=OFF -DPVO_BUILD_DEV=OFF "$@" \
        >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log" >&2
        exit 1
    }
}

cached() {
    sed -n "s|^$1:[A-Z]*=||p" "$work/build/CMakeCache.txt"
}

# Every destination of every install rule, as the install scripts hold it.
destinations() {
    find "$work/build" -name cmake_install.cmake -print0 | xargs -0 grep -ho 'DESTINATION "[^"]*"' | sort -u
}

# The paths compiled into the plugin and the toolkit stand-in.
compiled_paths() {
    grep -o 'PVO_[A-Z_]*\(DIR\|ROOT\)=\\"[^\\]*' "$work/build/build.ninja" | sort -u
}

expect_locations() {
    local prefix=$1 translations=$2 plugin=$3 data=$4 sysconf=$5
    [ "$(cached CMAKE_INSTALL_PREFIX)" = "$prefix" ] || fail "prefix: $(cached CMAKE_INSTALL_PREFIX)"
    [ "$(cached PVO_TRANSLATIONS_DIR)" = "$translations" ] || fail "PVO_TRANSLATIONS_DIR: $(cached PVO_TRANSLATIONS_DIR), expected $translations"
    [ "$(cached PVO_PLUGIN_INSTALL_DIR)" = "$plugin" ] || fail "PVO_PLUGIN_INSTALL_DIR: $(cached PVO_PLUGIN_INSTALL_DIR), expected $plugin"
    [ "$(cached PVO_CONFIG_DATA_ROOT)" = "$data" ] || fail "PVO_CONFIG_DATA_ROOT: $(cached PVO_CONFIG_DATA_ROOT), expected $data"
    [ "$(cached PVO_CONFIG_SYSCONF_ROOT)" = "$sysconf" ] || fail "PVO_CONFIG_SYSCONF_ROOT: $(cached PVO_CONFIG_SYSCONF_ROOT), expected $sysconf"
}

# GNUInstallDirs puts libraries into lib/<multiarch> for the prefix /usr on Debian.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

configure -DCMAKE_INSTALL_PREFIX=/usr/local
expect_locations /usr/local /usr/local/share/pvo-wechat-auth-plugin/translations lib/pvo-shell/modules \
    /usr/local/share/pvo/configs /usr/local/etc/pvo/configs

configure -DCMAKE_INSTALL_PREFIX=/usr
expect_locations /usr /usr/share/pvo-wechat-auth-plugin/translations "lib/$multiarch/pvo-shell/modules" \
    /usr/share/pvo/configs /etc/pvo/configs
# Destinations are relative to the prefix ("${CMAKE_INSTALL_PREFIX}/...") or absolute under /usr or /etc.
destinations >"$work/destinations"
if grep -v -e 'DESTINATION "${CMAKE_INSTALL_PREFIX}/' -e 'DESTINATION "/usr/' -e 'DESTINATION "/etc/' \
    "$work/destinations" >&2 || grep /usr/local "$work/destinations" >&2; then
    fail "install destinations outside /usr and /etc after the reconfiguration"
fi
grep -q "lib/$multiarch/pvo-shell/modules" "$work/destinations" || fail "the plugin is not installed into lib/$multiarch"
compiled_paths >"$work/compiled"
if grep /usr/local "$work/compiled" >&2; then
    fail "paths compiled into the plugin still name /usr/local"
fi
[ "$(wc -l <"$work/compiled")" -ge 3 ] || fail "the compiled-in paths were not found in build.ninja"

# A location given on the command line stays; the others follow the prefix back.
configure -DPVO_TRANSLATIONS_DIR=/opt/pvo/translations
configure -DCMAKE_INSTALL_PREFIX=/usr/local
expect_locations /usr/local /opt/pvo/translations lib/pvo-shell/modules \
    /usr/local/share/pvo/configs /usr/local/etc/pvo/configs

[ "$status" -eq 0 ] && echo "the locations follow the prefix"
exit "$status"
