#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and runs the demo: the plugin on a lock screen stand-in, with a
# private system bus, the five stand-in services and the development online-login service, all on
# 127.0.0.1 and inside one temporary folder that goes when the demo ends.
#   scripts/run-demo.sh                         a window; scan by opening the printed phone page
#   scripts/run-demo.sh --headless [--shots DIR] under Xvfb: logs in by itself and saves pictures
#                                               (chosen by itself when there is no display)
#   scripts/run-demo.sh --wayland [...]         on Wayland: in the running compositor, or with
#                                               --headless under weston's headless backend
# While it runs, scripts/demo-control.sh changes the world (network, sleep, binding, locale, scans).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"

headless=
wayland=
shots=
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) headless=1 ;;
        --wayland) wayland=1 ;;
        --shots) shots="$2"; shift ;;
        --shots=*) shots="${1#--shots=}" ;;
        -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) extra+=("$1") ;;
    esac
    shift
done
if [ -n "$wayland" ]; then
    [ -n "${WAYLAND_DISPLAY:-}" ] || headless=1
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless=1
fi

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j 8 --target pvo-demo-host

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
