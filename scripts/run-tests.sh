#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Sets up a Debian 12 machine, builds, and runs the whole test suite under Xvfb.
#   scripts/run-tests.sh              the normal build, in build/
#   scripts/run-tests.sh --sanitize   with AddressSanitizer and UBSan, in build-sanitize/
# Further arguments go to ctest (for example -R tst_http_request).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
sanitize=OFF
build_dir="$root/build"
case "${1:-}" in
    --sanitize)
        sanitize=ON
        build_dir="$root/build-sanitize"
        shift
        ;;
    -h | --help) usage; exit 0 ;;
esac
check_ctest_options "$@"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVO_SANITIZE="$sanitize"
cmake --build "$build_dir" -j "$(nproc)"

cores=$(nproc)
jobs=$((cores < 4 ? 4 : (cores > 8 ? 8 : cores)))

# QtWebEngine refuses to start as root with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ "$sanitize" = ON ]; then
    # Qt and the web engine keep process-wide caches until exit; leaks are not
    # what this build looks for.
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

# A session bus of its own for the run: without one, libdbus autolaunches a
# session daemon from inside a test (by forking a threaded process, which can
# deadlock under AddressSanitizer) and leaves it running afterwards.
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
