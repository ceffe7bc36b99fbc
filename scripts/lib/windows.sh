# The Windows cross-build's places in the cache and the Wine prefix its checks
# run in. Sourced after cached-build.sh and die.sh.
# shellcheck shell=bash

win="$cache/windows"
win_toolchain="$repo/cmake/toolchains/mingw-w64.cmake"
export WINEPREFIX="$win/wine" WINEDEBUG="${WINEDEBUG:--all}"

# wine_prefix: makes the checks' Wine prefix once. Under Wine, JUCE asks for the
# Bitstream Vera fonts (juce_DirectWriteTypeface_windows.cpp); their successors,
# Debian's DejaVu fonts, stand in for them, or no text would be drawn.
wine_prefix() {
    [[ -f "$WINEPREFIX/.vexil-ready" ]] && return 0
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || die "could not make a Wine prefix in $WINEPREFIX"
    local pair
    for pair in "Bitstream Vera Sans=DejaVu Sans" "Bitstream Vera Serif=DejaVu Serif" \
        "Bitstream Vera Sans Mono=DejaVu Sans Mono"; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null 2>&1 \
            || die "could not set Wine's font replacements"
    done
    wineserver -w
    touch "$WINEPREFIX/.vexil-ready"
}

# windows_configure VARIANT [cmake args...]: prints the Windows build folder of
# VARIANT, configured (once) with the MinGW-w64 toolchain. Warnings stay
# warnings: JUCE's Windows sources, compiled into the plug-in's shared code, are
# not warning-free under GCC (the Linux build keeps the project's own code so).
windows_configure() {
    local variant="$1" build
    shift
    build="$win/build/$variant"
    mkdir -p "$win/build"
    if [[ ! -f "$build/build.ninja" ]] || ! cmake -S "$repo" -B "$build" "$@" >"$build.configure.log" 2>&1; then
        rm -rf "$build"
        cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DVEXIL_BUILD_BENCHMARKS=OFF \
            -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" \
            >"$build.configure.log" 2>&1 || { tail -n 30 "$build.configure.log" >&2; return 1; }
    fi
    echo "$build"
}
