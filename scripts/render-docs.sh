#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and renders the plugin in the demo host in every hint, in English
# and Simplified Chinese, to docs/states/ (pictures and README.md). Runs under Xvfb; needs no display.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j 8 --target pvo-demo-host

exec /usr/bin/python3 "$root/dev/demo/render-docs" --build "$build_dir" "$@"
