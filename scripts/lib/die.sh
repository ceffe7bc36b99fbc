# die MESSAGE: prints MESSAGE after the script's name and stops.
# shellcheck shell=bash
die() {
    echo "$(basename "$0" .sh): $*" >&2
    exit 1
}
