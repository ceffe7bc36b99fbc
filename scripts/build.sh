#!/usr/bin/env bash
# Builds the plug-ins, the OBS module, the vexil tool and the preset writer (with --all also the tests and benchmarks) in the cached release tree.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"

"$repo/scripts/setup.sh" >&2
build=$(configure release -DCMAKE_BUILD_TYPE=Release -DVEXIL_WARNINGS_AS_ERRORS=ON)
if [[ "${1:-}" == "--all" ]]; then
    cmake --build "$build" -j "$jobs" >&2
else
    cmake --build "$build" -j "$jobs" --target ZKVexil_VST3 ZKVexil_LV2 ZKVexil_Standalone ZKVexil_OBS vexil vexil_presets >&2
fi
echo "$build"
