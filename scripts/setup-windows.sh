#!/usr/bin/env bash
# Sets up the Windows cross-build on Debian 12 (called by scripts/setup.sh with
# --windows, or on its own): the MinGW-w64 GCC, Wine and NSIS from Debian;
# trixie's MinGW-w64 headers and import libraries unpacked into the cache (the
# machine's own packages stay bookworm's); a copy of the cached JUCE tree with
# the project's patch series (cmake/windows/juce-patches); and the libraries the
# build links, cross-built from Debian's source packages into
# $cache/windows/prefix. Each step leaves a stamp, so a second run does nothing.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/install-missing.sh"
source "$(dirname "$0")/lib/debian-archive.sh"

win="$cache/windows"
prefix="$win/prefix"
mingw_root="$win/mingw-w64"          # trixie's headers and CRT, under usr/x86_64-w64-mingw32
win_juce="$cache/juce-8.0.6-windows" # the patched copy; $juce_dir stays as Debian ships it
toolchain="$repo/cmake/toolchains/mingw-w64.cmake"
mkdir -p "$win/src" "$win/stamps"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev wine wine64 nsis dpkg-dev cmake ninja-build ccache
    xvfb xauth x11-apps x11-utils xdotool imagemagick fonts-wine fonts-dejavu-core zip unzip
)
install_missing setup-windows "${packages[@]}"

stamp() { [[ -f "$win/stamps/$1" ]]; }
done_step() { touch "$win/stamps/$1"; }

# Bookworm's MinGW-w64 headers (v10) lack what JUCE 8's Direct2D renderer
# includes (d2d1_3.h and more); trixie's v12 has it. Unpacked, not installed.
if ! stamp mingw-headers; then
    echo "setup-windows: unpacking trixie's MinGW-w64 headers and import libraries"
    use_suite "$cache/apt-trixie" trixie deb
    rm -rf "$mingw_root" "$win/debs"
    mkdir -p "$win/debs"
    (cd "$win/debs" && apt-get "${apt_opts[@]}" download mingw-w64-common mingw-w64-x86-64-dev >/dev/null) \
        || die "could not download trixie's mingw-w64 packages"
    for deb in "$win/debs"/*.deb; do
        dpkg-deb -x "$deb" "$mingw_root" || die "could not unpack $deb"
    done
    [[ -f "$mingw_root/usr/x86_64-w64-mingw32/include/d2d1_3.h" ]] || die "trixie's headers have no d2d1_3.h"
    rm -rf "$win/debs"
    done_step mingw-headers
fi

# JUCE's copy for Windows, with the project's changes applied in order.
patches="$repo/cmake/windows/juce-patches"
patch_key=$(cat "$patches"/*.patch | sha256sum | cut -d' ' -f1)
if [[ "$(cat "$win/stamps/juce" 2>/dev/null)" != "$patch_key" ]]; then
    echo "setup-windows: patching a copy of JUCE for the MinGW-w64 build"
    [[ -f "$juce_dir/.complete" ]] || die "no JUCE tree in $juce_dir: run scripts/setup.sh first"
    rm -rf "$win_juce"
    cp -a "$juce_dir" "$win_juce"
    for p in "$patches"/*.patch; do
        patch -d "$win_juce" -p1 --quiet --forward <"$p" || die "$(basename "$p") does not apply to JUCE"
    done
    echo "$patch_key" >"$win/stamps/juce"
fi

# fetch_source PACKAGE: unpacks bookworm's source package PACKAGE (the versions the
# Linux build links) into $win/src/PACKAGE and prints that folder.
fetch_source() {
    local package="$1" dir="$win/src/$1"
    if [[ ! -f "$dir/.complete" ]]; then
        [[ -n "${apt_src_ready:-}" ]] || { use_suite "$cache/apt-bookworm-src" bookworm deb-src >&2; apt_src_ready=1; }
        rm -rf "$dir" "$dir.download"
        mkdir -p "$dir.download"
        (cd "$dir.download" && apt-get "${apt_opts[@]}" source --download-only "$package" >/dev/null 2>&1) \
            || die "could not download the $package source package"
        dpkg-source --no-copy -x "$(ls "$dir.download"/*.dsc | head -n 1)" "$dir" >"$dir.download/unpack.log" 2>&1 \
            || { cat "$dir.download/unpack.log" >&2; die "could not unpack $package"; }
        rm -rf "$dir.download"
        touch "$dir/.complete"
    fi
    echo "$dir"
}

# cross_cmake PACKAGE [cmake args...]: builds and installs a static library from
# bookworm's PACKAGE with its own CMake build into the prefix.
cross_cmake() {
    local package="$1" src build
    shift
    stamp "lib-$package" && return 0
    echo "setup-windows: cross-building $package"
    src=$(fetch_source "$package")
    build="$win/libbuild/$package"
    rm -rf "$build"
    taskset_nice cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVEXIL_MINGW_ROOT="$mingw_root" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        "$@" >"$build.configure.log" 2>&1 || { tail -n 30 "$build.configure.log" >&2; die "could not configure $package"; }
    taskset_nice cmake --build "$build" -j "$jobs" >"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; die "could not build $package"; }
    cmake --install "$build" >>"$build.log" 2>&1 || die "could not install $package"
    rm -rf "$build"
    done_step "lib-$package"
}

# The build runs at a low priority, on the cores VEXIL_CPUS names (all when unset).
taskset_nice() {
    if [[ -n "${VEXIL_CPUS:-}" ]]; then
        taskset -c "$VEXIL_CPUS" nice -n 10 "$@"
    else
        nice -n 10 "$@"
    fi
}

mkdir -p "$win/libbuild"
# zlib is Debian's own MinGW-w64 build (libz-mingw-w64-dev), copied into the
# prefix: its folder also holds bookworm's MinGW-w64 headers, which the build
# must not see.
if ! stamp zlib; then
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp /usr/x86_64-w64-mingw32/include/zlib.h /usr/x86_64-w64-mingw32/include/zconf.h "$prefix/include/"
    cp /usr/x86_64-w64-mingw32/lib/libz.a "$prefix/lib/"
    printf '%s\n' "prefix=$prefix" 'Name: zlib' 'Description: zlib compression library' \
        "Version: $(sed -n 's/^Version: //p' /usr/x86_64-w64-mingw32/lib/pkgconfig/zlib.pc)" \
        'Libs: -L${prefix}/lib -lz' 'Cflags: -I${prefix}/include' >"$prefix/lib/pkgconfig/zlib.pc"
    done_step zlib
fi
cross_cmake libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
cross_cmake libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE reads libjpeg's internals (JPEG_INTERNALS), as Debian's -dev package installs them.
cp "$win/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
cross_cmake libogg -DINSTALL_DOCS=OFF
cross_cmake libvorbis
cross_cmake flac -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON
cross_cmake libsoxr -DWITH_OPENMP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_LSR_BINDINGS=OFF
cross_cmake libebur128
# GoogleTest, for the signal path's and the processor's tests under Wine.
cross_cmake googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
# Google Benchmark, for vexil_bench under Wine (scripts/bench-windows.sh). Its
# version comes from the changelog, as Debian's build passes it (the source has
# no Git tags); its -Werror is off, as in Debian's build.
if ! stamp lib-benchmark; then
    benchmark_version=$(dpkg-parsechangelog -l "$(fetch_source benchmark)/debian/changelog" -S Version | sed 's/-[^-]*$//')
    cross_cmake benchmark -DGIT_VERSION="$benchmark_version" -DBENCHMARK_ENABLE_TESTING=OFF \
        -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF \
        -DBENCHMARK_ENABLE_LIBPFM=OFF -DBENCHMARK_ENABLE_DOXYGEN=OFF -DBENCHMARK_INSTALL_DOCS=OFF \
        -DBENCHMARK_ENABLE_INSTALL=ON
fi
# Static libraries have no import stubs: FLAC's headers are told so.
if ! grep -q FLAC__NO_DLL "$prefix/lib/pkgconfig/flac.pc"; then
    sed -i 's/^Cflags: .*/& -DFLAC__NO_DLL/' "$prefix/lib/pkgconfig/flac.pc"
