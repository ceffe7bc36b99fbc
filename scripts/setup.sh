#!/usr/bin/env bash
# Installs what the build and tests need and fetches JUCE 8.0.6 from Debian's
# "juce" source package into a cache outside the repository. Safe to run again.
set -euo pipefail

source "$(dirname "$0")/common.sh"
juce_version="8.0.6"

die() { echo "setup: $*" >&2; exit 1; }

packages=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev debian-archive-keyring
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev libsoxr-dev
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
    clang libclang-rt-14-dev lv2file xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || die "apt-get update failed"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
        || die "could not install: ${missing[*]}"
fi

if [[ -f "$juce_dir/.complete" ]]; then
    echo "setup: JUCE $juce_version ready in $juce_dir"
    exit 0
fi

# The archive is whatever Debian mirror this machine already uses; only the suite differs.
archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null \
    | awk '$2 !~ /-(security|updates|backports)$/ && $1 ~ /\/debian\/?$/ { print $1; exit }')
[[ -n "$archive" ]] || die "no Debian archive found in this machine's apt sources"

apt_root="$cache/apt"
mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/parts" "$apt_root/prefs"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive trixie main" > "$apt_root/sources.list"
apt_opts=(
    -o Dir::Etc::SourceList="$apt_root/sources.list"
    -o Dir::Etc::SourceParts="$apt_root/parts"
    -o Dir::Etc::PreferencesParts="$apt_root/prefs"
    -o Dir::State::Lists="$apt_root/lists"
    -o Dir::Cache="$apt_root/cache"
    -o APT::Sandbox::User=root
)

echo "setup: fetching the juce source package from $archive (trixie)"
apt-get "${apt_opts[@]}" update -qq || die "could not read the trixie source index from $archive"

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
