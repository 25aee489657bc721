#!/usr/bin/env bash
# Takes the README's screenshots with the game's own capture: a new game from the title,
# then a furnished house restored from a prepared save. Needs a built ./build/lumavila with
# the window; runs on a virtual display when there is no screen.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-./build/lumavila}
here=scripts/screenshots
out=docs/screenshots
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --lang en --data-dir "$1" --script "$2" >/dev/null 2>&1; }

run "$tmp/new" "$here/new-game.txt"
python3 "$here/furnished-save.py" "$tmp/furnished"
run "$tmp/furnished" "$here/furnished.txt"
mkdir -p "$out"
cp "$tmp"/new/screenshots/*.png "$tmp"/furnished/screenshots/*.png "$out/"
ls "$out"
