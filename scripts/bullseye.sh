# The Debian 11 (bullseye) roots the release is built and checked in: glibc 2.31,
# the oldest any maintained desktop distribution has. Made with mmdebstrap from
# the Debian archive this machine already uses, and kept under "$cache/release"
# (the pristine root as a tarball, the build root as a folder).
# Sourced after common.sh.
# shellcheck shell=bash

release_dir="$cache/release"
pristine="$release_dir/bullseye-pristine.tar"

archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null \
    | awk '$2 !~ /-(security|updates|backports)$/ && $1 ~ /\/debian\/?$/ { print $1; exit }')
[[ -n "$archive" ]] || die "no Debian archive found in this machine's apt sources"

# in_root ROOT [--bind FROM TO]... COMMAND...: runs COMMAND as root inside ROOT, with
# /proc, /dev and each FROM folder (at TO) mounted in a private mount namespace,
# so nothing stays mounted when it ends, however it ends.
in_root() {
    local root="$1" mounts=""
    shift
    while [[ "${1:-}" == --bind ]]; do
        mkdir -p "$root$3"
        mounts+="mount --bind $(printf '%q %q' "$2" "$root$3");"
        shift 3
    done
    unshare --mount --propagation private bash -c '
        set -e
        root="$1"; shift
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        '"$mounts"'
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' in_root "$root" "$@"
}

# ensure_pristine: a minimal bullseye root (essential packages and apt), made once.
ensure_pristine() {
    [[ -f "$pristine" ]] && return
    mkdir -p "$release_dir"
    echo "release: making a clean Debian 11 root, once ($pristine)" >&2
    nice -n 19 mmdebstrap --mode=root --variant=minbase bullseye "$pristine.part.tar" \
        "deb $archive bullseye main" "deb $archive bullseye-updates main" >"$release_dir/pristine.log" 2>&1 \
        || { tail -n 20 "$release_dir/pristine.log" >&2; die "mmdebstrap could not make the bullseye root"; }
    mv "$pristine.part.tar" "$pristine"
}

# unpack_pristine DIR: a fresh copy of the pristine root in DIR.
unpack_pristine() {
    rm -rf "$1"
    mkdir -p "$1"
    tar -xf "$pristine" -C "$1"
}

# bookworm_apt ARGS...: apt-get with a configuration of its own that reads
# bookworm's package and source indexes (updated once per run).
bookworm_apt() {
    local apt_dir="$release_dir/apt-bookworm"
    local opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
        -o Dir::Etc::PreferencesParts="$apt_dir/prefs" -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::State::Status="$apt_dir/status" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
    if [[ -z "${bookworm_apt_ready:-}" ]]; then
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/prefs"
        touch "$apt_dir/status"
        {
            echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive bookworm main"
            echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive bookworm main"
        } >"$apt_dir/sources.list"
        apt-get "${opts[@]}" update -qq || die "could not read bookworm's indexes from $archive"
        bookworm_apt_ready=1
    fi
    apt-get "${opts[@]}" "$@"
}

# fetch_source PACKAGE: downloads bookworm's source package of PACKAGE into
# "$release_dir/src" (once) and prints its upstream tarball.
fetch_source() {
    local src="$release_dir/src" orig
    orig=$(ls "$src/$1"_*.orig.tar.* 2>/dev/null | head -n 1)
    if [[ -z "$orig" ]]; then
        mkdir -p "$src"
        # Debian's own files may be missing from the archive (then the upstream tree is used alone).
        (cd "$src" && bookworm_apt source --download-only "$1" >/dev/null 2>&1) || true
        orig=$(ls "$src/$1"_*.orig.tar.* 2>/dev/null | head -n 1)
        [[ -n "$orig" ]] || die "could not download bookworm's $1 source package"
    fi
    echo "$orig"
}

# fetch_deb PACKAGE: downloads bookworm's binary package PACKAGE into
# "$release_dir/debs" (once) and prints it.
fetch_deb() {
    local debs="$release_dir/debs" deb
    deb=$(ls "$debs/$1"_*_amd64.deb 2>/dev/null | head -n 1)
    if [[ -z "$deb" ]]; then
        mkdir -p "$debs"
        (cd "$debs" && bookworm_apt download "$1:amd64" >/dev/null 2>&1) || die "could not download bookworm's $1"
        deb=$(ls "$debs/$1"_*_amd64.deb | head -n 1)
    fi
    echo "$deb"
}

# unpack_source PACKAGE DIR: the upstream tree of PACKAGE's source package in DIR,
# with Debian's patches when they could be downloaded.
unpack_source() {
    local orig dsc
    orig=$(fetch_source "$1")
    dsc=$(ls "${orig%%.orig.tar.*}"-*.dsc 2>/dev/null | head -n 1)
    rm -rf "$2"
    if [[ -z "$dsc" ]] || ! dpkg-source --no-copy -x "$dsc" "$2" >/dev/null 2>&1; then
        rm -rf "$2"
        mkdir -p "$2"
        tar -xf "$orig" -C "$2" --strip-components=1
    fi
}
