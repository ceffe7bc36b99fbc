#!/usr/bin/env bash
# manual-page.sh VEXIL PAGE: the manual page made at build time must set cleanly
# (man --warnings says nothing) and must say all that `vexil --help` says: each
# line's parts (a term and its text) appear, whitespace aside, in the page as
# man shows it; a heading ("render options:") as its section (the usage as the
# synopsis).
set -euo pipefail
vexil="$1" page="$2"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || { echo "man --warnings on $page:"; echo "$warnings"; exit 1; }

squeeze() { tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//'; }
shown=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$page" 2>/dev/null | col -b | squeeze)
missing=0
while IFS= read -r line; do
    if [[ "$line" =~ ^([^ ].*):$ ]]; then
        line="${BASH_REMATCH[1]^^}"
        [[ "$line" == USAGE ]] && line=SYNOPSIS
    fi
    while IFS= read -r part; do
        part=$(printf '%s' "$part" | squeeze)
        [[ -z "$part" ]] && continue
        if [[ "$shown" != *"$part"* ]]; then
            echo "not in the manual page: $part"
            missing=$((missing + 1))
        fi
    done < <(printf '%s\n' "$line" | sed 's/   */\n/g')
done < <("$vexil" --help)
((missing == 0)) || exit 1
echo "the manual page sets cleanly and says what --help says"
