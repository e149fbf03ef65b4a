#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Runs the shell-level login flow under a Wayland compositor instead of Xvfb: weston's headless backend,
# with the plugin on Qt's wayland platform (qtwayland5). Builds in build/ like scripts/run-tests.sh.
#   scripts/run-wayland-tests.sh            the login end to end, the page's outcomes, sleep and wake, and
#                                           the view's keyboard focus (a Wayland window may stay inactive)
#   scripts/run-wayland-tests.sh -R REGEX   other tests (further arguments go to ctest)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
build_dir="$root/build"
check_ctest_options "$@"

pvo_build "$build_dir" --quiet

if [ $# -eq 0 ]; then
    set -- -R '^tst_(host_login_flow(_outcomes|_sleep)?|web_view)$'
fi

pvo_web_engine_environment

# The compositor's socket lives in a runtime folder of this run alone (Wayland wants it private).
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

socket=pvo-wayland-0
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --width=1280 --height=1024 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        cat "$runtime/weston.log" >&2
        echo "weston did not start" >&2
        exit 1
    fi
    sleep 0.1
done
[ -S "$runtime/$socket" ] || { cat "$runtime/weston.log" >&2; echo "weston made no socket" >&2; exit 1; }

export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
unset DISPLAY

dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$(pvo_test_jobs)" "$@"
