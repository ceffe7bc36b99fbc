#!/usr/bin/env bash
# Checks the Windows build under Wine: cross-builds it (scripts/build-windows.sh),
# checks the VST3 bundle's moduleinfo.json and runs Steinberg's validator on it,
# runs the signal path's, the processor's and the Standalone adapter's tests (the
# processor's also compare the AVX2 and baseline copies of the per-bin loops,
# bit for bit), checks vexil.exe, renders the
# same inputs at 44.1, 48 and 96 kHz with vexil.exe and with the Linux vexil and
# compares them, and opens the Standalone's window, screenshots it and closes it.
#   test-windows.sh [LINUX_VEXIL]   (default: the release build's vexil)
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"
source "$(dirname "$0")/lib/with-display.sh"

linux_vexil="${1:-$cache/build/release/tools/vexil/vexil}"
[[ -x "$linux_vexil" ]] || die "no Linux vexil at $linux_vexil to compare with (scripts/build.sh builds it)"

build=$("$repo/scripts/build-windows.sh" --tests)
artefacts="$build/source/ZKVexil_artefacts/Release"
bundle="$artefacts/VST3/ZK Vexil.vst3"
vexil="$build/tools/vexil/vexil.exe"

# The bundle, as hosts read it before loading it.
grep -q '"Name": "ZK Vexil"' "$bundle/Contents/Resources/moduleinfo.json" \
    || die "the bundle's moduleinfo.json is missing or does not name the plug-in"
[[ -f "$bundle/Contents/x86_64-win/ZK Vexil.vst3" ]] || die "the bundle has no x86_64-win module"

# The validator, and the same results as on Linux when its run left its reports.
"$repo/scripts/validate-vst3.sh" --windows "$bundle"
for suite in standard extensive; do
    if [[ -f "$cache/validator-$suite.log" ]]; then
        linux=$(grep '^Result:' "$cache/validator-$suite.log" | tail -n 1)
        windows=$(grep '^Result:' "$cache/validator-$suite-windows.log" | tail -n 1)
        [[ "$linux" == "$windows" ]] || die "validator ($suite): Linux '$linux', Windows '$windows'"
        echo "validator ($suite): as on Linux"
    fi
done

ctest --test-dir "$build" -R '^(dsp_tests|plugin_tests|standalone_tests)$' --output-on-failure

# vexil.exe: its version, and live's refusal.
wine "$vexil" --version | tr -d '\r' | head -n 1
if live=$(wine "$vexil" live 2>&1 | tr -d '\r'); then
    die "vexil.exe live succeeded; it should say it needs JACK and Linux"
fi
grep -q 'needs JACK and Linux' <<<"$live" || die "vexil.exe live says: $live"
echo "vexil.exe live: $live"

# Renders of the same inputs on both systems, as 32-bit float. The signal path is
# the same code and the same FFTW plans (the shipped wisdom), but a few set-up
# values come from the C runtime's float functions (cosf for the analysis window,
# expf for time constants, powf and log10f for decibels), which MinGW-w64's and
# glibc's round differently in the last bit for some arguments. Such differences
# stay far below the 24-bit floor; anything at -120 dB or above is a fault.
renders="$win/renders"
rm -rf "$renders"
mkdir -p "$renders"
compare="$renders/compare-renders"
c++ -O2 -std=c++20 -o "$compare" "$repo/tests/windows/compare-renders.cpp" || die "cannot build compare-renders"
render_case() {
    local label="$1" main="$2" side="$3" line largest
    shift 3
    "$linux_vexil" render "$main" "$side" -o "$renders/$label-linux.wav" --float --quiet "$@" \
        || die "the Linux vexil could not render $label"
    wine "$vexil" render "$main" "$side" -o "$renders/$label-windows.wav" --float --quiet "$@" \
        || die "vexil.exe could not render $label"
    line=$("$compare" "$renders/$label-linux.wav" "$renders/$label-windows.wav") || die "cannot compare the $label renders"
    echo "render $label: $line"
    largest=$(sed -n 's/.*(\([0-9.inf]*\) dB below the peak).*/\1/p' <<<"$line")
    [[ "$largest" == inf ]] || awk -v d="$largest" 'BEGIN { exit !(d > 120) }' \
        || die "render $label: Windows and Linux differ by more than -120 dB"
}
for rate in 44100 48000 96000; do
    sox -R -n -r "$rate" -c 2 -b 24 "$renders/music-$rate.wav" synth 6 pinknoise synth 6 sine mix 220 gain -6
    sox -R -n -r "$rate" -c 1 -b 24 "$renders/voice-$rate.wav" synth 6 sine 700 tremolo 3 90 gain -3
done
for rate in 44100 48000 96000; do
    render_case "$rate" "$renders/music-$rate.wav" "$renders/voice-$rate.wav"
done
# A sidechain at another rate (resampled by soxr), and an episode (mix and loudness, libebur128).
render_case 48000-voice-44100 "$renders/music-48000.wav" "$renders/voice-44100.wav"
render_case 44100-episode "$renders/music-44100.wav" "$renders/voice-44100.wav" --mix --loudness -16

# Names beyond the ANSI code page, which main()'s arguments would have lost on
# Windows (vexil.exe starts at wmain).
named="$renders/φωνή ü"
mkdir -p "$named"
cp "$renders/music-44100.wav" "$named/μουσική.wav"
wine "$vexil" render "$named/μουσική.wav" "$renders/voice-44100.wav" -o "$named/ducked ü.wav" --quiet \
    || die "vexil.exe could not render files with names beyond the ANSI code page"
[[ -s "$named/ducked ü.wav" ]] || die "vexil.exe did not write 'ducked ü.wav'"
echo "render: files named beyond the ANSI code page read and written"

# The Standalone's window, drawn by the software renderer (Wine has no DirectComposition).
with_display "$repo/scripts/check-windows-window.sh" "$artefacts/Standalone/ZK Vexil.exe" "$win/standalone-window.png"
echo "test-windows: all checks passed"
