#!/usr/bin/env bash
# Runs the processing benchmarks of vexil_bench on Linux and its Windows build
# (scripts/build-windows.sh --bench) under Wine, on the same cores, one run after
# the other: Linux, Wine, Linux, Wine... Each run repeats every benchmark 5 times;
# the medians over all runs of each side and their ratio, Wine / Linux, are printed.
#   bench-windows.sh [LINUX_VEXIL_BENCH]   (default: the release build's vexil_bench)
# VEXIL_BENCH_CPUS: the cores both run on (default 4,5); VEXIL_BENCH_ROUNDS: runs
# of each (default 3); VEXIL_BENCH_FILTER: the benchmarks (default the processing
# and its FFTW floor). The minimum time is the one the benchmarks register (1 s):
# it takes precedence over --benchmark_min_time, so both sides run the same.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"

# One display for both runs: the benchmarks start JUCE's GUI side.
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a "$0" "$@"
fi

linux_bench="${1:-$cache/build/release/bench/vexil_bench}"
[[ -x "$linux_bench" ]] || die "no Linux vexil_bench at $linux_bench (the release build with benchmarks makes it)"
cpus="${VEXIL_BENCH_CPUS:-4,5}"
rounds="${VEXIL_BENCH_ROUNDS:-3}"
filter="${VEXIL_BENCH_FILTER:-^(process|fftw_floor)/}"
repetitions=5

build=$("$repo/scripts/build-windows.sh" --bench)
windows_bench="$build/bench/vexil_bench.exe"
[[ -f "$windows_bench" ]] || die "no $windows_bench"

# A Wine prefix of its own: the checks wait for every program in theirs to end
# (wineserver -w), and a benchmark there would hold them up.
export WINEPREFIX="$win/wine-bench"
wine_prefix
# Wine's server and services start before the first run, on the same cores, and
# stay up until the last, so no run pays for starting them.
taskset -c "$cpus" wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
taskset -c "$cpus" wine cmd /c exit >/dev/null 2>&1 || die "Wine does not start in $WINEPREFIX"

out="$win/bench"
rm -rf "$out"
mkdir -p "$out"
args=(--benchmark_filter="$filter" --benchmark_repetitions="$repetitions" --benchmark_color=false
    --benchmark_out_format=csv)

# run SIDE ROUND: one run of SIDE (linux or wine); appends "SIDE NAME REAL CPU UNIT"
# per repetition to $out/times.
run() {
    local side="$1" round="$2" csv="$out/$1-$2.csv" log="$out/$1-$2.log"
    echo "bench-windows: round $round, $side" >&2
    if [[ "$side" == linux ]]; then
        taskset -c "$cpus" "$linux_bench" "${args[@]}" --benchmark_out="$csv" >"$log" 2>&1
    else
        taskset -c "$cpus" wine "$windows_bench" "${args[@]}" \
            --benchmark_out="$(winepath -w "$csv" 2>/dev/null)" >"$log" 2>&1
    fi || { tail -n 20 "$log" >&2; die "the $side run failed"; }
    [[ -s "$csv" ]] || die "the $side run wrote no results"
    # The table below the context lines; repetitions only (not the aggregates),
    # without errors; the name without the minimum time it carries.
    awk -F, -v side="$side" '
        /^name,iterations,/ { table = 1; next }
        table && $9 == "" {
            name = $1; gsub(/"/, "", name)
            if (name ~ /_(mean|median|stddev|cv)$/) next
            sub(/\/min_time:[0-9.]+$/, "", name)
            print side, name, $3, $4, $5
        }' "$csv" >>"$out/times"
}

for ((round = 1; round <= rounds; round++)); do
    run linux "$round"
    run wine "$round"
done

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

echo
echo "CPU: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), cores $cpus; $(wine --version 2>/dev/null | tr -d '\r')"
echo "$rounds runs of each, alternating, $repetitions repetitions each; medians of all $((rounds * repetitions)) repetitions"
printf '%-18s %14s %14s %12s %12s\n' benchmark "Linux (real)" "Wine (real)" "Wine/Linux" "(CPU time)"
for name in $(awk '{ print $2 }' "$out/times" | awk '!seen[$0]++'); do
    unit=$(awk -v n="$name" '$2 == n { print $5; exit }' "$out/times")
    linux_real=$(awk -v n="$name" '$1 == "linux" && $2 == n { print $3 }' "$out/times" | median)
    wine_real=$(awk -v n="$name" '$1 == "wine" && $2 == n { print $3 }' "$out/times" | median)
    linux_cpu=$(awk -v n="$name" '$1 == "linux" && $2 == n { print $4 }' "$out/times" | median)
    wine_cpu=$(awk -v n="$name" '$1 == "wine" && $2 == n { print $4 }' "$out/times" | median)
    [[ -n "$linux_real" && -n "$wine_real" ]] || { echo "$name: not run on both"; continue; }
    awk -v n="$name" -v u="$unit" -v lr="$linux_real" -v wr="$wine_real" -v lc="$linux_cpu" -v wc="$wine_cpu" \
        'BEGIN { printf "%-18s %11.2f %-2s %11.2f %-2s %12.3f %12.3f\n", n, lr, u, wr, u, wr / lr, wc / lc }'
done
echo "(times per iteration: one 512-sample block, 4 hops at 48 kHz, 2 at 96 kHz; logs in $out)"
