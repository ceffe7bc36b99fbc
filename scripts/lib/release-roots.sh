# The Debian 11 (bullseye) roots the release is built and checked in: glibc 2.31,
# the oldest any maintained desktop distribution has. Made with mmdebstrap from
# the Debian archive this machine already uses, and kept under "$cache/release":
# the pristine root as a tarball, the build root as a folder.
# Sourced after cached-build.sh, die.sh and debian-archive.sh.
# shellcheck shell=bash

# shellcheck disable=SC2034 # for the scripts that source this
release_dir="$cache/release"
pristine="$release_dir/bullseye-pristine.tar"
build_root="$release_dir/root"
# The build root's CMake (this machine's, copied in by prepare-release-root.sh).
root_cmake=/opt/cmake/bin/cmake

# ensure_pristine: a minimal bullseye root (essential packages and apt), made once.
ensure_pristine() {
    local archive
    [[ -f "$pristine" ]] && return
    archive=$(debian_archive)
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
