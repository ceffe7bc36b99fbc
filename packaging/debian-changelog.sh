#!/usr/bin/env bash
# Prints CHANGELOG.md as a Debian changelog: one entry per "## VERSION (DATE)",
# its lines as items, signed by control.in's maintainer on that date (at
# SOURCE_DATE_EPOCH where a heading has none).
set -euo pipefail
packaging="$(cd "$(dirname "$0")" && pwd)"
: "${SOURCE_DATE_EPOCH:?debian-changelog.sh: set SOURCE_DATE_EPOCH}"

awk -v maintainer="$(sed -n 's/^Maintainer: //p' "$packaging/control.in")" \
    -v built="$(date -u -R -d "@$SOURCE_DATE_EPOCH")" '
    function close_entry() { if (open) printf "\n -- %s  %s\n\n", maintainer, signed; open = 0 }
    /^## / {
        close_entry()
        signed = built
        if (match($3, /^\([0-9]+-[0-9]+-[0-9]+\)$/)) {
            day = substr($3, 2, 10)
            command = "date -u -R -d " day "T12:00:00Z"
            command | getline signed
            close(command)
        }
        printf "zk-vexil (%s) unstable; urgency=medium\n\n", $2; open = 1; next
    }
    !open || /^$/ { next }
    /^  / { sub(/^ +/, ""); print "    " $0; next }
    { sub(/^- /, ""); print "  * " $0 }
    END { close_entry() }' "$packaging/../CHANGELOG.md"
