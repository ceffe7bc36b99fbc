#!/usr/bin/env bash
# Sets up, builds everything and runs every check:
#   the formatting of the sources, the build with warnings as errors,
#   the test suite on the release build, Steinberg's VST3 validator, the LV2
#   bundle's schema check and a load in jalv, the release built in a Debian 11
#   root and its checks (scripts/release.sh, scripts/check-release.sh), then the sanitizer runs
#   (ASan + UBSan with the whole suite and the fuzzers, TSan with the concurrency
#   stress test). --quick stops before the sanitizer runs.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/with-display.sh"
source "$(dirname "$0")/lib/die.sh"

"$repo/scripts/setup.sh"
# The release's Debian 11 root is made while the build compiles: most of it is
# downloading and unpacking, which leaves the cores to the compiler.
root_log=$(mktemp)
nice -n 19 "$repo/scripts/prepare-release-root.sh" >"$root_log" 2>&1 &
root_job=$!
trap 'kill "$root_job" 2>/dev/null || true' EXIT

"$repo/scripts/check-format.sh"
build=$("$repo/scripts/build.sh" --all)
artefacts="$build/source/ZKVexil_artefacts/Release"

"$repo/scripts/validate-vst3.sh" "$artefacts/VST3/ZK Vexil.vst3"
"$repo/scripts/validate-lv2.sh" "$artefacts/LV2/ZK Vexil.lv2"
with_display ctest --test-dir "$build" --output-on-failure -j "$jobs"
# The factory presets must still beat a broadband compressor on real material.
"$repo/scripts/tune-presets.sh" check --vexil "$build/tools/vexil/vexil"
# The Windows build, cross-built and checked under Wine against this one.
"$repo/scripts/test-windows.sh" "$build/tools/vexil/vexil"
wait "$root_job" || { cat "$root_log" >&2; die "the release's build root could not be prepared"; }
"$repo/scripts/release.sh"
"$repo/scripts/check-release.sh"

if [[ "${1:-}" != "--quick" ]]; then
    "$repo/scripts/sanitize.sh" address
    "$repo/scripts/sanitize.sh" thread
fi
