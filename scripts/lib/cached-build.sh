# Where the scripts keep what they fetch and build (set VEXIL_CACHE to move it),
# and configured build trees there.
# shellcheck shell=bash

cache="${VEXIL_CACHE:-${HOME:-/root}/.cache/zk-vexil}"
juce_dir="$cache/juce-8.0.6"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

export CCACHE_DIR="$cache/ccache"
export CCACHE_NOHASHDIR=1
# Paths inside the cache are hashed relative to the build folder, so another
# cache location (VEXIL_CACHE) with the same layout can reuse compiled objects.
export CCACHE_BASEDIR="$cache"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

# VEXIL_JOBS caps the parallel jobs on a shared machine.
jobs="${VEXIL_JOBS:-$(nproc)}"

# Builds always see the sources through one stable path, so the cached build
# folders stay valid for every checkout (a fresh clone rebuilds only its own
# files; JUCE stays built). One checkout builds at a time.
stable_source="$cache/source"

# configure VARIANT [cmake args...]: prints the build folder of VARIANT.
configure() {
    local variant="$1"
    shift
    local build="$cache/build/$variant"
    mkdir -p "$cache/build"
    ln -sfn "$repo" "$stable_source"
    if [[ ! -f "$build/build.ninja" ]] || ! cmake -S "$stable_source" -B "$build" "$@" >"$build.configure.log" 2>&1; then
        rm -rf "$build"
        cmake -S "$stable_source" -B "$build" -G Ninja -DVEXIL_JUCE_DIR="$juce_dir" \
            -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" \
            >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; return 1; }
    fi
    echo "$build"
}
