#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Gives every tracked source file that has none an SPDX header (the licence and the copyright holder),
# with Debian's reuse; files that cannot carry one are covered by .reuse/dep5. Safe to run again, for
# example after new files were merged: files that have a header are left alone. Then the translation
# sources' line locations are refreshed (as the target pvo-update-translations does) and `reuse lint` runs.
#   scripts/add-spdx-headers.sh
set -euo pipefail

# All in one function, read whole before it runs: the script gives itself a header too.
main() {

    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    . "$root/scripts/usage.sh"
    case "${1:-}" in
        -h | --help) usage; exit 0 ;;
        "") ;;
        *) usage_error "no arguments expected" ;;
    esac
    cd "$root"

    annotate=(reuse annotate --copyright "Orvane" --year 2026 --license MIT --copyright-style spdx
        --skip-existing --no-replace)
    known=()
    hashed=()
    while IFS= read -r -d '' file; do
        [ -f "$file" ] || continue
        case "$file" in
            # .reuse/dep5 covers these; the licence texts are the licence.
            *.json | *.json.in | *.png | *.svg | *.ts | *.qrc | *.md | *.1 | examples/* | LICENSE | LICENSES/* | \
                .reuse/* | debian/changelog | debian/copyright | debian/source/format | debian/README.Debian) ;;
            *.conf) "${annotate[@]}" --style html "$file" ;;
            *.cpp | *.h | *.py | *.sh | CMakeLists.txt | */CMakeLists.txt) known+=("$file") ;;
            # Scripts without an extension, Debian's control files, and the tools' own: '#' comments.
            *) hashed+=("$file") ;;
        esac
    done < <(git ls-files -z)
    [ ${#known[@]} -eq 0 ] || "${annotate[@]}" "${known[@]}"
    [ ${#hashed[@]} -eq 0 ] || "${annotate[@]}" --style python "${hashed[@]}"
    # The headers moved the code's lines: the translation sources' locations follow, by the command of
    # the target pvo-update-translations.
    /usr/lib/qt5/bin/lupdate -silent -locations relative pvo-wechat-auth-plugin \
        -ts pvo-wechat-auth-plugin/translations/pvo-wechat-auth-plugin_*.ts
    reuse lint
}
main "$@"; exit $?
