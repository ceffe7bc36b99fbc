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

if ((system)); then
    ((EUID == 0)) || refuse "--system writes into /usr/local: run it as root (sudo ./install.sh --system)"
    prefix=/usr/local
    vst3="$prefix/lib/vst3"
    lv2="$prefix/lib/lv2"
    presets="$prefix/share/vst3/presets/Zakolm Audio/ZK Vexil"
    units="$prefix/lib/systemd/user"
    where="for every user under $prefix"
else
    [[ -n "${HOME:-}" && -d "$HOME" ]] || refuse "HOME is not set to a folder; cannot install for this user"
    prefix="$HOME/.local"
    vst3="$HOME/.vst3"
    lv2="$HOME/.lv2"
    presets="$HOME/.vst3/presets/Zakolm Audio/ZK Vexil"
    units="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
    where="for $(id -un) in $HOME"
fi
bin="$prefix/bin"
share="$prefix/share"
record="$share/zk-vexil/installed-files"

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
for part in "bin/vexil" "bin/zk-vexil" "vst3/ZK Vexil.vst3" "lv2/ZK Vexil.lv2" "vexil.1" "zk-vexil.1" \
    "share/systemd/vexil-live.service" "share/zk-vexil/live.conf"; do
    [[ -e "$here/$part" ]] || refuse "$here/$part is missing: run install.sh from the unpacked release folder"
done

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
add_tree "$here/vst3/ZK Vexil.vst3" "$vst3/ZK Vexil.vst3"
add_tree "$here/lv2/ZK Vexil.lv2" "$lv2/ZK Vexil.lv2"
add_tree "$here/vst3-presets" "$presets"
add "$here/bin/vexil" "$bin/vexil"
add "$here/bin/zk-vexil" "$bin/zk-vexil"
add "$here/vexil.1" "$share/man/man1/vexil.1"
add "$here/zk-vexil.1" "$share/man/man1/zk-vexil.1"
add "$here/share/applications/zk-vexil.desktop" "$share/applications/zk-vexil.desktop"
add "$here/share/icons/hicolor/256x256/apps/zk-vexil.png" "$share/icons/hicolor/256x256/apps/zk-vexil.png"
add "$here/share/zk-vexil/live.conf" "$share/zk-vexil/live.conf"
# The user service runs the vexil installed here; installed, not enabled.
unit=$(mktemp)
trap 'rm -f "$unit"' EXIT
sed "s|@VEXIL@|$bin/vexil|" "$here/share/systemd/vexil-live.service" >"$unit"
add "$unit" "$units/vexil-live.service"

# The OBS Studio module, for this user only, where OBS looks for plug-ins (and
# OBS from Flathub, when it is installed). For every user, Debian's OBS takes
# the zk-vexil-obs package.
obs=()
if ((!system)) && [[ -d "$here/obs/zk-vexil" ]]; then
    obs+=("$HOME/.config/obs-studio/plugins/zk-vexil")
    if [[ -d "$HOME/.var/app/com.obsproject.Studio" ]]; then
        obs+=("$HOME/.var/app/com.obsproject.Studio/config/obs-studio/plugins/zk-vexil")
    fi
fi
for plugin in "${obs[@]}"; do
    add_tree "$here/obs/zk-vexil" "$plugin"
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
echo "  VST3        $vst3/ZK Vexil.vst3"
echo "  presets     $presets"
echo "  LV2         $lv2/ZK Vexil.lv2"
echo "  programs    $bin/vexil, $bin/zk-vexil (the standalone)"
echo "  menu entry  $share/applications/zk-vexil.desktop"
for plugin in "${obs[@]}"; do
    echo "  OBS Studio  $plugin (Filters, Audio Filters, +, ZK Vexil)"
done
echo "  manual      man vexil"
echo "  service     $units/vexil-live.service, not enabled (settings: $share/zk-vexil/live.conf; see the README)"
again="./install.sh --uninstall"
((system)) && again+=" --system"
echo "  record      $record ($(wc -l <"$record") files; $again removes them)"
case ":$PATH:" in
    *":$bin:"*) ;;
    *) say "note: $bin is not on your PATH; add it to run vexil and zk-vexil by name" ;;
esac
