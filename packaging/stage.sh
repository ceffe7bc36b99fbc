#!/usr/bin/env bash
# stage.sh BUILD FOLDER: makes the release folder FOLDER from the build tree BUILD
# and this checkout, as packaging/layout says; its install.sh carries the layout.
set -euo pipefail
packaging="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$packaging")"
source "$repo/scripts/lib/die.sh"
source "$packaging/layout.sh"

build="${1:?usage: stage.sh BUILD FOLDER}"
folder="${2:?usage: stage.sh BUILD FOLDER}"

rm -rf "$folder"
mkdir -p "$folder"
while IFS=$'\t' read -r _ from release _; do
    to="$folder/$release"
    mkdir -p "$(dirname "$to")"
    case "$from" in
        build/*) source_path="$build/${from#build/}" ;;
        repo/*) source_path="$repo/${from#repo/}" ;;
        "run build/"*)
            read -r -a command <<<"${from#run build/}"
            "$build/${command[0]}" "${command[@]:1}" "$to" >/dev/null || die "${command[0]} could not write $to"
            continue
            ;;
        *) die "packaging/layout: no way to make $release from '$from'" ;;
    esac
    [[ -e "$source_path" ]] || die "no $source_path (built everything?)"
    if [[ -d "$source_path" ]]; then
        mkdir -p "$to"
        cp -R "$source_path/." "$to/"
    else
        cp "$source_path" "$to"
    fi
done < <(layout_rows)

# The layout's rows in place of install.sh's @LAYOUT@ line.
[[ -f "$folder/install.sh" ]] || die "packaging/layout puts no install.sh in the release folder"
sed -i -e "/^@LAYOUT@\$/{r /dev/stdin" -e 'd}' "$folder/install.sh" < <(layout_rows)
