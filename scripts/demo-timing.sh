#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Runs the headless demo (scripts/run-demo.sh --headless) N times (default 20) and prints, over the runs,
# the median and the range of
#   - phone to callback: from the phone page's confirmation (the demo's GET and POST) to the shell's
#     authentication callback, as the demo measures it;
#   - the plugin's own part: from the page's report reaching the plugin ("Auth state:") to the shell's
#     callback, from the times of the host log's lines (1 ms steps): the check's HTTPS request included;
#   - before the report: the rest, from the confirmation to the page's report (the service, the page's
#     event poll and the web channel).
# It fails when a run fails or a phone-to-callback time exceeds LIMIT ms (default 100).
#   scripts/demo-timing.sh [N] [--limit MS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
runs=20
limit=100
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --limit)
            [ $# -ge 2 ] || usage_error "--limit needs a value"
            limit=$2
            shift
            ;;
        [0-9]*) runs=$1 ;;
        *) usage_error "unknown argument: $1" ;;
    esac
    shift
done

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for i in $(seq 1 "$runs"); do
    if ! "$root/scripts/run-demo.sh" --headless >"$logs/run-$i.log" 2>&1; then
        echo "run $i failed:" >&2
        tail -n 30 "$logs/run-$i.log" >&2
        exit 1
    fi
done

/usr/bin/python3 - "$logs" "$runs" "$limit" <<'PY'
import datetime
import pathlib
import re
import statistics
import sys

logs, runs, limit = pathlib.Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
stamp = re.compile(r'^(\d\d):(\d\d):(\d\d)\.(\d\d\d) ')


def ms(line):
    h, m, s, z = (int(g) for g in stamp.match(line).groups())
    return ((h * 60 + m) * 60 + s) * 1000 + z


totals, own, before = [], [], []
for i in range(1, runs + 1):
    lines = (logs / f'run-{i}.log').read_text(errors='replace').splitlines()
    total = next(int(m.group(1)) for m in (re.search(r'shell callback: .* (\d+) ms after the confirmation', l)
                                             for l in lines) if m)
    report = next(ms(l) for l in lines if stamp.match(l) and 'qr-auth: Auth state:' in l)
    callback = next(ms(l) for l in lines if stamp.match(l) and 'host: <- plugin (auth callback)' in l)
    totals.append(total)
    own.append(callback - report)
    before.append(total - (callback - report))


def summary(name, values):
    return (f'{name:<20} median {statistics.median(values):6.1f} ms, range {min(values)} to {max(values)} ms')


print(f'{runs} runs of scripts/run-demo.sh --headless')
print(summary('phone to callback', totals))
print(summary("the plugin's part", own))
print(summary('before the report', before))
within = sum(1 for t in totals if t <= limit)
print(f'{within} of {runs} runs confirmed within {limit} ms')
sys.exit(0 if within == runs else 1)
PY
