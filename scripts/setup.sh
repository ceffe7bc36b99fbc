#!/usr/bin/env bash
# Installs what the build and tests need and fetches JUCE 8.0.6 from Debian's
# "juce" source package into a cache outside the repository. Safe to run again.
# With --windows, then also the Windows cross-build (scripts/setup-windows.sh).
set -euo pipefail

source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/install-missing.sh"
source "$(dirname "$0")/lib/debian-archive.sh"
juce_version="8.0.6"

packages=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev debian-archive-keyring
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev libsoxr-dev libebur128-dev
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev liblilv-dev
    clang lld libclang-rt-14-dev xvfb xauth curl sordi lv2-dev jalv jackd2 locales
    sox time clang-format pipewire pipewire-bin pipewire-jack
    mmdebstrap lintian man-db
    libobs-dev obs-studio
)

install_missing setup "${packages[@]}"

# A comma-decimal locale, for the test that number texts ignore the host's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
    echo "setup: generating the de_DE.UTF-8 locale"
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || die "could not generate the de_DE.UTF-8 locale"
fi

windows_step() {
    if [[ "${1:-}" == "--windows" ]]; then
        "$repo/scripts/setup-windows.sh"
    fi
}

if [[ -f "$juce_dir/.complete" ]]; then
    echo "setup: JUCE $juce_version ready in $juce_dir"
    windows_step "$@"
    exit 0
fi

echo "setup: fetching the juce source package from Debian trixie"
use_suite "$cache/apt" trixie deb-src

work="$cache/juce-src"
rm -rf "$work"
mkdir -p "$work"
version=$(apt-cache "${apt_opts[@]}" showsrc juce 2>/dev/null \
    | awk -v want="$juce_version" '$1 == "Version:" && index($2, want "+") == 1 { print $2; exit }')
[[ -n "$version" ]] || die "trixie at $archive has no juce source package of version $juce_version"
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only "juce=$version" >/dev/null) \
    || die "could not download the juce $version source package"
dsc=$(ls "$work"/juce_*.dsc | head -n 1)
rm -rf "$juce_dir"
dpkg-source --no-copy -x "$dsc" "$juce_dir" >"$work/unpack.log" 2>&1 \
    || { cat "$work/unpack.log" >&2; die "dpkg-source could not unpack $dsc"; }
[[ -f "$juce_dir/CMakeLists.txt" ]] || die "unpacked tree has no CMakeLists.txt: $juce_dir"
rm -rf "$work"
touch "$juce_dir/.complete"
echo "setup: JUCE $juce_version ready in $juce_dir"
windows_step "$@"
