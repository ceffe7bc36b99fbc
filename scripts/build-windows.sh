#!/usr/bin/env bash
# Cross-builds for 64-bit Windows (scripts/setup-windows.sh first): the VST3
# bundle, the Standalone and vexil.exe, and with --tests also the tests that run
# under Wine. Prints the build folder.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"

"$repo/scripts/setup.sh" --windows >&2
wine_prefix
build=$(windows_configure release -DVEXIL_BUILD_TESTS=ON) || die "the Windows build could not be configured"
targets=(ZKVexil_VST3 ZKVexil_Standalone vexil)
if [[ "${1:-}" == "--tests" ]]; then
    targets+=(dsp_tests plugin_tests standalone_tests)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >&2 || die "the Windows build failed"
echo "$build"
