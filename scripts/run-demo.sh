#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Sets up a Debian 12 machine, builds, and runs the demo: the plugin on a lock screen stand-in, with a
# private system bus, the five stand-in services and the development online-login service, all on
# 127.0.0.1 and inside one temporary folder that goes when the demo ends.
#   scripts/run-demo.sh                         a window; scan by opening the printed phone page
#   scripts/run-demo.sh --headless [--shots DIR] under Xvfb: logs in by itself and saves pictures
#                                               (chosen by itself when there is no display)
#   scripts/run-demo.sh --wayland [...]         on Wayland: in the running compositor, or with
#                                               --headless under weston's headless backend
#   --expect NAME   headless: the account the shell must hear of (default alice)
#   --quiet         do not echo the host's log
# While it runs, scripts/demo-control.sh changes the world (network, sleep, binding, locale, scans).
# Headless, it prints how long the shell's callback came after the phone page's confirmation.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
build_dir="$root/build"

headless=
wayland=
shots=
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) headless=1 ;;
        --wayland) wayland=1 ;;
        --shots | --expect)
            [ $# -ge 2 ] || usage_error "$1 needs a value"
            if [ "$1" = --shots ]; then shots="$2"; else extra+=("$1" "$2"); fi
            shift
            ;;
        --shots=*) shots="${1#--shots=}" ;;
        --expect=* | --quiet) extra+=("$1") ;;
        -h | --help) usage; exit 0 ;;
        *) usage_error "unknown option: $1" ;;
    esac
    shift
done
if [ -n "$wayland" ]; then
    [ -n "${WAYLAND_DISPLAY:-}" ] || headless=1
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless=1
fi

pvo_build "$build_dir" --quiet pvo-demo-host

args=(--build "$build_dir")
if [ -n "$wayland" ]; then
    args+=(--wayland)
fi
if [ -n "$headless" ]; then
    args+=(--headless --shots "${shots:-$build_dir/demo-shots}")
elif [ -n "$shots" ]; then
    args+=(--shots "$shots")
fi

# The orchestrator stops everything it started on exit, Ctrl-C and SIGTERM alike.
exec /usr/bin/python3 "$root/dev/demo/run" "${args[@]}" "${extra[@]}"
