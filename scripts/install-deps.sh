#!/usr/bin/env bash
# Installs the Debian packages Lumavila needs to build, test, package and run.
# Works as root or through sudo; does nothing for packages already present.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    nlohmann-json3-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libsdl2-image-dev libfreetype-dev librsvg2-dev
    libx11-dev fonts-dejavu-core xvfb xauth
    clang libclang-rt-14-dev clang-format clang-format-14 ccache
    librsvg2-bin desktop-file-utils appstream man-db lintian
    # The web build and its tests: the compiler, its JS optimiser's parser, the browser.
    emscripten node-acorn chromium python3
)
# Node (with npm, which fetches SQLite's source for the web build): Debian's, unless one
# is installed already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
