#!/usr/bin/env bash
# The web phase of scripts/test.sh, after it has built the web tree: plays the end-to-end
# suite on the web runner under node (and checks that it prints byte for byte what the
# native runner prints), then runs the browser tests in headless Chromium. Lighthouse runs
# after every phase, from scripts/test.sh. Needs the web build in build-web/ and the native
# build in build/ (its test_e2e and lumavila).
set -euo pipefail
cd "$(dirname "$0")/../.."
bound=${suite_bound:-1800}
for f in build-web/lumavila.js build-web/site/game.js build/test_e2e build/lumavila; do
    [ -e "$f" ] || { echo "$f is missing: build the web tree (build-web/) and the native one (build/) first"; exit 1; }
done

echo "-- the end-to-end suite on the wasm runner"
LUMA_GAME_JS="$PWD/build-web/lumavila.js" timeout "$bound" ./build/test_e2e --gtest_brief=1

echo "-- the same script, native and wasm: the same bytes"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tests' new game, then a television bought and a save.
{
    cat tests/data/new-game.txt
    cat <<'SCRIPT'
click Loja
frames 1
click AbaSala
frames 1
click Paginas/Sala/TV
frames 3
click SaveButton
frames 2
dump
store
SCRIPT
} >"$work/script.txt"
run() {  # run NAME COMMAND...
    local name=$1
    shift
    mkdir -p "$work/$name"
    timeout "$bound" "$@" --headless --data-dir "$work/$name" --lang en --assets assets --script "$work/script.txt" \
        >"$work/$name.out" 2>"$work/$name.err"
}
run native ./build/lumavila
run wasm node --no-experimental-fetch build-web/lumavila.js
cmp "$work/native.out" "$work/wasm.out"
cmp "$work/native.err" "$work/wasm.err"
echo "native and wasm runners: $(wc -c <"$work/native.out") bytes, the same"

echo "-- browser tests (headless Chromium)"
timeout "$bound" python3 tests/web/browser_test.py build-web/site
timeout "$bound" python3 tests/web/saves_test.py build-web/site
timeout "$bound" python3 tests/web/visit_test.py build-web/site
timeout "$bound" python3 tests/web/phone_test.py build-web/site
