#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Sets up a Debian 12 machine, builds, and renders the plugin in the demo host in every hint, in English
# and Simplified Chinese, to docs/states/ (pictures and README.md). Runs under Xvfb; needs no display.
#   scripts/render-docs.sh [--out DIR]    (default: docs/states/)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --out)
            [ $# -ge 2 ] || usage_error "--out needs a folder"
            args+=(--out "$2")
            shift
            ;;
        --out=*) args+=("$1") ;;
        -h | --help) usage; exit 0 ;;
        *) usage_error "unknown option: $1" ;;
    esac
    shift
done

build_dir="$root/build"

pvo_build "$build_dir" --quiet pvo-demo-host

exec /usr/bin/python3 "$root/dev/demo/render-docs" --build "$build_dir" "${args[@]}"
