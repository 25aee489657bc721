#!/usr/bin/env bash
# Builds and runs every check: formatting, the test suite (with the window tests under a
# virtual display), the same suite, window and all, under address and undefined-behaviour
# sanitizers, each fuzzer for a bounded time, the threaded tests under the thread sanitizer, the Debian package installed into an empty folder, and the
# web build (its runner under node, its page in headless Chromium).
#
# The independent phases run side by side, each into its own log under build-logs/; a
# phase's log is printed when it fails. A new phase is a function and one `start` line.
# Exits non-zero when any phase fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${LUMA_FUZZ_SECONDS:-60}
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"

# Compiler cache: kept between runs and shared by every clone on the machine. Paths are
# hashed relative to the checkout, so a fresh clone elsewhere reuses the same entries.
launcher=
if command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-$HOME/.ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=1  # debug info may name another clone's folder: harmless here
    if mkdir -p "$CCACHE_DIR" 2>/dev/null && [ -w "$CCACHE_DIR" ]; then launcher=ccache; fi
fi

# The trees build side by side and overlap most of the time: each gets half the cores (all
# of them on a small machine, where a compiler waiting for the disk leaves a core idle),
# and no more compilers than the free memory holds for three trees at once (a compiler of
# this code takes up to about 0.7 GB).
build_jobs=$((jobs < 4 ? jobs : (jobs + 1) / 2))
mem_jobs=$(($(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / (3 * 700 * 1024)))
[ "$mem_jobs" -ge 1 ] || mem_jobs=1
[ "$build_jobs" -le "$mem_jobs" ] || build_jobs=$mem_jobs

# configure DIR ARGS...: the same cache and warnings for every tree.
configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@"
}
build() { cmake --build "$1" -j"$build_jobs" "${@:2}"; }
# A suite run outside ctest ends within this many seconds, or fails.
export suite_bound=${LUMA_SUITE_BOUND:-1800}

# ---- the phases ----

# The formatting gate uses one clang-format version: another formats some lines differently.
formatting() {
    local tool=clang-format-14
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)"; return 1; }
    mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp')
    "$tool" --dry-run --Werror "${sources[@]}"
}

# The game as shipped, with the window, the benchmarks and the whole suite.
release() {
    # The web phase waits for one of two markers: however this phase ends before its tree
    # is built (a failed configure too), it leaves the broken one.
    trap '[ -e "$logs/release.built" ] || touch "$logs/release.broken"' EXIT
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_WINDOW=ON -DLUMA_BENCH=ON
    build build
    touch "$logs/release.built"  # the web phase compares its runner with this one
    # Window tests need a display; a virtual one serves on a machine without a screen.
    xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir build -j"$jobs" --output-on-failure
}

