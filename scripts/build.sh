#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Installs what debian/control names, configures and builds the tree: the one way every script here does
# it. Run by itself it builds everything:
#   scripts/build.sh              in build/
#   scripts/build.sh --sanitize   with AddressSanitizer and UBSan, in build-sanitize/
# The other scripts source it and call:
#   pvo_install_deps [--package]                       scripts/install-deps.sh
#   pvo_build DIR [--sanitize] [--quiet] [TARGET...]    configure DIR (Ninja, RelWithDebInfo) and build
#                                                       it, or only the targets named
#   pvo_web_engine_environment                          what QtWebEngine needs of the environment here
#   pvo_test_jobs                                       how many test programs ctest runs side by side

pvo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

pvo_install_deps() {
    "$pvo_root/scripts/install-deps.sh" "$@"
}

pvo_build() {
    local dir=$1 sanitize=OFF quiet= targets=()
    shift
    while [ $# -gt 0 ]; do
        case "$1" in
            --sanitize) sanitize=ON ;;
            --quiet) quiet=1 ;;
            *) targets+=(--target "$1") ;;
        esac
        shift
    done
    pvo_install_deps
    if [ -n "$quiet" ]; then
        cmake -S "$pvo_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVO_SANITIZE="$sanitize" >/dev/null
    else
        cmake -S "$pvo_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVO_SANITIZE="$sanitize"
    fi
    # As many jobs as this process may use cores (nproc follows the CPU affinity), or PVO_BUILD_JOBS.
    cmake --build "$dir" -j "${PVO_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
}

pvo_web_engine_environment() {
    # QtWebEngine refuses to start as root with its sandbox on.
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
}

pvo_test_jobs() {
    # The programs spend most of their time waiting on the flow's own timers (four side by side keep two
    # cores about a third busy), but a fresh page must still load within its 10 s on a loaded machine.
    local cores
    cores=$(nproc)
    echo $((cores < 4 ? 4 : (cores > 8 ? 8 : cores)))
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    . "$pvo_root/scripts/usage.sh"
    case "${1:-}" in
        --sanitize) pvo_build "$pvo_root/build-sanitize" --sanitize ;;
        "") pvo_build "$pvo_root/build" ;;
        -h | --help) usage ;;
        *) usage_error "unknown option: $1" ;;
    esac
fi
