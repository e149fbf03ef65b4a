#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Sets up a Debian 12 machine, builds, and runs the whole test suite under Xvfb: the functional programs
# side by side (ctest -LE perf), then the perf runs one at a time (ctest -L perf: pauses of the GUI thread
# and the other real-time bounds, which the functional programs only log).
#   scripts/run-tests.sh              the normal build, in build/
#   scripts/run-tests.sh --sanitize   with AddressSanitizer and UBSan, in build-sanitize/
#   scripts/run-tests.sh --loaded     beside a busy loop on every core this process may use (as `stress`
#                                     does; started after the build, stopped at the end whatever happens),
#                                     to show the suite steady on a loaded machine; goes with --sanitize
# Further arguments go to ctest (for example -R tst_http_request); a leg they leave empty is skipped.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
sanitize=
loaded=
build_dir="$root/build"
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize)
            sanitize=--sanitize
            build_dir="$root/build-sanitize"
            ;;
        --loaded) loaded=1 ;;
        -h | --help) usage; exit 0 ;;
        *) break ;;
    esac
    shift
done
check_ctest_options "$@"

pvo_build "$build_dir" $sanitize

pvo_web_engine_environment
if [ -n "$sanitize" ]; then
    # Qt and the web engine keep process-wide caches until exit; leaks are not
    # what this build looks for.
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

busy=()
leg=
stop_busy() {
    if [ ${#busy[@]} -gt 0 ]; then
        kill "${busy[@]}" 2>/dev/null || true
        wait "${busy[@]}" 2>/dev/null || true
        busy=()
    fi
}
stop_leg() {
    if [ -n "$leg" ]; then
        # The leg's process group: the bus, the display, ctest and its tests.
        kill -TERM -- "-$leg" 2>/dev/null || true
        wait "$leg" 2>/dev/null || true
        leg=
    fi
}
trap stop_busy EXIT
# A signal ends the running leg and the script at once (the legs run in the background, so that the trap
# is not held back until a leg ends); the EXIT trap then stops the loops.
trap 'stop_leg; exit 130' INT
trap 'stop_leg; exit 143' TERM HUP
if [ -n "$loaded" ]; then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        busy+=($!)
    done
    echo "run-tests: ${#busy[@]} busy loops beside the suite"
fi

selected() {
    ctest --test-dir "$build_dir" -N "$@" | sed -n 's/^Total Tests: //p'
}
functional=$(selected -LE perf "$@")
perf=$(selected -L perf "$@")
if [ "$functional" = 0 ] && [ "$perf" = 0 ]; then
    echo "run-tests: no test matches: $*" >&2
    exit 1
fi

# A session bus of its own for each leg: without one, libdbus autolaunches a
# session daemon from inside a test (by forking a threaded process, which can
# deadlock under AddressSanitizer) and leaves it running afterwards.
run_ctest() {
    local code=0
    # In a process group of its own (setsid), which stop_leg ends as a whole.
    setsid dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$build_dir" --output-on-failure --no-tests=error "$@" &
    leg=$!
    wait "$leg" || code=$?
    leg=
    return "$code"
}
status=0
start=$(date +%s)
if [ "$functional" != 0 ]; then
    run_ctest -j "$(pvo_test_jobs)" -LE perf "$@" || status=$?
    echo "run-tests: functional leg took $(($(date +%s) - start)) s"
fi
if [ "$perf" != 0 ]; then
    perf_start=$(date +%s)
    run_ctest -L perf "$@" || status=$?
    echo "run-tests: perf leg took $(($(date +%s) - perf_start)) s"
fi
exit "$status"
