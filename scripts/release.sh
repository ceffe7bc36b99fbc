#!/usr/bin/env bash
# Builds the release inside a Debian 11 root, so the binaries run on glibc 2.31
# and later, and writes into dist/:
#   zk-vexil-VERSION-linux-x86_64.tar.xz   bundles, presets, programs, manual, install.sh
#   zk-vexil_VERSION_amd64.deb             the same for Debian and Ubuntu
#   zk-vexil-obs_VERSION_amd64.deb         the OBS Studio module, apart so that
#                                          the main package needs no OBS
#   SHA256SUMS
# The roots, the tools built in them and the release build stay in the cache
# (set VEXIL_CACHE to move it), so a second run rebuilds only what changed.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/bullseye.sh"

"$repo/scripts/setup.sh" >&2
ensure_pristine

root="$release_dir/root"
# Everything here runs at the lowest priority, so other builds on the machine
# go first. On a machine whose builds share a lock file, VEXIL_CPU_LOCK names it
# and the compile takes it (unset, nothing is locked: a caller that already holds
# the lock, such as a locked test run, would otherwise wait for itself).
renice -n 19 -p $$ >/dev/null
lock="${VEXIL_CPU_LOCK:-}"

# The build root: bullseye's Clang 16 with libc++, and the -dev packages of what the
# binaries link. Libraries a user's desktop may lack are then left there as static
# archives only, so the build links them in.
packages=(
    build-essential clang-16 libc++-16-dev libc++abi-16-dev ninja-build pkg-config dpkg-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev
    libobs-dev
)
static_only=(jpeg FLAC ogg vorbis vorbisenc vorbisfile)
if [[ "$(cat "$root/.vexil-packages" 2>/dev/null)" != "${packages[*]} / ${static_only[*]}" ]]; then
    echo "release: preparing the Debian 11 build root ($root)" >&2
    [[ -x "$root/usr/bin/apt-get" ]] || unpack_pristine "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    in_root "$root" sh -c \
        'apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@"' sh "${packages[@]}" \
        >"$release_dir/root.log" 2>&1 || { tail -n 20 "$release_dir/root.log" >&2; die "could not install the build root's packages"; }
    for lib in "${static_only[@]}"; do
        [[ -f "$root/usr/lib/x86_64-linux-gnu/lib$lib.a" ]] || die "bullseye has no static lib$lib"
        rm -f "$root/usr/lib/x86_64-linux-gnu/lib$lib.so"
    done
    echo "${packages[*]} / ${static_only[*]}" >"$root/.vexil-packages"
fi

# stage NAME PACKAGE COMMAND: builds a tool from bookworm's source package PACKAGE
# in the root, once; COMMAND runs in its unpacked tree, /opt/src/PACKAGE-VERSION.
stage() {
    local name="$1" package="$2" command="$3" dir
    [[ -f "$root/opt/.built-$name" ]] && return
    echo "release: building $name in the build root, once" >&2
    dir=$(basename "$(fetch_source "$package")")
    dir="${dir%%.orig.tar.*}"
    dir="/opt/src/${dir/_/-}"
    unpack_source "$package" "$root$dir"
    in_root "$root" sh -c "set -e; cd $dir; $command" >"$release_dir/$name.log" 2>&1 \
        || { tail -n 30 "$release_dir/$name.log" >&2; die "could not build $name (see $release_dir/$name.log)"; }
    touch "$root/opt/.built-$name"
}

# JUCE 8 needs CMake 3.22; bullseye has 3.18. This machine's CMake (Debian's, which
# setup.sh installs) runs in the root with its own loader and libraries beside it,
# while what it builds links bullseye's. (Bootstrapping CMake in the root instead
# takes the better part of an hour on two busy cores.)
cmake_from="$(cmake --version | head -n 1) $(readlink -f "$(command -v cmake)")"
if [[ "$(cat "$root/opt/cmake/.from" 2>/dev/null)" != "$cmake_from" ]]; then
    rm -rf "$root/opt/cmake"
    mkdir -p "$root/opt/cmake/bin" "$root/opt/cmake/lib" "$root/opt/cmake/libexec" "$root/opt/cmake/share"
    cp "$(readlink -f "$(command -v cmake)")" "$root/opt/cmake/libexec/cmake"
    ldd "$(command -v cmake)" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\/.*ld-linux/ { print $1 }' \
        | while IFS= read -r lib; do cp -L "$lib" "$root/opt/cmake/lib/"; done
    echo 'message("${CMAKE_ROOT}")' >"$release_dir/cmake-root.cmake"
    cmake_root=$(cmake -P "$release_dir/cmake-root.cmake" 2>&1)
    cp -a "$cmake_root" "$root/opt/cmake/share/"
    # CMake finds its modules, and names itself to what it runs, from its argv[0].
    printf '#!/bin/sh\nexec /opt/cmake/lib/ld-linux-x86-64.so.2 --library-path /opt/cmake/lib --argv0 "$0" /opt/cmake/libexec/cmake "$@"\n' \
        >"$root/opt/cmake/bin/cmake"
    chmod +x "$root/opt/cmake/bin/cmake"
    echo "$cmake_from" >"$root/opt/cmake/.from"
