#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# What a GUI test needs from the session, for a plain `ctest` run: a virtual display and a session
# bus, started once for the run when the environment has none (scripts/run-tests.sh gives both, and
# then nothing is started here). CTest calls it as the fixture of every test.
#   tests/session-fixture.sh start DIR          start what is missing; DIR/env names it
#   tests/session-fixture.sh run DIR PROGRAM... run PROGRAM with what DIR/env names
#   tests/session-fixture.sh stop DIR           stop what start started, remove DIR
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"

stop_started() {
    local dir=$1 pid_file pid
    for pid_file in "$dir"/*.pid; do
        [ -f "$pid_file" ] || continue
        pid=$(cat "$pid_file")
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
        fi
        rm -f "$pid_file"
    done
}

start() {
    local dir=$1
    mkdir -p "$dir"
    # A run that was interrupted before its stop step leaves its processes behind: end them first.
    stop_started "$dir"
    rm -f "$dir/env"
    : >"$dir/env"

    if [ -z "${DISPLAY:-}" ]; then
        rm -f "$dir/display"
        # -displayfd: Xvfb picks a free display and writes its number once it accepts clients. All
        # of its descriptors go to files, so that CTest does not wait on them.
        setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
            3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
        echo $! >"$dir/xvfb.pid"
        local waited=0
        while [ ! -s "$dir/display" ]; do
            if ! kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null || [ "$waited" -ge 200 ]; then
                echo "session-fixture: Xvfb did not start:" >&2
                cat "$dir/xvfb.log" >&2
                exit 1
            fi
            sleep 0.05
            waited=$((waited + 1))
        done
        echo "export DISPLAY=\"\${DISPLAY:-:$(tr -d '\n' <"$dir/display")}\"" >>"$dir/env"
        echo "session-fixture: started Xvfb on :$(tr -d '\n' <"$dir/display")"
    fi

    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        # Without a session bus libdbus would autolaunch one from inside a test and leave it running.
        dbus-daemon --session --fork --nopidfile --address="unix:path=$dir/session-bus" \
            --print-address=3 --print-pid=4 3>"$dir/bus-address" 4>"$dir/dbus.pid" \
            </dev/null >"$dir/dbus.log" 2>&1
        echo "export DBUS_SESSION_BUS_ADDRESS=\"\${DBUS_SESSION_BUS_ADDRESS:-$(tr -d '\n' <"$dir/bus-address")}\"" \
            >>"$dir/env"
        echo "session-fixture: started a session bus at $(tr -d '\n' <"$dir/bus-address")"
    fi
}

case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    start | stop | run) [ $# -ge 2 ] || usage_error "$1 needs a folder" ;;
    *) usage_error "unknown command: ${1:-}" ;;
esac

command=$1
dir=$2
shift 2
case "$command" in
    start) start "$dir" ;;
    stop)
        stop_started "$dir"
        rm -rf "$dir"
        ;;
    run)
        [ $# -gt 0 ] || usage_error "run needs a program"
        # Values the environment has win over the fixture's.
        if [ -f "$dir/env" ]; then
            # shellcheck disable=SC1091
            . "$dir/env"
        fi
        # QtWebEngine refuses to start as root with its sandbox on.
        if [ "$(id -u)" -eq 0 ]; then
            export QTWEBENGINE_DISABLE_SANDBOX=1
        fi
        exec "$@"
        ;;
esac
