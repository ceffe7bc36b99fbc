#!/usr/bin/env bash
# Sets up, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=$("$repo/scripts/build.sh" --all)

# Editor tests draw through X11; give them a virtual display when there is none.
if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a ctest --test-dir "$build" --output-on-failure -j "$jobs"
else
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
