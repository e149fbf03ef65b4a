#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Builds the benchmark (RelWithDebInfo, in build/) and runs it under Xvfb with a session bus of its own.
# It prints a table of the plugin's figures beside a bare web view's and a bare request's; see the
# README's Performance section. Arguments go to pvo-bench:
#   --quick        2 rounds, growth over 50 refresh cycles and 200 scans (about a minute)
#   --rounds N     rounds of the paired measurements (default 5)
#   --warm N, --checks N, --cycles N, --scans N
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
. "$root/scripts/build.sh"
build_dir="$root/build"
# pvo-bench's own options, checked before anything is built.
for ((i = 1; i <= $#; i++)); do
    argument=${!i}
    case "$argument" in
        -h | --help) usage; exit 0 ;;
        --quick) ;;
        --rounds | --warm | --checks | --cycles | --scans)
            next=$((i + 1))
            [[ "${!next:-}" =~ ^[0-9]+$ ]] || usage_error "$argument needs a number"
            i=$next
            ;;
        *) usage_error "unknown option: $argument" ;;
    esac
done

pvo_build "$build_dir" --quiet pvo-bench
pvo_web_engine_environment

dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bench/pvo-bench" --save "$build_dir/bench-results.json" "$@"
