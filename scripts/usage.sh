# Sourced by the scripts: `usage` prints the comment block at the top of the
# script that sources this (its usage), `usage_error MESSAGE` prints the message
# and the usage to standard error and exits 2.

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
}

usage_error() {
    echo "$(basename "$0" .sh): $*" >&2
    usage >&2
    exit 2
}
