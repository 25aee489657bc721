#!/usr/bin/env python3
"""Splits the assets for the browser. The game's C++ reads only the scene data and the
texts (*.json): those go into the pack that is preloaded into the wasm file system. The
page loads the pictures, sounds and fonts itself, by their address, so they are served as
files of the site (fetched when first drawn or played, kept by the service worker); in the
pack they stay as empty files, so that the game still sees which ones exist. The JSON goes
in without its indentation (the same tokens, less than half the bytes to fetch and to parse).
The fonts are cut to the characters the game can show: every character of the scene data
and texts (both languages), the printable Latin-1 range for the names players type, and
the few the code adds (the ellipsis of a cut label). The page falls back to the browser's
own fonts for anything else. fontTools' subsetter does it (scripts/install-deps.sh).

usage: pack.py ASSETS PACK_FOLDER SITE_FOLDER STAMP"""
import json
import os
import re
import shutil
import subprocess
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


# Beyond the assets' own characters: printable ASCII and Latin-1 (typed names), the
# ellipsis and the typographic quotes and dashes the code or a translation may use.
EXTRA = [*range(0x20, 0x7F), *range(0xA0, 0x100), 0x2026, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022]


def characters(assets):
    chars = set(EXTRA)
    for folder, _, files in os.walk(assets):
        for name in files:
            if read_by_the_game(name):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    chars.update(ord(c) for c in f.read() if c >= " ")
    return sorted(chars)


def subset_font(src, dst, chars):
    # The command, not the module: the python3 running this may not be the system's, which
    # is where the package puts fontTools.
    tool = shutil.which("pyftsubset")
    if not tool:
        sys.exit("pack.py: pyftsubset is missing (scripts/install-deps.sh installs the fonttools package)")
    subprocess.run([tool, src, "--output-file=" + dst, "--unicodes=" + ",".join(f"U+{c:04X}" for c in chars),
                    "--layout-features=kern,liga,calt,ccmp,locl,mark,mkmk",
                    "--name-IDs=0,1,2,3,4,5,6,13,14",  # the copyright and the licence stay
                    "--notdef-outline",
                    "--no-hinting",  # drawn at the screen's own scale by the browser, unhinted
                    "--desubroutinize"], check=True)


def main():
    assets, pack, site, stamp = sys.argv[1:5]
    served = os.path.join(site, "assets")
    chars = characters(assets)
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
                if name.endswith(".ttf"):
                    subset_font(src, on_site, chars)
                else:
                    shutil.copyfile(src, on_site)
    with open(stamp, "w"):
        pass


if __name__ == "__main__":
    main()
