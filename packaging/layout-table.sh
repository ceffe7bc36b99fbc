#!/usr/bin/env bash
# layout-table.sh: prints packaging/layout as README.md's table of where each
# part is installed.
# layout-table.sh --check README: fails when the table that follows README's
# "<!-- packaging/layout-table.sh -->" line is not that.
set -euo pipefail
source "$(dirname "$0")/layout.sh"

table() {
    echo '| | per user (default) | `--system` | Debian package |'
    echo '|---|---|---|---|'
    layout_rows | awk -F '\t' '
        function code(path) { return path == "-" ? "not installed" : "`" path "`" }
        $4 == "-" && $5 == "-" && $6 == "-" { next }
        {
            package = $6
            if (package != "-") {
                name = package; sub(/:.*/, "", name); sub(/^[^:]*:/, "", package)
                package = code(package) (name == "zk-vexil" ? "" : " (" name ")")
            } else {
                package = code(package)
            }
            printf "| %s | %s | %s | %s |\n", $1, code($4), code($5), package
        }'
}

if [[ "${1:-}" == --check ]]; then
    readme="${2:?usage: layout-table.sh --check README}"
    if ! diff -u <(awk '/^<!-- packaging\/layout-table.sh -->$/ { on = 1; next } on && !/^\|/ { exit } on' "$readme") <(table); then
        echo "layout-table: the table in $readme is not packaging/layout's; packaging/layout-table.sh prints it" >&2
        exit 1
    fi
else
    table
fi
