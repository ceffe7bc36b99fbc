#!/usr/bin/env bash
# Sets up, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$("$repo/scripts/build.sh" --all)

# Steinberg's validator on the built VST3, standard and extensive suites.
"$repo/scripts/validate-vst3.sh" "$build/source/ZKVexil_artefacts/Release/VST3/ZK Vexil.vst3"

# Editor tests draw through X11; give them a virtual display when there is none.
if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a ctest --test-dir "$build" --output-on-failure -j "$jobs"
else
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
