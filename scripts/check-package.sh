#!/usr/bin/env bash
# Builds the Debian package from a configured and built folder, unpacks it into an empty
# folder and checks it as a player's machine would see it: the files are there, the
# binary holds no path of this machine, the package depends on every library the binary
# links, the installed window draws and the installed game plays a new game headless, the
# desktop entry, the metadata and the man page pass their validators, and lintian (Debian's
# own checker of packages) finds no error and no warning.
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(cd "$1" && pwd)
fail() { echo "package check: $*" >&2; exit 1; }

rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; fail "cpack failed"; }
deb=$(ls "$build"/package/lumavila_*.deb)
root=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
dpkg -x "$deb" "$root"
echo "built $(basename "$deb"), unpacked into an empty folder"

bin=$root/usr/games/lumavila
app=org.lumavila.Lumavila
share=$root/usr/share
for f in "$bin" "$share/lumavila/assets/Scenes/Main.json" "$share/applications/$app.desktop" \
    "$share/metainfo/$app.metainfo.xml" "$share/man/man6/lumavila.6.gz" "$share/icons/hicolor/scalable/apps/$app.svg" \
    "$share/doc/lumavila/copyright" "$share/doc/lumavila/changelog.gz"; do
    [ -e "$f" ] || fail "missing ${f#"$root"}"
done
# Each PNG icon is as large as the folder it is in says (the width and height in its header).
for size in 16 24 32 48 64 128 256 512; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app.png
    [ -e "$png" ] || fail "missing the ${size}px icon"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}px icon is ${w}x${h}"
done

if strings "$bin" | grep -F "$src"; then fail "the installed binary holds a path of the build machine"; fi

# The package's Depends holds each library's package.
in_depends() {
    local lib=$1 path=$2 pkg
    pkg=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | awk -F: 'NR == 1 {print $1}') || true
    [ -n "$pkg" ] || pkg=$(dpkg -S "$path" | awk -F: 'NR == 1 {print $1}')
    [[ ", $depends," == *", $pkg "* || ", $depends," == *", $pkg,"* ]] || fail "$lib comes from $pkg, which is not in Depends: $depends"
}

# Every library the binary links comes from a package the game depends on.
depends=$(dpkg-deb -f "$deb" Depends)
while read -r lib; do
    # (awk reads to the end: a reader that stops early would fail the pipe)
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l && !found {print $NF; found = 1}')
    [ -n "$path" ] || fail "cannot find $lib"
    in_depends "$lib" "$path"
done < <(objdump -p "$bin" | awk '$1 == "NEEDED" {print $2}')

# The installed window, on SDL's offscreen driver and dummy sound, draws a few frames (its
# texts and pictures) and takes a screenshot.
(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$bin" --lang en --data-dir "$home/opened" --script - >/dev/null 2>"$home/err.txt" <<'SCRIPT'
frames 30
screenshot opened.png
frames 2
quit
SCRIPT
) || { cat "$home/err.txt" >&2; fail "the installed game's window failed"; }
[ -s "$home/opened/screenshots/opened.png" ] || { cat "$home/err.txt" >&2; fail "the window's screenshot was not written"; }
# Its sound opened (on the dummy device) and found the installed sounds.
if grep -E "no sound|sound not found|sound could not" "$home/err.txt" >&2; then fail "the installed game's sound did not play"; fi
# The package holds no fonts: its texts are drawn in the system's (fonts-dejavu-core).
if find "$root" -name '*.ttf' | grep .; then fail "the package holds fonts of its own"; fi
if grep -E "picture could not|no texts" "$home/err.txt" >&2; then fail "the installed window drew without its pictures or texts"; fi
echo "depends: $depends"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$bin" --version)" = "lumavila $version" ] || fail "--version says $("$bin" --version), not $version"

# A new game with the installed binary alone: run from another folder, with nothing of
# this checkout in its environment, so the assets can only come from the package.
out=$(cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin "$bin" --headless --lang en \
    --data-dir "$home/data" --script - 2>"$home/err.txt" <<'SCRIPT'
frames 10
click Jogar
frames 5
click casa-a
frames 2
type HouseChoice/NameChoice/Input Casa da Ana
click Comprar
frames 5
click Slot-ana
frames 2
type CharacterWindow/NameChoice/Input Ana
click Confirm
frames 10
click SaveButton
frames 2
store
quit
SCRIPT
) || { cat "$home/err.txt" >&2; fail "the installed game failed its new game"; }
[[ "$out" == *'Casa da Ana'* && "$out" == *'\"nome\":\"Ana\"'* ]] ||
    { cat "$home/err.txt" >&2; fail "the new game's save lacks the house or the character: $out"; }
echo "a new game with the installed binary: saved"

desktop-file-validate "$share/applications/$app.desktop"
appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man6/lumavila.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page: $warnings"
echo "desktop entry, metadata and man page valid"


command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh installs it)"
# Every error and warning fails; the informational tags and the complaint about running as
# root do not.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "running with root privileges" || true)
[ -z "$report" ] || echo "$report"
if grep -q '^[EW]: ' <<<"$report"; then fail "lintian: errors or warnings above"; fi
echo "lintian: no error, no warning"