fi
cmake_bin=/opt/cmake/bin/cmake

# FFTW: bookworm's static single-precision archive (bullseye has 3.3.8), the very
# FFTW the shipped wisdom was planned with and the development build links. Its
# objects ask glibc only for functions 2.31 has; check-release.sh checks the result.
if [[ ! -f "$root/opt/fftw/lib/libfftw3f.a" ]]; then
    rm -rf "$release_dir/fftw-deb" "$root/opt/fftw"
    dpkg-deb -x "$(fetch_deb libfftw3-dev)" "$release_dir/fftw-deb"
    mkdir -p "$root/opt/fftw/lib/pkgconfig" "$root/opt/fftw/include"
    cp "$release_dir/fftw-deb/usr/include/fftw3.h" "$root/opt/fftw/include/"
    fftw_version=$(sed -n 's/^Version: //p' "$release_dir/fftw-deb/usr/lib/x86_64-linux-gnu/pkgconfig/fftw3f.pc")
    printf 'prefix=/opt/fftw\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: FFTW\nDescription: fast Fourier transform library\nVersion: %s\nLibs: -L${libdir} -lfftw3f -lm\nCflags: -I${includedir}\n' \
        "$fftw_version" >"$root/opt/fftw/lib/pkgconfig/fftw3f.pc"
    cp "$release_dir/fftw-deb/usr/lib/x86_64-linux-gnu/libfftw3f.a" "$root/opt/fftw/lib/"
    rm -rf "$release_dir/fftw-deb"
fi

# Static archives Debian does not ship, built from the same sources as Debian's packages.
stage soxr libsoxr "
    $cmake_bin -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX=/usr/local
    $cmake_bin --build build -j 2
    $cmake_bin --install build"
stage ebur128 libebur128 "
    $cmake_bin -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_INSTALL_PREFIX=/usr/local
    $cmake_bin --build build -j 2
    $cmake_bin --install build"

