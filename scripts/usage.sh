# SPDX-FileCopyrightText: 2026 Orvane
#
# SPDX-License-Identifier: MIT

# Sourced by the scripts: `usage` prints the comment block at the top of the
# script that sources this (its usage), `usage_error MESSAGE` prints the message
# and the usage to standard error and exits 2.

usage() {
    # Past the shebang and the SPDX header (its lines and the blank line after it).
    awk 'NR == 1 { next }
        !started && (/^# SPDX-/ || /^#$/ || /^$/) { next }
        /^#/ { started = 1; sub(/^# ?/, ""); print; next }
        { exit }' "$0"
}

usage_error() {
    echo "$(basename "$0" .sh): $*" >&2
    usage >&2
    exit 2
}

# Refuses an option that is neither the script's nor ctest's (ctest ignores options it does not know),
# and answers --help; for the scripts whose further arguments go to ctest.
check_ctest_options() {
    local ctest_options argument name
    ctest_options=$(ctest --help | grep -oE '(^|[ ,])-{1,2}[A-Za-z][-A-Za-z0-9]*' | tr -d ' ,')
    for argument in "$@"; do
        case "$argument" in
            -h | --help) usage; exit 0 ;;
            -*)
                name=${argument%%=*}
                if ! grep -qxF -- "$name" <<<"$ctest_options" && ! grep -qxF -- "${argument:0:2}" <<<"$ctest_options"; then
                    usage_error "unknown option: $argument (neither this script's nor ctest's)"
                fi
                ;;
        esac
    done
}
