#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Copies the files that belong to the sources into a folder: from git when this
# is a checkout (tracked and new files, without what .gitignore names), else all
# but build folders. build-deb.sh and check-deb.sh build and test from such a copy.
#   scripts/copy-sources.sh DEST_DIR
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/usage.sh"
case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    -*) usage_error "unknown option: $1" ;;
esac
[ $# -eq 1 ] || usage_error "expected one folder"
dest=$1
mkdir -p "$dest"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$root/$file" ] || [ -L "$root/$file" ]; then
                printf '%s\0' "$file"
            fi
        done |
        tar -C "$root" --null --no-recursion -T - -cf - | tar -C "$dest" -xf -
else
    tar -C "$root" --exclude='./build*' --exclude='./_build*' -cf - . | tar -C "$dest" -xf -
fi
