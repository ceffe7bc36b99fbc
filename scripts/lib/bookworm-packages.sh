# Debian 12 (bookworm) source and binary packages for the release's build root,
# downloaded once into "$release_dir". Sourced after release-roots.sh.
# shellcheck shell=bash

# bookworm_apt ARGS...: apt-get on bookworm's package and source indexes (read
# on the first call of a run).
bookworm_apt() {
    if [[ -z "${bookworm_apt_ready:-}" ]]; then
        use_suite "$release_dir/apt-bookworm" bookworm deb deb-src
        bookworm_apt_ready=1
    fi
    apt-get "${apt_opts[@]}" "$@"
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
