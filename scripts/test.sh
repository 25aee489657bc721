#!/usr/bin/env bash
# Builds and runs every check: formatting, the test suite (with the window tests under a
# virtual display), the same suite under address and undefined-behaviour sanitizers, the
# threaded tests under the thread sanitizer, and each fuzzer for a bounded time. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${LUMA_FUZZ_SECONDS:-60}

echo "== formatting"
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp')
clang-format --dry-run --Werror "${sources[@]}"

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_WINDOW=ON -DLUMA_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
# Window tests need a display; a virtual one serves on a machine without a screen.
xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir build -j"$jobs" --output-on-failure

echo "== sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMA_SANITIZE=ON -DLUMA_WINDOW=OFF -DLUMA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j"$jobs" --output-on-failure

echo "== thread sanitizer (the threaded tests)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_TSAN=ON -DLUMA_WINDOW=ON -DLUMA_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_platform test_window test_proof
# The worker pool, the restore's copies, the compositor and the window with its rasteriser;
# the window on SDL's offscreen driver, which needs no display.
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
./build-tsan/test_platform
env -u DISPLAY ./build-tsan/test_window
./build-tsan/test_proof --gtest_filter='LargeRestore.*'
unset TSAN_OPTIONS

if [ -d fuzz ] && ls fuzz/*.cpp >/dev/null 2>&1; then
    echo "== fuzzing (${fuzz_seconds}s each)"
    CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_FUZZ=ON -DLUMA_WINDOW=OFF \
        -DLUMA_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j"$jobs" --target $(for f in fuzz/*.cpp; do basename "$f" .cpp | sed 's/^/fuzz_/'; done)
    pids=()
    for f in fuzz/*.cpp; do
        name=$(basename "$f" .cpp)
        corpus=$(mktemp -d)
        [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
        ./build-fuzz/fuzz_"$name" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" \
            > "build-fuzz/$name.log" 2>&1 &
        pids+=("$!:$name")
    done
    failed=0
    for entry in "${pids[@]}"; do
        if ! wait "${entry%%:*}"; then
            echo "fuzzer ${entry#*:} failed:"; tail -40 "build-fuzz/${entry#*:}.log"; failed=1
        fi
    done
    [ "$failed" -eq 0 ] || exit 1
    echo "fuzzers: no crash"
fi
echo "all checks passed"
