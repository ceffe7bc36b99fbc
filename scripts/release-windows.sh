#!/usr/bin/env bash
# Writes the Windows release into dist/ (called by scripts/release.sh):
#   zk-vexil-VERSION-windows-x64.zip        the VST3 bundle, the Standalone,
#                                           vexil.exe, README and licence
#   zk-vexil-VERSION-windows-x64-setup.exe  the same as an NSIS installer
# and adds both to dist/SHA256SUMS. Built by scripts/build-windows.sh, stripped;
# the same commit gives the same bits.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"

build=$("$repo/scripts/build-windows.sh")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || die "no project version in $build/CMakeCache.txt"
name="zk-vexil-$version-windows-x64"
artefacts="$build/source/ZKVexil_artefacts/Release"

# The last commit's time stands for every time in the release: the PE headers'
# (which strip sets from it), the files', the zip's.
SOURCE_DATE_EPOCH="$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH

stage="$win/release/$name"
rm -rf "$win/release"
mkdir -p "$stage/VST3"
cp -r "$artefacts/VST3/ZK Vexil.vst3" "$stage/VST3/"
cp "$artefacts/Standalone/ZK Vexil.exe" "$build/tools/vexil/vexil.exe" "$stage/"
x86_64-w64-mingw32-strip --strip-unneeded "$stage/ZK Vexil.exe" "$stage/vexil.exe" \
    "$stage/VST3/ZK Vexil.vst3/Contents/x86_64-win/ZK Vexil.vst3" || die "could not strip the binaries"
# Text files with Windows' line ends.
sed 's/$/\r/' "$repo/LICENSE" >"$stage/LICENSE.txt"
sed 's/$/\r/' "$repo/packaging/windows/README.txt" >"$stage/README.txt"

# The files in a fixed order, at that time.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dist="$repo/dist"
mkdir -p "$dist"
zip="$dist/$name.zip"
setup="$dist/$name-setup.exe"
rm -f "$zip" "$setup"
(cd "$win/release" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip" -@) || die "could not write $zip"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" "$repo/packaging/windows/installer.nsi" \
    >"$win/release/makensis.log" 2>&1 || { cat "$win/release/makensis.log" >&2; die "makensis failed"; }

# dist/SHA256SUMS lists the Linux files (release.sh writes it) and these two.
sums="$dist/SHA256SUMS"
touch "$sums"
grep -v -F -e "$name.zip" -e "$name-setup.exe" "$sums" >"$sums.new" || true
(cd "$dist" && sha256sum "$(basename "$zip")" "$(basename "$setup")") >>"$sums.new"
mv "$sums.new" "$sums"
echo "release-windows: wrote, for ZK Vexil $version:" >&2
(cd "$dist" && ls -l "$(basename "$zip")" "$(basename "$setup")" | awk '{ printf "  %s  %s bytes\n", $NF, $5 }') >&2
