#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and runs the demo host: the plugin loaded as the shell loads it.
#   scripts/run-demo.sh [host options]    for example: --user alice --uid 1000 --app-type 2
# Host options: --app-name NAME, --app-type N, --user NAME, --uid N, --quit-after MS, --plugin PATH.
# Without a display the host runs under xvfb-run and quits after a few seconds.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j 8 --target pvo-demo-host pvo-translations

# QtWebEngine refuses to start as root with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export PVO_WECHAT_AUTH_TRANSLATIONS_DIR="$build_dir/translations"

# The plugin talks to the desktop's services on the system bus: give it a private, empty bus, so that the
# demo never reaches the machine's own.
bus_dir=$(mktemp -d)
bus_pid=
cleanup() {
    if [ -n "$bus_pid" ]; then
        kill "$bus_pid" 2>/dev/null || true
    fi
    rm -rf "$bus_dir"
}
trap cleanup EXIT
{
    read -r bus_address
    read -r bus_pid
} < <(dbus-daemon --config-file="$root/dev/dbus/system-bus.conf" --address="unix:path=$bus_dir/system_bus_socket" \
    --fork --print-address=1 --print-pid=1)
export DBUS_SYSTEM_BUS_ADDRESS="$bus_address"

host=("$build_dir/dev/demo-host/pvo-demo-host")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    quit=(--quit-after 5000)
    for argument in "$@"; do
        case "$argument" in
            --quit-after | --quit-after=*) quit=() ;;
        esac
    done
    xvfb-run -a "${host[@]}" "${quit[@]}" "$@"
else
    "${host[@]}" "$@"
fi