fi
# libsoxr writes no pkg-config file on Windows.
[[ -f "$prefix/lib/pkgconfig/soxr.pc" ]] || printf '%s\n' "prefix=$prefix" 'Name: soxr' 'Description: SoX resampler' \
    "Version: $(sed -n 's/^Version: //p' "$win/src/libsoxr/debian/changelog" 2>/dev/null | head -n 1)$(dpkg-parsechangelog -l "$win/src/libsoxr/debian/changelog" -S Version | sed 's/-[^-]*$//')" \
    'Libs: -L${prefix}/lib -lsoxr' 'Cflags: -I${prefix}/include' >"$prefix/lib/pkgconfig/soxr.pc"

# FFTW with its own configure, as Debian builds it (single precision: SSE and
# AVX; only the SIMD codelets get the SIMD flags, unlike FFTW's CMake build,
# which compiles everything for AVX2 and FMA), so the shipped wisdom (planned on
# Linux) imports and the transforms round as on Linux. Its own allocator:
# MinGW's CRT has no memalign.
if ! stamp lib-fftw3; then
    echo "setup-windows: cross-building fftw3"
    src=$(fetch_source fftw3)
    build="$win/libbuild/fftw3"
    rm -rf "$build"
    mkdir -p "$build"
    flags="-O3 -Wa,-muse-unaligned-vector-move"
    (cd "$build" && taskset_nice "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
        --enable-single --enable-sse --enable-avx --with-our-malloc --disable-shared --enable-static \
        --disable-fortran --disable-doc CC="ccache x86_64-w64-mingw32-gcc-posix" CFLAGS="$flags" \
        >"$build.configure.log" 2>&1) || { tail -n 30 "$build.configure.log" >&2; die "could not configure fftw3"; }
    taskset_nice make -C "$build" -j "$jobs" >"$build.log" 2>&1 || { tail -n 30 "$build.log" >&2; die "could not build fftw3"; }
    make -C "$build" install >>"$build.log" 2>&1 || die "could not install fftw3"
    rm -rf "$build"
    done_step lib-fftw3
fi

echo "setup-windows: ready in $win"
