#!/usr/bin/env bash
# Installs ZK Vexil from this folder (the unpacked release archive):
#   ./install.sh              for this user: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share, ~/.config/systemd/user,
#                             OBS Studio's plug-ins
#   ./install.sh --system     for everyone, under /usr/local (as root)
#   ./install.sh --uninstall  removes exactly what an install put there (with --system: the system's)
# --force replaces files in the way that an earlier install of this script did not put there.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
name="install.sh"

say() { echo "$name: $*"; }
refuse() {
    echo "$name: $*" >&2
    exit 1
}

usage() {
    sed -n '2,6s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

system=0 uninstall=0 force=0
for arg in "$@"; do
    case "$arg" in
        --system) system=1 ;;
        --uninstall) uninstall=1 ;;
        --force) force=1 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; refuse "unknown option '$arg'" ;;
    esac
done

# What goes where: packaging/layout's rows, their fields separated by tabs, put
# here when the release folder is made (packaging/stage.sh).
layout=$(
    cat <<'LAYOUT'
@LAYOUT@
LAYOUT
)

if ((system)); then
    ((EUID == 0)) || refuse "--system writes into /usr/local: run it as root (sudo ./install.sh --system)"
    prefix=/usr/local
    where="for every user under $prefix"
else
    [[ -n "${HOME:-}" && -d "$HOME" ]] || refuse "HOME is not set to a folder; cannot install for this user"
    prefix="$HOME/.local"
    where="for $(id -un) in $HOME"
fi
record="$prefix/share/zk-vexil/installed-files"

# Removes what the record lists: the files, then the folders it created, deepest first.
remove_recorded() {
    local kind path dirs=()
    while IFS=' ' read -r kind path; do
        [[ "$kind" == f ]] && rm -f -- "$path"
    done <"$record"
    [[ -f "$record.dirs" ]] && mapfile -t dirs <"$record.dirs"
    rm -f -- "$record" "$record.dirs"
    for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
        rmdir -- "${dirs[i]}" 2>/dev/null || true
    done
}

if ((uninstall)); then
    [[ -f "$record" ]] || refuse "nothing to uninstall $where: no record of an install at $record"
    count=$(grep -c '^f ' "$record" || true)
    remove_recorded
    say "removed ZK Vexil $where ($count files)"
    exit 0
fi

[[ "$(uname -m)" == x86_64 ]] || refuse "this build is for x86_64 Linux; this machine is $(uname -s) $(uname -m)"
glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null | awk '{ print $2 }')
if [[ -n "$glibc" ]] && [[ "$(printf '%s\n' 2.31 "$glibc" | sort -V | head -n 1)" != 2.31 ]]; then
    refuse "ZK Vexil needs glibc 2.31 or newer; this machine has $glibc"
fi
[[ "$layout" != @LAYOUT@ ]] || refuse "this install.sh has no layout: run the one in the unpacked release folder"

# What this install puts where: the layout's per-user or --system places, "~"
# and $XDG_CONFIG_HOME as this user's.
whats=() froms=() tos=() vexil=""
obs_flatpak="${HOME:-}/.var/app/com.obsproject.Studio"
while IFS=$'\t' read -r what _ from user everyone _; do
    to="$user"
    ((system)) && to="$everyone"
    [[ "$to" != - ]] || continue
    [[ -e "$here/$from" ]] || refuse "$here/$from is missing: run install.sh from the unpacked release folder"
    # shellcheck disable=SC2016,SC2088 # the layout writes ~ and $XDG_CONFIG_HOME as they are
    case "$to" in
        '~/'*) to="$HOME/${to#'~/'}" ;;
        '$XDG_CONFIG_HOME/'*) to="${XDG_CONFIG_HOME:-$HOME/.config}/${to#'$XDG_CONFIG_HOME/'}" ;;
    esac
    whats+=("$what") froms+=("$from") tos+=("$to")
    # OBS from Flathub looks for plug-ins in a folder of its own.
    if ((!system)) && [[ "$to" == "$HOME/.config/obs-studio/"* && -d "$obs_flatpak" ]]; then
        whats+=("$what (Flathub's OBS)") froms+=("$from") tos+=("$obs_flatpak/config/obs-studio/${to#"$HOME/.config/obs-studio/"}")
    fi
    [[ "$from" != bin/vexil ]] || vexil="$to"
done <<<"$layout"

# A reinstall replaces the earlier one.
if [[ -f "$record" ]]; then
    remove_recorded
fi

# Each destination file: what is in the way and was not ours stops the install
# before anything is copied, unless --force.
plan=()
add() { plan+=("$1" "$2"); }
add_tree() {
    local from="$1" into="$2" file
    while IFS= read -r -d '' file; do
        add "$file" "$into/${file#"$from"/}"
    done < <(find "$from" -type f -print0 | sort -z)
}
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
for i in "${!tos[@]}"; do
    from="$here/${froms[i]}" to="${tos[i]}"
    if [[ -d "$from" ]]; then
        add_tree "$from" "$to"
    elif [[ "$from" == *.service ]]; then
        # A user service runs the vexil installed with it; installed, not enabled.
        sed "s|@VEXIL@|$vexil|" "$from" >"$units/$(basename "$from")"
        add "$units/$(basename "$from")" "$to"
    else
        add "$from" "$to"
    fi
done

if ((!force)); then
    in_the_way=()
    for ((i = 1; i < ${#plan[@]}; i += 2)); do
        [[ -e "${plan[i]}" || -L "${plan[i]}" ]] && in_the_way+=("${plan[i]}")
    done
    if ((${#in_the_way[@]})); then
        printf '  %s\n' "${in_the_way[@]:0:5}" >&2
        ((${#in_the_way[@]} > 5)) && echo "  ... and $((${#in_the_way[@]} - 5)) more" >&2
        refuse "${#in_the_way[@]} files are in the way and were not installed by this script (an earlier copy of ZK Vexil?); remove them, or run again with --force to replace them"
    fi
fi

# make_dirs DIR: creates DIR, adding each folder it had to create to `created`.
created=()
make_dirs() {
    local dir="$1" missing=()
    while [[ ! -d "$dir" ]]; do
        missing=("$dir" "${missing[@]}")
        dir="$(dirname "$dir")"
    done
    for dir in "${missing[@]}"; do
        mkdir -- "$dir" 2>/dev/null || refuse "cannot create $dir"
        created+=("$dir")
    done
}

make_dirs "$(dirname "$record")"
: >"$record"
for ((i = 0; i < ${#plan[@]}; i += 2)); do
    to="${plan[i + 1]}"
    make_dirs "$(dirname "$to")"
    rm -f -- "$to"
    cp -- "${plan[i]}" "$to" 2>/dev/null || refuse "cannot write $to"
    echo "f $to" >>"$record"
done
printf '%s\n' "${created[@]}" >"$record.dirs"

say "installed ZK Vexil $where:"
for i in "${!tos[@]}"; do
    printf '  %-34s %s\n' "${whats[i]}" "${tos[i]}"
done
again="./install.sh --uninstall"
((system)) && again+=" --system"
printf '  %-34s %s\n' record "$record ($(wc -l <"$record") files; $again removes them)"
((system)) || echo "  in OBS Studio: Filters, Audio Filters, +, ZK Vexil"
echo "  the vexil live service is installed, not enabled (see the README); its manual: man vexil"
case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) say "note: $prefix/bin is not on your PATH; add it to run vexil and zk-vexil by name" ;;
esac
