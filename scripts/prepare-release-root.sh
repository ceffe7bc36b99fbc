#!/usr/bin/env bash
# Prepares the Debian 11 root the release is built in ("$cache/release/root"):
# bullseye's Clang 16 with libc++ and the -dev packages of what the binaries
# link, this machine's CMake, bookworm's static FFTW, and libsoxr and libebur128
# built there as static archives. Each part is done once and kept; run by
# scripts/release.sh.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/debian-archive.sh"
source "$(dirname "$0")/lib/in-root.sh"
source "$(dirname "$0")/lib/release-roots.sh"
source "$(dirname "$0")/lib/bookworm-packages.sh"

ensure_pristine
root="$build_root"

# Libraries a user's desktop may lack are left in the root as static archives
# only, so the build links them in.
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

# build_once NAME PACKAGE COMMAND: builds a library from bookworm's source package
# PACKAGE in the root, once; COMMAND runs in its unpacked tree, /opt/src/PACKAGE-VERSION.
build_once() {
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

# Static archives Debian does not ship, built from the same sources as Debian's packages.
build_once soxr libsoxr "
    $root_cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX=/usr/local
    $root_cmake --build build -j 2
    $root_cmake --install build"
build_once ebur128 libebur128 "
    $root_cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DCMAKE_INSTALL_PREFIX=/usr/local
    $root_cmake --build build -j 2
    $root_cmake --install build"
