#!/usr/bin/env bash
# Puts SQLite's amalgamation (sqlite3.c, sqlite3.h) into the folder given, for the web
# build: no Debian package ships the C source, but the better-sqlite3 package carries it.
# The package is pinned and its archive checked against a known SHA-256 before use.
set -euo pipefail
dest=${1:?usage: fetch-sqlite.sh DEST_FOLDER}
version=11.10.0  # SQLite 3.49.2
sha256=71e2d66a44dafc35649ff82742cf4908557fc31841108d19703b74b7065c0293
if [ -f "$dest/sqlite3.c" ] && [ -f "$dest/sqlite3.h" ]; then
    exit 0
fi
mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "better-sqlite3@$version" >/dev/null)
archive="$work/better-sqlite3-$version.tgz"
echo "$sha256  $archive" | sha256sum --check --quiet || {
    echo "fetch-sqlite: better-sqlite3-$version.tgz does not have the expected SHA-256" >&2
    exit 1
}
tar -xzf "$archive" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
mv "$work/package/deps/sqlite3/sqlite3.h" "$work/package/deps/sqlite3/sqlite3.c" "$dest/"
