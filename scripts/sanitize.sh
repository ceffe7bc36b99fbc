#!/usr/bin/env bash
# Sanitizer runs, each in its own cached build tree (Clang):
#   sanitize.sh address  AddressSanitizer + UndefinedBehaviorSanitizer: every test,
#                        then each fuzz target for a bounded time on its seed corpus
#   sanitize.sh thread   ThreadSanitizer: the concurrency stress test (in plugin_tests)
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/with-display.sh"

variant="${1:?usage: sanitize.sh address|thread}"
fuzz_seconds="${VEXIL_FUZZ_SECONDS:-60}"

"$repo/scripts/setup.sh" >&2
# No OBS module: OBS loads modules into a program built without the sanitizers,
# which an instrumented module cannot run in.
clang=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
       -DVEXIL_BUILD_BENCHMARKS=OFF -DVEXIL_WARNINGS_AS_ERRORS=ON -DVEXIL_BUILD_OBS=OFF)

case "$variant" in
address)
    build=$(configure asan "${clang[@]}" -DVEXIL_SANITIZE=address -DVEXIL_BUILD_FUZZERS=ON)
    echo "sanitize: building with AddressSanitizer and UndefinedBehaviorSanitizer in $build" >&2
    cmake --build "$build" -j "$jobs" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log" >&2; die "build failed"; }

    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    with_display ctest --test-dir "$build" --output-on-failure -j "$jobs"

    # Fuzz into a scratch copy of the seeds; the checked-in corpus stays as it is.
    export LSAN_OPTIONS="suppressions=$repo/tests/fuzz/lsan.supp"
    for target in state control_list; do
        work=$(mktemp -d)
        cp "$repo/tests/fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
        echo "sanitize: fuzzing ${target}_fuzzer for ${fuzz_seconds} s" >&2
        if ! with_display "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=20 \
            -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/" "$work" \
            >"$work/fuzz.log" 2>&1; then
            tail -60 "$work/fuzz.log" >&2
            die "${target}_fuzzer found a failure; the input is in $work (make it a regression test)"
        fi
        grep -E '^stat::number_of_executed_units' "$work/fuzz.log" | sed "s/^/sanitize: ${target}_fuzzer /" >&2
        rm -rf "$work"
    done
    ;;
thread)
    build=$(configure tsan "${clang[@]}" -DVEXIL_SANITIZE=thread -DVEXIL_BUILD_TOOLS=OFF)
    echo "sanitize: building with ThreadSanitizer in $build" >&2
    cmake --build "$build" -j "$jobs" --target plugin_tests >"$build.build.log" 2>&1 \
        || { tail -40 "$build.build.log" >&2; die "build failed"; }

    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    with_display "$build/tests/plugin/plugin_tests" --gtest_filter='Concurrency.*'
    ;;
*)
    die "unknown variant '$variant' (address or thread)"
    ;;
esac
