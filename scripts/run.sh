#!/usr/bin/env bash
# The main job: set up, build, install the plug-ins and the vexil tool for this
# user, and render the demo into ./vexil-demo.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$("$repo/scripts/build.sh")
artefacts="$build/source/ZKVexil_artefacts/Release"

install_bundle() {
    local from="$1" into="$2"
    mkdir -p "$into"
    rm -rf "$into/$(basename "$from")"
    cp -R "$from" "$into/"
    echo "installed $into/$(basename "$from")"
}

install_bundle "$artefacts/VST3/ZK Vexil.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/ZK Vexil.lv2" "$HOME/.lv2" # its factory presets inside
presets="$HOME/.vst3/presets/Zakolm Audio/ZK Vexil"
"$build/tools/presets/vexil_presets" --vst3 "$presets"
echo "installed the factory presets in $presets"

# The OBS Studio module where OBS looks for a user's plug-ins, and where OBS
# from Flathub does when it is installed.
for config in "$HOME/.config/obs-studio" "$HOME/.var/app/com.obsproject.Studio/config/obs-studio"; do
    [[ "$config" == "$HOME/.config/obs-studio" || -d "$HOME/.var/app/com.obsproject.Studio" ]] || continue
    plugin="$config/plugins/zk-vexil"
    rm -rf "$plugin"
    install -D -m 644 "$build/source/formats/obs/zk-vexil.so" "$plugin/bin/64bit/zk-vexil.so"
    mkdir -p "$plugin/data"
    cp -R "$repo/source/formats/obs/data/." "$plugin/data/"
    echo "installed $plugin (in OBS: Filters, Audio Filters, +, ZK Vexil)"
done

mkdir -p "$HOME/.local/bin"
cp "$build/tools/vexil/vexil" "$HOME/.local/bin/vexil"
echo "installed $HOME/.local/bin/vexil (try: vexil --help, or vexil live under JACK or PipeWire)"

# The Standalone as a desktop application, found in the menu as ZK Vexil.
install -D -m 755 "$artefacts/Standalone/ZK Vexil" "$HOME/.local/bin/zk-vexil"
install -D -m 644 "$repo/packaging/zk-vexil.desktop" "$HOME/.local/share/applications/zk-vexil.desktop"
install -D -m 644 "$repo/packaging/zk-vexil.png" "$HOME/.local/share/icons/hicolor/256x256/apps/zk-vexil.png"
echo "installed $HOME/.local/bin/zk-vexil, its menu entry and icon in $HOME/.local/share"

echo
"$build/tools/vexil/vexil" demo "$repo/vexil-demo"
