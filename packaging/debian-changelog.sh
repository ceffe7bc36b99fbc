#!/usr/bin/env bash
# Prints CHANGELOG.md as a Debian changelog: one entry per "## VERSION", its
# lines as items, signed by control.in's maintainer at SOURCE_DATE_EPOCH.
set -euo pipefail
packaging="$(cd "$(dirname "$0")" && pwd)"
: "${SOURCE_DATE_EPOCH:?debian-changelog.sh: set SOURCE_DATE_EPOCH}"

awk -v maintainer="$(sed -n 's/^Maintainer: //p' "$packaging/control.in")" \
    -v date="$(date -u -R -d "@$SOURCE_DATE_EPOCH")" '
    function close_entry() { if (open) printf "\n -- %s  %s\n\n", maintainer, date; open = 0 }
    /^## / { close_entry(); printf "zk-vexil (%s) unstable; urgency=medium\n\n", $2; open = 1; next }
    !open || /^$/ { next }
    /^  / { sub(/^ +/, ""); print "    " $0; next }
    { sub(/^- /, ""); print "  * " $0 }
    END { close_entry() }' "$packaging/../CHANGELOG.md"
