#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Changes the world of the running demo (scripts/run-demo.sh): network, sleep, binding, locale, user,
# and "scans" of the QR code on the screen.
#   scripts/demo-control.sh [--state FILE] COMMAND [ARGUMENTS]
# scripts/demo-control.sh --help (or help) lists the commands.
set -euo pipefail
exec /usr/bin/python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/dev/demo/control" "$@"
