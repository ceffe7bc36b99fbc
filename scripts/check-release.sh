#!/usr/bin/env bash
# Checks the release that scripts/release.sh wrote into dist/:
#   - every ELF file in the archive and the packages asks for glibc 2.31 at most,
#     for no C++ runtime symbol versions, and only for libraries every desktop
#     distribution ships under the same name (the OBS module: only the C library,
#     libgcc_s and libobs);
#   - in a fresh copy of the clean Debian 11 root: both packages install with the
#     dependencies they declare, vexil prints its version and renders a pair,
#     both bundles load from /usr/lib with every symbol bound, their entry points
#     answering, and libobs 26.1 (OBS 26) finds the OBS module where it looks
#     for installed plug-ins and creates its filter;
#   - there too, install.sh installs into a fresh HOME (and into /usr/local with
#     --system) and --uninstall leaves nothing behind, also after it replaced
#     what scripts/run.sh installs (a folder made of a build: the release build
#     here), and removing the OBS package leaves the main package working;
#   - the released OBS module loads into OBS 29 (this machine's OBS Studio) and
#     libobs 30 (OBS 30, in a Debian 13 root made once and kept);
#   - lintian finds no errors in the packages (their warnings are printed);
#   - the release's vexil renders the same bits in two processes, within -120 dB
#     of the development build's (scripts/build.sh) where that is built;
#   - the Windows installer and zip (scripts/check-release-windows.sh, under Wine).
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/debian-archive.sh"
source "$(dirname "$0")/lib/in-root.sh"
source "$(dirname "$0")/lib/release-roots.sh"
source "$(dirname "$0")/lib/lv2-plugin-uri.sh"

root="$build_root"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/CMakeCache.txt" 2>/dev/null || true)
[[ -n "$version" ]] || die "no release build in $root/build: run scripts/release.sh first"
name="zk-vexil-$version-linux-x86_64"
tarball="$repo/dist/$name.tar.xz"
deb="$repo/dist/zk-vexil_${version}_amd64.deb"
obs_deb="$repo/dist/zk-vexil-obs_${version}_amd64.deb"
[[ -f "$tarball" && -f "$deb" && -f "$obs_deb" ]] || die "no $name release in $repo/dist: run scripts/release.sh first"
(cd "$repo/dist" && sha256sum --quiet -c SHA256SUMS) || die "dist/SHA256SUMS does not match the files"

work="$release_dir/check"
rm -rf "$work"
xvfb_pid=""
finish() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
mkdir -p "$work/tar" "$work/deb" "$work/obs-deb"
tar -xf "$tarball" -C "$work/tar"
dpkg-deb -x "$deb" "$work/deb"
dpkg-deb -x "$obs_deb" "$work/obs-deb"
obs_module=usr/lib/x86_64-linux-gnu/obs-plugins/zk-vexil.so
obs_data=usr/share/obs/obs-plugins/zk-vexil
lv2_uri=$(lv2_plugin_uri "$work/deb/usr/lib/lv2/ZK Vexil.lv2")

