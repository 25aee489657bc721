#!/usr/bin/env bash
# Serves the web build on 127.0.0.1 and prints its address (open it in a browser; a
# phone on the same network needs a tunnel or a real host: browsers keep service workers
# and installing to https and localhost).
# usage: scripts/serve-web.sh [PORT]   (default 8020; 0 picks a free port)
set -euo pipefail
cd "$(dirname "$0")/.."
site=${LUMA_SITE:-build-web/site}
if [ ! -f "$site/index.html" ]; then
    echo "serve-web: no $site/index.html; build it first:" >&2
    echo "  emcmake cmake -S . -B build-web -DLUMA_WEB=ON && cmake --build build-web -j\"\$(nproc)\"" >&2
    exit 1
fi
exec python3 scripts/web/serve.py "$site" "${1:-8020}"
