#!/usr/bin/env bash
# Checks the Windows release in dist/ (called by scripts/check-release.sh), in
# fresh Wine prefixes: the installer installs silently for all users (and, in
# another prefix, for the current user with /CURRENTUSER); the VST3 bundle is
# where hosts look, and Steinberg's validator passes it there; vexil.exe prints
# its version; Windows' installed programs list ZK Vexil, with a Start-menu
# entry; the silent uninstaller leaves no file and no registry key behind. The
# zip holds the same files.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"

# This version's files: dist/ may still hold an earlier one's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/build/release/CMakeCache.txt" 2>/dev/null || true)
[[ -n "$version" ]] || die "no Windows build in $win/build/release: run scripts/release.sh first"
name="zk-vexil-$version-windows-x64"
setup="$repo/dist/$name-setup.exe"
zip="$repo/dist/$name.zip"
[[ -f "$setup" && -f "$zip" ]] || die "no $name release in $repo/dist: run scripts/release.sh first"
(cd "$repo/dist" && grep -F -e "$(basename "$setup")" -e "$(basename "$zip")" SHA256SUMS | sha256sum --quiet -c -) \
    || die "dist/SHA256SUMS does not match the Windows release"

work="$win/check-release"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The zip's files.
unzip -q "$zip" -d "$work/zip"
for f in "VST3/ZK Vexil.vst3/Contents/x86_64-win/ZK Vexil.vst3" "VST3/ZK Vexil.vst3/Contents/Resources/moduleinfo.json" \
    "ZK Vexil.exe" vexil.exe LICENSE.txt README.txt; do
    [[ -f "$work/zip/$name/$f" ]] || die "the zip has no $name/$f"
done
echo "check-release-windows: the zip holds the bundle, the Standalone, vexil.exe, README and licence"

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZK Vexil'
# check_install MODE: installs, checks and uninstalls in a fresh prefix.
check_install() {
    local mode="$1" flags=() vst3 program menu before after
    export WINEPREFIX="$work/wine-$mode"
    wineboot -i >/dev/null 2>&1 || die "could not make a Wine prefix"
    wineserver -w
    local c="$WINEPREFIX/drive_c" wine_user
    wine_user=$(id -un)
    local user="$c/users/$wine_user"
    if [[ "$mode" == all-users ]]; then
        vst3="$c/Program Files/Common Files/VST3"
        program="$c/Program Files/ZK Vexil"
        menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZK Vexil"
        key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZK Vexil'
    else
        flags=(/CURRENTUSER)
        vst3="$user/AppData/Local/Programs/Common/VST3"
        program="$user/AppData/Local/Programs/ZK Vexil"
        menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZK Vexil"
        key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZK Vexil'
    fi
    # What is there before, but for what Wine itself rewrites as it runs.
    listing() { (cd "$c" && find . -path ./windows -prune -o -path "./users/$wine_user/Temp" -prune -o -print | LC_ALL=C sort); }
    before=$(listing)

    wine "$setup" /S "${flags[@]}" >"$work/setup-$mode.log" 2>&1 || { cat "$work/setup-$mode.log" >&2; die "$mode: the installer failed"; }
    wineserver -w
    [[ -f "$vst3/ZK Vexil.vst3/Contents/x86_64-win/ZK Vexil.vst3" ]] || die "$mode: no bundle in $vst3"
    [[ -f "$program/ZK Vexil.exe" && -f "$program/vexil.exe" ]] || die "$mode: no programs in $program"
    [[ -f "$menu/ZK Vexil.lnk" ]] || die "$mode: no Start-menu entry in $menu"
    wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version" \
        || die "$mode: Windows' installed programs do not list ZK Vexil $version"
    wine "$program/vexil.exe" --version | tr -d '\r' | head -n 1 | grep -q "^vexil (ZK Vexil) $version" \
        || die "$mode: the installed vexil.exe does not print its version"
    "$repo/scripts/validate-vst3.sh" --windows "$vst3/ZK Vexil.vst3" | sed "s/^/$mode: /"

    # The uninstaller as Windows' installed programs run it, silently.
    local quiet uninstaller arguments
    quiet=$(wine reg query "$key" /v QuietUninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    uninstaller=$(sed -n 's/^"\([^"]*\)".*/\1/p' <<<"$quiet")
    arguments=$(sed -n 's/^"[^"]*" *//p' <<<"$quiet")
    [[ -n "$uninstaller" && "$arguments" == *"/S"* ]] || die "$mode: no silent uninstaller in QuietUninstallString: $quiet"
    # shellcheck disable=SC2086 # the arguments are words
    wine "$uninstaller" $arguments >"$work/uninstall-$mode.log" 2>&1 || { cat "$work/uninstall-$mode.log" >&2; die "$mode: the uninstaller failed"; }
    wineserver -w # it runs from a copy of itself, which ends later
    after=$(listing)
    if [[ "$before" != "$after" ]]; then
        diff <(echo "$before") <(echo "$after") >&2 || true
        die "$mode: uninstalling left files behind"
    fi
    if wine reg query "$key" >/dev/null 2>&1; then
        die "$mode: uninstalling left $key"
    fi
    echo "check-release-windows: $mode: installed silently, validated, listed, uninstalled without a trace"
    rm -rf "$WINEPREFIX"
}
check_install all-users
check_install current-user
