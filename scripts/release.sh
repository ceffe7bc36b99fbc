#!/usr/bin/env bash
# Builds the release inside a Debian 11 root, so the binaries run on glibc 2.31
# and later, and writes into dist/:
#   zk-vexil-VERSION-linux-x86_64.tar.xz   bundles, presets, programs, manual, install.sh
#   zk-vexil_VERSION_amd64.deb             the same for Debian and Ubuntu
#   zk-vexil-obs_VERSION_amd64.deb         the OBS Studio module, apart so that
#                                          the main package needs no OBS
#   zk-vexil-VERSION-windows-x64.zip and -setup.exe, cross-built for Windows
#                                          (scripts/release-windows.sh)
#   SHA256SUMS
# In three steps: the root (scripts/prepare-release-root.sh), the build in it,
# then the archive and the packages (packaging/, placed as packaging/layout says).
# The roots, the tools built in them and the release build stay in the cache
# (set VEXIL_CACHE to move it), so a second run rebuilds only what changed.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/in-root.sh"
source "$(dirname "$0")/lib/release-roots.sh"

"$repo/scripts/setup.sh" >&2
# Everything from here runs at the lowest priority, so other builds on the machine
# go first. On a machine whose builds share a lock file, VEXIL_CPU_LOCK names it
# and the compile takes it (unset, nothing is locked: a caller that already holds
# the lock, such as a locked test run, would otherwise wait for itself).
renice -n 19 -p $$ >/dev/null
lock="${VEXIL_CPU_LOCK:-}"

"$repo/scripts/prepare-release-root.sh"

# The release build itself, in the root, with the checkout and JUCE mounted in place.
commit=$(git -C "$repo" rev-parse --short=12 HEAD 2>/dev/null || true)
if [[ -n "$commit" && -n "$(git -C "$repo" status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
    commit+="-modified"
fi
build_in_root() {
    in_root "$build_root" --bind "$repo" /src --bind "$juce_dir" /juce \
        /usr/bin/env PKG_CONFIG_PATH=/opt/fftw/lib/pkgconfig VEXIL_COMMIT="$commit" "$@"
}
echo "release: building the release binaries in the Debian 11 root" >&2
# Configuring compiles JUCE's helper too, so it runs under the build lock as well.
(
    if [[ -n "$lock" ]]; then flock 9; fi
    if [[ ! -f "$build_root/build/build.ninja" ]]; then
        build_in_root $root_cmake -S /src -B /build -G Ninja -DCMAKE_TOOLCHAIN_FILE=/src/cmake/PortableLinux.cmake \
            -DCMAKE_BUILD_TYPE=Release -DVEXIL_JUCE_DIR=/juce -DVEXIL_WARNINGS_AS_ERRORS=ON \
            -DVEXIL_BUILD_TESTS=OFF -DVEXIL_BUILD_BENCHMARKS=OFF -DVEXIL_BUILD_OBS=ON >"$release_dir/configure.log" 2>&1 \
            || { tail -n 30 "$release_dir/configure.log" >&2; rm -rf "$build_root/build"; die "the release build could not be configured"; }
    fi
    build_in_root $root_cmake --build /build -j "$jobs" \
        --target ZKVexil_VST3 ZKVexil_LV2 ZKVexil_Standalone ZKVexil_OBS vexil vexil_presets >&2 || die "the release build failed"
) 9>>"${lock:-/dev/null}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_root/build/CMakeCache.txt")
[[ -n "$version" ]] || die "no project version in $build_root/build/CMakeCache.txt"
name="zk-vexil-$version-linux-x86_64"

# The archive's folder, its binaries stripped by the root's binutils.
stage_dir="$release_dir/stage"
rm -rf "$stage_dir"
"$repo/packaging/stage.sh" "$build_root/build" "$stage_dir/$name"
in_root "$build_root" --bind "$stage_dir" /stage \
    sh -c 'find "/stage/$1" -type f \( -name "*.so" -o -path "*/bin/*" \) -exec strip --strip-unneeded {} +' sh "$name" \
    || die "could not strip the binaries"

# Reproducible archives: fixed order, owners and times (the last commit's).
export SOURCE_DATE_EPOCH="$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)"
dist="$repo/dist"
mkdir -p "$dist"
tarball="$dist/$name.tar.xz"
deb="$dist/zk-vexil_${version}_amd64.deb"
obs_deb="$dist/zk-vexil-obs_${version}_amd64.deb"

# The Windows release, cross-built outside the root; its compile takes the lock too.
windows_release() {
    (
        if [[ -n "$lock" ]]; then flock 9; fi
        "$repo/scripts/release-windows.sh"
    ) 9>>"${lock:-/dev/null}"
}

# Nothing to pack when the files going in, and what packs them, are those of the
# release already in dist/.
key=$( (cd "$stage_dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum
    cd "$repo/packaging" && find . -type f -print0 | sort -z | xargs -0 sha256sum
    echo "$SOURCE_DATE_EPOCH") | sha256sum | cut -d' ' -f1)
if [[ "$(cat "$release_dir/dist-key" 2>/dev/null)" == "$key" && -f "$tarball" && -f "$deb" && -f "$obs_deb" ]] \
    && (cd "$dist" && sha256sum --quiet -c SHA256SUMS 2>/dev/null); then
    echo "release: dist/ already holds this release of ZK Vexil $version" >&2
    windows_release
    exit 0
fi
rm -f "$release_dir/dist-key"
"$repo/packaging/tarball.sh" "$stage_dir/$name" "$tarball"
"$repo/packaging/deb.sh" zk-vexil "$version" "$stage_dir/$name" "$build_root" "$deb"
"$repo/packaging/deb.sh" zk-vexil-obs "$version" "$stage_dir/$name" "$build_root" "$obs_deb"

(cd "$dist" && sha256sum "$(basename "$tarball")" "$(basename "$deb")" "$(basename "$obs_deb")" >SHA256SUMS)
echo "$key" >"$release_dir/dist-key"
echo "release: wrote, for ZK Vexil $version${commit:+ ($commit)}:" >&2
(cd "$dist" && ls -l "$(basename "$tarball")" "$(basename "$deb")" "$(basename "$obs_deb")" SHA256SUMS \
    | awk '{ printf "  %s  %s bytes\n", $NF, $5 }') >&2
windows_release
