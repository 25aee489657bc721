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
run() { xvfb-run -a -s "-screen 0 1280x720x24" "$bin" --lang "${3:-en}" --data-dir "$1" --script "$2" >/dev/null 2>&1; }

run "$tmp/new" "$here/new-game.txt"
python3 "$here/furnished-save.py" "$tmp/furnished"
run "$tmp/furnished" "$here/furnished.txt"
python3 "$here/furnished-save.py" "$tmp/pt"
run "$tmp/pt" "$here/portuguese.txt" pt-BR
run "$tmp/guide" "$here/guide.txt"
python3 "$here/furnished-save.py" "$tmp/living"
run "$tmp/living" "$here/living.txt"
mkdir -p "$out"
cp "$tmp"/new/screenshots/*.png "$tmp"/furnished/screenshots/*.png "$tmp"/guide/screenshots/*.png \
   "$tmp"/living/screenshots/*.png "$out/"
for f in "$tmp"/pt/screenshots/*.png; do cp "$f" "$out/$(basename "$f" .png)-pt.png"; done
ls "$out"
