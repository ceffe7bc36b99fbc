#!/usr/bin/env bash
# Runs Steinberg's VST3 validator, standard and extensive suites, on a built
# VST3 bundle. The validator is built once from Debian's vst3sdk source
# package (trixie) and cached. Fails on any report but the one the plug-in's
# single unnamed program causes. With --windows, the Windows bundle, by the
# validator cross-built with MinGW-w64 and run under Wine.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/debian-archive.sh"
source "$(dirname "$0")/lib/vst3sdk.sh"

run=()
if [[ "${1:-}" == "--windows" ]]; then
    shift
    bundle="${1:?usage: validate-vst3.sh [--windows] BUNDLE.vst3}"
    build="$cache/windows/vst3sdk-build"
    validator="$build/sdk/bin/Release/validator.exe"
    export WINEPREFIX="${WINEPREFIX:-$cache/windows/wine}" WINEDEBUG="${WINEDEBUG:--all}"
    run=(wine)
    if [[ ! -f "$validator" ]]; then
        [[ -d "$sdk/src/public.sdk" ]] || fetch_vst3sdk
        # The SDK tells its platform before its project() loads the toolchain, and so
        # would take Linux for the host's; a project around it loads the toolchain first.
        mkdir -p "$build"
        # validator.exe starts at wmain (-municode); everything is linked in statically.
        printf '%s\n' 'cmake_minimum_required(VERSION 3.19)' 'project(vst3sdk_windows C CXX)' \
            "add_subdirectory(\"$sdk/src\" sdk)" 'target_link_options(validator PRIVATE -municode -static)' \
            >"$build/CMakeLists.txt"
        cmake -S "$build" -B "$build/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-w64.cmake" \
            -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
            -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF \
            -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/sdk/bin" \
            -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$build/configure.log" 2>&1 \
            || { tail -n 40 "$build/configure.log" >&2; die "cannot configure the VST3 SDK for Windows"; }
        cmake --build "$build/tree" --target validator -j "$jobs" >"$build/build.log" 2>&1 \
            || { tail -40 "$build/build.log" >&2; die "cannot build the Windows validator"; }
        found=$(find "$build" -name validator.exe -print -quit)
        [[ -n "$found" ]] || die "the Windows validator was built, but no validator.exe found"
        mkdir -p "$(dirname "$validator")"
        [[ "$found" == "$validator" ]] || cp "$found" "$validator"
    fi
else
bundle="${1:?usage: validate-vst3.sh [--windows] BUNDLE.vst3}"
validator="$sdk/build/bin/Release/validator"

if [[ ! -x "$validator" ]]; then
    fetch_vst3sdk

    cmake -S "$sdk/src" -B "$sdk/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$sdk/configure.log" 2>&1 \
        || { cat "$sdk/configure.log" >&2; die "cannot configure the VST3 SDK"; }
    cmake --build "$sdk/build" --target validator -j "$jobs" >"$sdk/build.log" 2>&1 \
        || { tail -40 "$sdk/build.log" >&2; die "cannot build the validator"; }
fi
fi

status=0
for suite in standard extensive; do
    log="$cache/validator-$suite${run:+-windows}.log"
    flags=()
    [[ "$suite" == extensive ]] && flags=(-e)
    # (Wine passes on the Windows program's CR LF line ends.)
    "${run[@]}" "$validator" "${flags[@]}" "$bundle" 2>&1 | tr -d '\r' >"$log" || true
    # The one expected report: the single program has no name.
    unexpected=$(grep -E '^ERROR|Failed\]' "$log" | grep -v -E 'Program 000: has no name|^\[XXXXXXX Failed\]$' || true)
    failed=$(grep -c -F '[XXXXXXX Failed]' "$log" || true)
    result=$(grep -E '^Result:' "$log" | tail -n 1)
    if [[ -n "$unexpected" || "$failed" -gt 1 ]]; then
        echo "validator ($suite): unexpected failures, see $log" >&2
        grep -B5 -F '[XXXXXXX Failed]' "$log" >&2 || true
        status=1
    else
        echo "validator ($suite): $result (the one failure: the unnamed single program)"
    fi
done
exit "$status"
