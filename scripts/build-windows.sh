#!/usr/bin/env bash
# Cross-builds for 64-bit Windows (scripts/setup-windows.sh first): the VST3
# bundle, the Standalone and vexil.exe, and with --tests also the tests that run
# under Wine. With --bench, only vexil_bench, in a build folder of its own (the
# benchmarks change the configuration, and the checks' folder stays as it is).
# Prints the build folder.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"

"$repo/scripts/setup.sh" --windows >&2
wine_prefix
if [[ "${1:-}" == "--bench" ]]; then
    build=$(windows_configure bench -DVEXIL_BUILD_TESTS=ON -DVEXIL_BUILD_BENCHMARKS=ON) \
        || die "the Windows benchmark build could not be configured"
    targets=(vexil_bench)
else
    build=$(windows_configure release -DVEXIL_BUILD_TESTS=ON) || die "the Windows build could not be configured"
    targets=(ZKVexil_VST3 ZKVexil_Standalone vexil)
    if [[ "${1:-}" == "--tests" ]]; then
        targets+=(dsp_tests plugin_tests standalone_tests)
    fi
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >&2 || die "the Windows build failed"
echo "$build"