# The release build itself, in the root, with the checkout and JUCE mounted in place.
commit=$(git -C "$repo" rev-parse --short=12 HEAD 2>/dev/null || true)
if [[ -n "$commit" && -n "$(git -C "$repo" status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
    commit+="-modified"
fi
build_in_root() {
    in_root "$root" --bind "$repo" /src --bind "$juce_dir" /juce \
        /usr/bin/env PKG_CONFIG_PATH=/opt/fftw/lib/pkgconfig VEXIL_COMMIT="$commit" "$@"
}
echo "release: building the release binaries in the Debian 11 root" >&2
# Configuring compiles JUCE's helper too, so it runs under the build lock as well.
(
    if [[ -n "$lock" ]]; then flock 9; fi
    if [[ ! -f "$root/build/build.ninja" ]]; then
        build_in_root $cmake_bin -S /src -B /build -G Ninja -DCMAKE_TOOLCHAIN_FILE=/src/cmake/PortableLinux.cmake \
            -DCMAKE_BUILD_TYPE=Release -DVEXIL_JUCE_DIR=/juce -DVEXIL_WARNINGS_AS_ERRORS=ON \
            -DVEXIL_BUILD_TESTS=OFF -DVEXIL_BUILD_BENCHMARKS=OFF -DVEXIL_BUILD_OBS=ON >"$release_dir/configure.log" 2>&1 \
            || { tail -n 30 "$release_dir/configure.log" >&2; rm -rf "$root/build"; die "the release build could not be configured"; }
    fi
    build_in_root $cmake_bin --build /build -j "$jobs" \
        --target ZKVexil_VST3 ZKVexil_LV2 ZKVexil_Standalone ZKVexil_OBS vexil vexil_presets >&2 || die "the release build failed"
) 9>>"${lock:-/dev/null}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/CMakeCache.txt")
[[ -n "$version" ]] || die "no project version in $root/build/CMakeCache.txt"
name="zk-vexil-$version-linux-x86_64"
built="$root/build"
artefacts="$built/source/ZKVexil_artefacts/Release"

# The archive's tree, the stripped binaries in it.
stage_dir="$release_dir/stage"
tree="$stage_dir/$name"
rm -rf "$stage_dir"
mkdir -p "$tree/bin" "$tree/vst3" "$tree/lv2" "$tree/share/applications" "$tree/share/icons/hicolor/256x256/apps"
cp -R "$artefacts/VST3/ZK Vexil.vst3" "$tree/vst3/"
cp -R "$artefacts/LV2/ZK Vexil.lv2" "$tree/lv2/"
cp "$artefacts/Standalone/ZK Vexil" "$tree/bin/zk-vexil"
cp "$built/tools/vexil/vexil" "$tree/bin/vexil"
cp "$built/tools/vexil/vexil.1" "$repo/packaging/zk-vexil.1" "$tree/"
# The OBS module laid out as OBS's per-user plug-in folder, which install.sh copies.
mkdir -p "$tree/obs/zk-vexil/bin/64bit" "$tree/obs/zk-vexil/data"
cp "$built/source/formats/obs/zk-vexil.so" "$tree/obs/zk-vexil/bin/64bit/"
cp -R "$repo/source/formats/obs/data/." "$tree/obs/zk-vexil/data/"
in_root "$root" --bind "$stage_dir" /stage sh -c 'cd /stage && /build/tools/presets/vexil_presets --vst3 "$1/vst3-presets" >/dev/null &&
    find "$1" -type f \( -name "*.so" -o -path "*/bin/*" \) -exec strip --strip-unneeded {} +' sh "$name" \
    || die "could not write the VST3 presets or strip the binaries"
cp "$repo/packaging/zk-vexil.desktop" "$tree/share/applications/"
cp "$repo/packaging/zk-vexil.png" "$tree/share/icons/hicolor/256x256/apps/"
mkdir -p "$tree/share/systemd" "$tree/share/zk-vexil"
cp "$repo/packaging/vexil-live.service" "$tree/share/systemd/"
cp "$repo/packaging/live.conf" "$tree/share/zk-vexil/"
cp "$repo/packaging/install.sh" "$repo/README.md" "$repo/LICENSE" "$repo/CHANGELOG.md" "$tree/"

# Reproducible archives: fixed order, owners and times (the last commit's).
export SOURCE_DATE_EPOCH="$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)"
dist="$repo/dist"
mkdir -p "$dist"
tarball="$dist/$name.tar.xz"
deb="$dist/zk-vexil_${version}_amd64.deb"
obs_deb="$dist/zk-vexil-obs_${version}_amd64.deb"

# Nothing to pack when the files going in are those of the release already in dist/.
key=$( (cd "$stage_dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum
    cd "$repo/packaging" && sha256sum control.in copyright control-obs.in copyright-obs
    echo "$SOURCE_DATE_EPOCH") | sha256sum | cut -d' ' -f1)
if [[ "$(cat "$release_dir/dist-key" 2>/dev/null)" == "$key" && -f "$tarball" && -f "$deb" && -f "$obs_deb" ]] \
    && (cd "$dist" && sha256sum --quiet -c SHA256SUMS 2>/dev/null); then
    echo "release: dist/ already holds this release of ZK Vexil $version" >&2
    exit 0
fi
rm -f "$release_dir/dist-key"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    -C "$stage_dir" -cf - "$name" | xz -9 -T "$jobs" >"$tarball.part"
mv "$tarball.part" "$tarball"

# The Debian package: the same files in the system's places.
pkg="$stage_dir/deb"
mkdir -p "$pkg/DEBIAN" "$pkg/usr/bin" "$pkg/usr/lib/vst3" "$pkg/usr/lib/lv2" \
    "$pkg/usr/share/vst3/presets/Zakolm Audio" "$pkg/usr/share/man/man1" "$pkg/usr/share/doc/zk-vexil"
cp -R "$tree/vst3/ZK Vexil.vst3" "$pkg/usr/lib/vst3/"
cp -R "$tree/lv2/ZK Vexil.lv2" "$pkg/usr/lib/lv2/"
cp -R "$tree/vst3-presets" "$pkg/usr/share/vst3/presets/Zakolm Audio/ZK Vexil"
cp "$tree/bin/vexil" "$tree/bin/zk-vexil" "$pkg/usr/bin/"
cp -R "$tree/share/applications" "$tree/share/icons" "$tree/share/zk-vexil" "$pkg/usr/share/"
mkdir -p "$pkg/usr/lib/systemd/user"
sed 's|@VEXIL@|/usr/bin/vexil|' "$tree/share/systemd/vexil-live.service" >"$pkg/usr/lib/systemd/user/vexil-live.service"
for page in vexil.1 zk-vexil.1; do
    gzip -9n <"$tree/$page" >"$pkg/usr/share/man/man1/$page.gz"
done
# CHANGELOG.md as a Debian changelog, for both packages: one entry per "## VERSION", its lines as items.
changelog="$stage_dir/changelog.gz"
awk -v maintainer="$(sed -n 's/^Maintainer: //p' "$repo/packaging/control.in")" \
    -v date="$(date -u -R -d "@$SOURCE_DATE_EPOCH")" '
    function close_entry() { if (open) printf "\n -- %s  %s\n\n", maintainer, date; open = 0 }
    /^## / { close_entry(); printf "zk-vexil (%s) unstable; urgency=medium\n\n", $2; open = 1; next }
    !open || /^$/ { next }
    /^  / { sub(/^ +/, ""); print "    " $0; next }
    { sub(/^- /, ""); print "  * " $0 }
    END { close_entry() }' "$repo/CHANGELOG.md" | gzip -9n >"$changelog"

# build_deb DIR TEMPLATE OUTPUT [DEPENDS]: DIR/usr as a Debian package, its control
# file made from packaging/TEMPLATE with the dependencies bullseye's packages
# declare for the libraries its binaries need, then DEPENDS.
build_deb() {
    local pkg="$1" template="$2" output="$3" extra="${4:-}" package depends
    package=$(sed -n 's/^Package: //p' "$repo/packaging/$template")
    cp "$changelog" "$pkg/usr/share/doc/$package/changelog.gz"
    find "$pkg" -type d -exec chmod 0755 {} +
    find "$pkg" -type f -exec chmod 0644 {} +
    [[ ! -d "$pkg/usr/bin" ]] || chmod 0755 "$pkg/usr/bin/"*
    mkdir -p "$pkg/debian"
    printf 'Source: zk-vexil\n\nPackage: %s\nArchitecture: amd64\n' "$package" >"$pkg/debian/control"
    depends=$(in_root "$root" --bind "$pkg" /pkg sh -c 'cd /pkg && find usr -type f \( -name "*.so" -o -path "usr/bin/*" \) -print0 \
        | xargs -0 dpkg-shlibdeps -O 2>/dev/null' | sed -n 's/^shlibs:Depends=//p')
    rm -rf "$pkg/debian"
    [[ -n "$depends" ]] || die "dpkg-shlibdeps found no dependencies for $package"
    (cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
    sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends${extra:+, $extra}/" \
        -e "s/@INSTALLED_SIZE@/$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)/" \
        "$repo/packaging/$template" >"$pkg/DEBIAN/control"
    find "$pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    dpkg-deb --root-owner-group -Zxz -z9 --build "$pkg" "$output.part" >/dev/null || die "dpkg-deb could not build $package"
    mv "$output.part" "$output"
}
cp "$repo/packaging/copyright" "$pkg/usr/share/doc/zk-vexil/copyright"
build_deb "$pkg" control.in "$deb"

# The OBS package: the module and its data where Debian's OBS looks for plug-ins,
# tied to the main package of the same version.
obs_pkg="$stage_dir/obs-deb"
mkdir -p "$obs_pkg/DEBIAN" "$obs_pkg/usr/lib/x86_64-linux-gnu/obs-plugins" \
    "$obs_pkg/usr/share/obs/obs-plugins" "$obs_pkg/usr/share/doc/zk-vexil-obs"
cp "$tree/obs/zk-vexil/bin/64bit/zk-vexil.so" "$obs_pkg/usr/lib/x86_64-linux-gnu/obs-plugins/"
cp -R "$tree/obs/zk-vexil/data" "$obs_pkg/usr/share/obs/obs-plugins/zk-vexil"
cp "$repo/packaging/copyright-obs" "$obs_pkg/usr/share/doc/zk-vexil-obs/copyright"
build_deb "$obs_pkg" control-obs.in "$obs_deb" "zk-vexil (= $version)"

(cd "$dist" && sha256sum "$(basename "$tarball")" "$(basename "$deb")" "$(basename "$obs_deb")" >SHA256SUMS)
echo "$key" >"$release_dir/dist-key"
echo "release: wrote, for ZK Vexil $version${commit:+ ($commit)}:" >&2
(cd "$dist" && ls -l "$(basename "$tarball")" "$(basename "$deb")" "$(basename "$obs_deb")" SHA256SUMS \
    | awk '{ printf "  %s  %s bytes\n", $NF, $5 }') >&2