echo "check-release: the binaries' needs"
allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libfontconfig\.so\.1|libfreetype\.so\.6|libpng16\.so\.16|libz\.so\.1|libX11\.so\.6|libXext\.so\.6|libasound\.so\.2|libjack\.so\.0|libgcc_s\.so\.1)$'
failures=0
elves=0
while IFS= read -r -d '' file; do
    [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]] || continue
    elves=$((elves + 1))
    glibc=$(objdump -T "$file" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
    echo "  ${file#"$work"/}: glibc ${glibc:-none}; needs ${needed% }"
    if [[ -n "$glibc" && "$(printf '%s\n' "$glibc" 2.31 | sort -V | tail -n 1)" != 2.31 ]]; then
        echo "check-release: ${file#"$work"/} needs glibc $glibc, newer than 2.31" >&2
        failures=$((failures + 1))
    fi
    if objdump -T "$file" | grep -qE 'GLIBCXX_|CXXABI_'; then
        echo "check-release: ${file#"$work"/} needs a C++ runtime ($(objdump -T "$file" | grep -oE '(GLIBCXX|CXXABI)_[0-9.]*' | sort -uV | tail -n 1))" >&2
        failures=$((failures + 1))
    fi
    if [[ "$(basename "$file")" == zk-vexil.so ]]; then
        "$repo/tests/formats/obs/needed-libraries.sh" "$file" >/dev/null || failures=$((failures + 1))
        continue
    fi
    for lib in $needed; do
        if ! [[ "$lib" =~ $allowed ]]; then
            echo "check-release: ${file#"$work"/} needs $lib, which a user's machine may lack" >&2
            failures=$((failures + 1))
        fi
    done
done < <(find "$work/tar" "$work/deb" "$work/obs-deb" -type f -print0 | sort -z)
((elves >= 10)) || die "found only $elves ELF files in the archive and the package"
((failures == 0)) || die "$failures problems with the binaries' needs"

# Renders: the same bits from process to process, and within -120 dB of the
# development build's (when there is one) on the same pair.
dev_vexil="$cache/build/release/tools/vexil/vexil"
release_vexil="$work/tar/$name/bin/vexil"
pair="$work/pair"
"$release_vexil" demo "$pair" --quiet >/dev/null
for take in 1 2; do
    "$release_vexil" render "$pair/music.wav" "$pair/voice.wav" -o "$pair/release$take.wav" --float --quiet --set amt=12
done
cmp -s "$pair/release1.wav" "$pair/release2.wav" || die "the release's renders differ from process to process"
echo "check-release: two processes of the release's vexil render the same bits"
if [[ -x "$dev_vexil" ]]; then
    "$dev_vexil" render "$pair/music.wav" "$pair/voice.wav" -o "$pair/dev.wav" --float --quiet --set amt=12
    peak=$(sox "$pair/dev.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
    difference=$(sox -m -v 1 "$pair/dev.wav" -v -1 "$pair/release1.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
    level=$(awk -v d="$difference" -v p="$peak" 'BEGIN { if (d == 0) print "-inf"; else printf "%.1f", 20 * log(d / p) / log(10) }')
    [[ "$level" == -inf ]] || awk -v l="$level" 'BEGIN { exit !(l <= -120) }' \
        || die "the release's render differs from the development build's by $level dB (more than -120 dB)"
    echo "check-release: the release's render against the development build's: largest difference $level dB of the peak"
fi

# The bundles' loader and the OBS module's, built in the build root: plain C
# against glibc 2.31, and against bullseye's libobs (whose libobs.pc names the
# folder above its headers).
in_root "$root" --bind "$repo/tests/release" /check sh -c '
    clang-16 -O2 -Wall -Werror -o /opt/entry_points /check/entry_points.c -ldl &&
    clang-16 -O2 -Wall -Werror -I/usr/include/obs -o /opt/obs_module /check/obs_module.c -lobs -lX11 -ldl' \
    || die "could not build the entry point checks"

# One X display for every libobs started here (libobs asks for one for its
# hotkeys); the roots reach it through its socket.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; die "Xvfb would not start"; }
    sleep 0.1
done
display=":$(cat "$work/display")"

echo "check-release: installing in a clean Debian 11 root"
ensure_pristine
clean="$work/root"
unpack_pristine "$clean"
cp /etc/resolv.conf "$clean/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$obs_deb" "$clean/tmp/"
cp "$root/opt/entry_points" "$root/opt/obs_module" "$clean/usr/local/bin/"
cp -R "$work/tar/$name" "$clean/tmp/"
"$repo/packaging/stage.sh" "$root/build" "$clean/tmp/from-build"
# Packages downloaded into the fresh root are kept for the next check.
mkdir -p "$release_dir/apt-archives/partial"
in_root "$clean" --bind "$release_dir/apt-archives" /var/cache/apt/archives --bind /tmp/.X11-unix /tmp/.X11-unix bash -c '
    set -euo pipefail
    deb="$1" name="$2" uri="$3" obs_deb="$5" obs_module="$6" display="$7"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "/tmp/$deb" "/tmp/$obs_deb" >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
    echo "  installed $deb with: $(dpkg-query -W -f="\${Depends}" zk-vexil)"
    echo "  installed $obs_deb with: $(dpkg-query -W -f="\${Depends}" zk-vexil-obs)"
    if dpkg-query -W -f="\${Depends}" zk-vexil | grep -q obs; then echo "zk-vexil depends on OBS"; exit 1; fi
    DISPLAY="$display" obs_module | sed "s/^/  OBS module found where libobs looks, in /"
    vexil --version | sed "s/^/  /"
    vexil --version | grep -q "^vexil (ZK Vexil) $4\$"
    mkdir -p /tmp/pair && cd /tmp/pair
    vexil demo . --quiet >/dev/null
    vexil render music.wav voice.wav -o ducked.wav --quiet
    [[ -s ducked.wav ]]
    echo "  vexil render of the demo pair: $(stat -c %s ducked.wav) bytes"
    entry_points "/usr/lib/vst3/ZK Vexil.vst3/Contents/x86_64-linux/ZK Vexil.so" \
        "/usr/lib/lv2/ZK Vexil.lv2/libZK Vexil.so" "$uri" | sed "s/^/  /"
    zcat /usr/share/man/man1/vexil.1.gz | grep -q "^\.TH VEXIL 1"

    # install.sh for a user with a fresh HOME, then for everyone.
    export HOME=/tmp/home
    mkdir "$HOME"
    "/tmp/$name/install.sh" | sed "s/^/  /"
    "$HOME/.local/bin/vexil" --version >/dev/null
    [[ -f "$HOME/.config/obs-studio/plugins/zk-vexil/bin/64bit/zk-vexil.so" ]]
    "/tmp/$name/install.sh" --uninstall | sed "s/^/  /"
    left=$(find "$HOME" -mindepth 1)
    [[ -z "$left" ]] || { echo "install.sh --uninstall left behind:"; echo "$left"; exit 1; }
    /tmp/from-build/install.sh --force >/dev/null
    "/tmp/$name/install.sh" >/dev/null
    "/tmp/$name/install.sh" --uninstall >/dev/null
    left=$(find "$HOME" -mindepth 1)
    [[ -z "$left" ]] || { echo "install.sh over what scripts/run.sh installs, then --uninstall, left behind:"; echo "$left"; exit 1; }
    echo "  install.sh over what scripts/run.sh installs, then --uninstall: nothing left behind"
    before=$(find /usr/local | sort)
    "/tmp/$name/install.sh" --system | sed "s/^/  /"
    /usr/local/bin/vexil --version >/dev/null
    "/tmp/$name/install.sh" --system --uninstall | sed "s/^/  /"
    [[ "$(find /usr/local | sort)" == "$before" ]] || { echo "install.sh --system --uninstall left behind:"; diff <(echo "$before") <(find /usr/local | sort); exit 1; }

    # Without the OBS package, the main package is whole.
    apt-get remove -y -qq zk-vexil-obs >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }
    [[ "$(dpkg-query -W -f="\${Status}" zk-vexil)" == "install ok installed" && ! -e "/$obs_module" ]]
    vexil --version >/dev/null
    entry_points "/usr/lib/vst3/ZK Vexil.vst3/Contents/x86_64-linux/ZK Vexil.so" \
        "/usr/lib/lv2/ZK Vexil.lv2/libZK Vexil.so" "$uri" >/dev/null
    echo "  removed zk-vexil-obs: zk-vexil still installed, vexil and both bundles work"
' check "$(basename "$deb")" "$name" "$lv2_uri" "$version" "$(basename "$obs_deb")" "$obs_module" "$display" \
    || die "the release failed in the clean Debian 11 root"

echo "check-release: the OBS module in later OBS versions"
DISPLAY="$display" "$repo/tests/formats/obs/real-obs-loads.sh" "$work/obs-deb/$obs_module" "$work/obs-deb/$obs_data" \
    | sed "s/^/  this machine's /" || die "this machine's OBS Studio did not load the OBS module"
# trixie's libobs package is named for its 64-bit time_t ABI.
trixie="$release_dir/trixie"
trixie_packages="libobs0t64 libx11-6"
if [[ "$(cat "$trixie/.vexil-packages" 2>/dev/null)" != "$trixie_packages" ]]; then
    echo "check-release: making a Debian 13 root with its libobs, once ($trixie)"
    rm -rf "$trixie"
    archive=$(debian_archive)
    nice -n 19 mmdebstrap --mode=root --variant=minbase --include="${trixie_packages// /,}" trixie "$trixie" \
        "deb $archive trixie main" >"$release_dir/trixie.log" 2>&1 \
        || { tail -n 20 "$release_dir/trixie.log" >&2; rm -rf "$trixie"; die "mmdebstrap could not make the trixie root"; }
    echo "$trixie_packages" >"$trixie/.vexil-packages"
fi
cp "$root/opt/obs_module" "$trixie/usr/local/bin/"
in_root "$trixie" --bind "$work/obs-deb" /pkg --bind /tmp/.X11-unix /tmp/.X11-unix \
    env DISPLAY="$display" obs_module "/pkg/$obs_module" "/pkg/$obs_data" | sed "s/^/  Debian 13: /" \
    || die "Debian 13's libobs did not load the OBS module"

echo "check-release: lintian"
for package in "$deb" "$obs_deb"; do
    lintian --fail-on error --tag-display-limit 0 "$package" | sed 's/^/  /' || die "lintian found errors in $(basename "$package")"
done
echo "check-release: $(basename "$tarball"), $(basename "$deb") and $(basename "$obs_deb") passed"

"$repo/scripts/check-release-windows.sh"
