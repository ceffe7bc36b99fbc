#!/usr/bin/env bash
# Judges the factory presets on real material: game music from Debian's packages
# under recorded and synthetic speech, against LSP's broadband sidechain
# compressor at the same loss of music loudness, with vexil render's ESTOI
# (see README, "Factory presets").
#   scripts/tune-presets.sh check [--vexil PATH]   renders each preset and its matched
#       compressor (scripts/lib/preset-matches.json) once per pairing; fails when a
#       preset no longer meets its claim
#   scripts/tune-presets.sh tune  [--vexil PATH] [--out FILE]   finds the voice levels and
#       the compressor's matching settings again and rewrites preset-matches.json
#   scripts/tune-presets.sh sweep --preset SLUG --grid JSON [--vexil PATH]   tries settings on one preset
# Material is kept in $VEXIL_CACHE/presets-material.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/install-missing.sh"

mode="${1:-}"
[[ "$mode" =~ ^(check|tune|sweep|prepare)$ ]] || die "usage: tune-presets.sh check|tune|sweep|prepare [--vexil PATH] [...]"
shift

packages=(sox espeak-ng lsp-plugins-lv2 liblilv-dev pkg-config gcc python3 python3-numpy python3-scipy)
install_missing tune-presets "${packages[@]}"
# apt-get download needs the indexes; a machine that never ran an update has none.
if ! apt-cache show wesnoth-1.16-music >/dev/null 2>&1; then
    apt-get update -qq || die "apt-get update failed"
fi

vexil=""
args=()
while (($#)); do
    case "$1" in
        --vexil) vexil="$2"; shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
if [[ -z "$vexil" ]]; then
    for candidate in "$cache/build/release/tools/vexil/vexil" "$(command -v vexil || true)"; do
        [[ -n "$candidate" && -x "$candidate" ]] && { vexil="$candidate"; break; }
    done
fi
[[ -x "$vexil" ]] || die "no vexil found; build it or pass --vexil PATH"

# Debian's python3, with its numpy and scipy, whatever python3 comes first on PATH.
exec /usr/bin/python3 "$repo/scripts/lib/tune_presets.py" "$mode" --vexil "$vexil" \
    --material "$cache/presets-material" "${args[@]}"