# One clang tree under address and undefined-behaviour sanitizers: the suite runs in it,
# the window's tests and its compositor too (under a virtual display, as in the release
# tree), and the fuzzers (instrumented the same way) run beside the suite. The leak
# checker lets through only what system libraries keep (tests/lsan.supp).
sanitizers_and_fuzzers() {
    CXX=clang++ configure build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_SANITIZE=ON -DLUMA_FUZZ=ON \
        -DLUMA_WINDOW=ON -DLUMA_BENCH=OFF
    build build-clang
    local fuzzers=()
    for f in fuzz/*.cpp; do
        [ -e "$f" ] || continue
        local name
        name=$(basename "$f" .cpp)
        # The fuzzer adds to a copy of the seeds in the build folder, removed afterwards; an
        # input that crashes it is kept there too.
        local corpus=build-clang/fuzz-corpus/$name
        rm -rf "$corpus"
        mkdir -p "$corpus"
        [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
        ./build-clang/fuzz_"$name" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
            -artifact_prefix="build-clang/fuzz-$name-" "$corpus" >"build-clang/fuzz-$name.log" 2>&1 &
        fuzzers+=("$!:$name")
    done
    local failed=0
    # Its display numbers are looked for from 200: two servers started at once from the
    # same number could take the same one, and the release tree's starts from 99.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
        xvfb-run -a -n 200 -s "-screen 0 1280x720x24" ctest --test-dir build-clang -j"$jobs" --output-on-failure || failed=1
    for entry in "${fuzzers[@]}"; do
        if ! wait "${entry%%:*}"; then
            echo "fuzzer ${entry#*:} failed:"
            tail -40 "build-clang/fuzz-${entry#*:}.log"
            failed=1
        fi
    done
    rm -rf build-clang/fuzz-corpus
    [ "$failed" -eq 0 ] && echo "fuzzers (${fuzz_seconds}s each): no crash"
}

# The game alone (no tests, so no GTest), packaged, installed into an empty folder and played,
# and the package checked by lintian (any error or warning fails).
package() {
    configure build-package -DCMAKE_BUILD_TYPE=Release -DLUMA_TESTS=OFF -DLUMA_BENCH=OFF -DLUMA_WINDOW=ON
    build build-package
    bash scripts/check-package.sh build-package
}

# The threaded tests under the thread sanitizer: the worker pool, the template reads, the
# compositor and the window with its rasteriser (on SDL's offscreen driver, no display).
tsan() {
    configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMA_TSAN=ON -DLUMA_WINDOW=ON -DLUMA_BENCH=OFF
    build build-tsan --target test_platform test_window test_proof
    export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
    # Run outside ctest, each suite is bounded here instead (as ctest bounds each test), so
    # that a test that hangs fails the phase rather than holding it open.
    timeout "$suite_bound" ./build-tsan/test_platform --gtest_brief=1
    # The sound test measures the mix against real time, which this build slows tenfold.
    env -u DISPLAY timeout "$suite_bound" ./build-tsan/test_window --gtest_brief=1 --gtest_filter='-SoundHeard.*'
    timeout "$suite_bound" ./build-tsan/test_proof --gtest_brief=1 --gtest_filter='LargeRestore.*'
}

# The web version: built beside the rest; its end-to-end suite and the byte-for-byte check
# against the native runner wait for the release tree, then the browser tests run.
web() {
    # Through the compiler cache too: without it the web tree was the slowest to build
    # again (about four times as long from a warm cache here).
    # No build type, as in the README: what it builds is what is tested. The cache's launcher
    # changes how the objects are made, not what they are.
    emcmake cmake -S . -B build-web -DLUMA_WEB=ON \
        -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >/dev/null
    cmake --build build-web -j"$build_jobs"
    # The release phase leaves one of the two markers however it ends, unless it is killed
    # outright (the kernel's out-of-memory killer): then its process is gone.
    local release_pid
    release_pid=$(cat "$logs/release.pid")
    until [ -e "$logs/release.built" ]; do
        if [ -e "$logs/release.broken" ] || ! kill -0 "$release_pid" 2>/dev/null; then
            [ -e "$logs/release.built" ] && break
            echo "the release tree did not build"
            return 1
        fi
        sleep 2
    done
    bash scripts/web/test-web.sh
}

# ---- running them ----

declare -A phase_of started
# start NAME FUNCTION: runs a phase in the background, its output into its log.
start() {
    ("$2") >"$logs/$1.log" 2>&1 &
    echo $! >"$logs/$1.pid"
    phase_of[$!]=$1
    started[$1]=$SECONDS
}

echo "== formatting"
formatting

start release release
start sanitizers-and-fuzzers sanitizers_and_fuzzers
start package package
start web web
start thread-sanitizer tsan
echo "== side by side: ${phase_of[*]} (logs in $logs/; $build_jobs compilers each, tests on $jobs cores)"

failed=()
while [ ${#phase_of[@]} -gt 0 ]; do
    rc=0
    wait -n -p finished "${!phase_of[@]}" || rc=$?
    name=${phase_of[$finished]}
    unset "phase_of[$finished]"
    if [ "$rc" -eq 0 ]; then
        echo "== $name: passed in $((SECONDS - started[$name])) s"
    else
        failed+=("$name")
        echo "== $name: FAILED after $((SECONDS - started[$name])) s; its log:"
        cat "$logs/$name.log"
        echo "== end of $name's log"
    fi
done
# Lighthouse scores the page as a phone loads it, with the CPU time it measures here: it
# runs once the other phases are done, so their builds do not count against the page.
if [[ ! " ${failed[*]} " =~ " web " ]]; then
    echo "== lighthouse"
    if timeout 900 bash scripts/web/lighthouse.sh build-web/site >"$logs/lighthouse.log" 2>&1; then
        echo "== lighthouse: passed"
    else
        failed+=(lighthouse)
        echo "== lighthouse: FAILED; its log:"
        cat "$logs/lighthouse.log"
    fi
fi
# The suites' closing lines, for whoever reads only the end.
grep -H "tests passed" "$logs"/*.log | sed "s|^$logs/||; s|\.log:|: |" || true
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}"
    exit 1
fi
echo "all checks passed"
