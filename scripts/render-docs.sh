#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and renders the plugin in the demo host in every hint, in English
# and Simplified Chinese, to docs/states/ (pictures and README.md). Runs under Xvfb; needs no display.
#   scripts/render-docs.sh [--out DIR]    (default: docs/states/)
set -euo pipefail

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
}

args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --out)
            if [ $# -lt 2 ]; then
                echo "render-docs: --out needs a folder" >&2
                usage >&2
                exit 2
            fi
            args+=(--out "$2")
            shift
            ;;
        --out=*) args+=("$1") ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            echo "render-docs: unknown option: $1" >&2
            usage >&2
            exit 2
            ;;
    esac
    shift
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j 8 --target pvo-demo-host

exec /usr/bin/python3 "$root/dev/demo/render-docs" --build "$build_dir" "${args[@]}"
