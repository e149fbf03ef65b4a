#!/usr/bin/env bash
# Copies the files that belong to the sources into a folder: from git when this
# is a checkout (tracked and new files, without what .gitignore names), else all
# but build folders. build-deb.sh and check-deb.sh build and test from such a copy.
#   scripts/copy-sources.sh DEST_DIR
set -euo pipefail

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
}

case "${1:-}" in
    -h | --help)
        usage
        exit 0
        ;;
    "" | -*)
        [ -n "${1:-}" ] && echo "copy-sources: unknown option: $1" >&2
        usage >&2
        exit 2
        ;;
esac
if [ $# -ne 1 ]; then
    usage >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
