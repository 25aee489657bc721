#!/usr/bin/env python3
"""Splits the assets for the browser. The game's C++ reads only the scene data and the
texts (*.json): those go into the pack that is preloaded into the wasm file system. The
page loads the pictures, sounds and fonts itself, by their address, so they are served as
files of the site (fetched when first drawn or played, kept by the service worker); in the
pack they stay as empty files, so that the game still sees which ones exist. The JSON goes
in without its indentation (the same tokens, less than half the bytes to fetch and to parse).

usage: pack.py ASSETS PACK_FOLDER SITE_FOLDER STAMP"""
import json
import os
import re
import shutil
import sys

TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[^\s"]+')


def read_by_the_game(name):
    return name.endswith(".json")


def compact(text):
    """The JSON's tokens without the white space between them; a file that is not valid
    JSON stays as it is, so that the game reports it as it would."""
    try:
        json.loads(text)
    except ValueError:
        return text
    return "".join(TOKEN.findall(text))


def main():
    assets, pack, site, stamp = sys.argv[1:5]
    served = os.path.join(site, "assets")
    for folder in (pack, served):
        shutil.rmtree(folder, ignore_errors=True)
    for folder, _, files in os.walk(assets):
        for name in files:
            src = os.path.join(folder, name)
            rel = os.path.relpath(src, assets)
            in_pack = os.path.join(pack, rel)
            os.makedirs(os.path.dirname(in_pack), exist_ok=True)
            if read_by_the_game(name):
                with open(src, encoding="utf-8") as f:
                    text = compact(f.read())
                with open(in_pack, "w", encoding="utf-8", newline="") as f:
                    f.write(text)
            else:
                open(in_pack, "wb").close()
                on_site = os.path.join(served, rel)
                os.makedirs(os.path.dirname(on_site), exist_ok=True)
                shutil.copyfile(src, on_site)
    with open(stamp, "w"):
        pass


if __name__ == "__main__":
    main()
