#!/usr/bin/env python3
"""Puts the page's files (web/) into the built site beside the game, and writes the
service worker's list of every file with the hash of its contents, and a version made
from them: a new build is a new version for the browsers that kept the old one, and they
download only the files whose hash changed.

usage: stage.py WEB_FOLDER SITE_FOLDER"""
import base64
import hashlib
import json
import os
import shutil
import sys


def inline_title(site):
    """The title art the page paints before anything else arrives, in the page itself: no
    request stands between the page and its first paint."""
    page = os.path.join(site, "index.html")
    with open(page, encoding="utf-8") as f:
        html = f.read()
    art = "assets/Texture/UI/title.svg"
    with open(os.path.join(site, art), "rb") as f:
        uri = "data:image/svg+xml;base64," + base64.b64encode(f.read()).decode()
    with open(page, "w", encoding="utf-8") as f:
        f.write(html.replace(f'src="{art}"', f'src="{uri}"'))


def main():
    source, site = sys.argv[1], sys.argv[2]
    for folder, _, files in os.walk(source):
        for name in files:
            src = os.path.join(folder, name)
            dst = os.path.join(site, os.path.relpath(src, source))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
    inline_title(site)
    # The manifest's screenshots are the docs' own (scripts/screenshots/web.py takes them).
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shots = os.path.join(root, "docs", "screenshots")
    os.makedirs(os.path.join(site, "screenshots"), exist_ok=True)
    for name in ("web-landscape.png", "web-portrait.png"):
        shutil.copyfile(os.path.join(shots, name), os.path.join(site, "screenshots", name))
    listed = []
    digest = hashlib.sha256()
    for folder, _, files in os.walk(site):
        for name in sorted(files):
            rel = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if rel == "sw.js":
                continue
            listed.append(rel)
    listed.sort()
    hashes = {}
    for rel in listed:
        with open(os.path.join(site, rel), "rb") as f:
            hashes[rel] = hashlib.sha256(f.read()).hexdigest()[:16]
        digest.update(rel.encode() + b"\0" + hashes[rel].encode())
    with open(os.path.join(source, "sw.js")) as f:
        worker = f.read()
    worker = worker.replace('"@VERSION@"', json.dumps(digest.hexdigest()[:16]))
    worker = worker.replace('{"@FILES@": ""}', json.dumps(hashes))
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(worker)


if __name__ == "__main__":
    main()
