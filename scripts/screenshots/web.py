#!/usr/bin/env python3
"""Takes the web version's screenshots on a phone viewport in headless Chromium: the shop
and the house after a new game (landscape, 844 x 390, DPR 3) and the prompt to turn the
phone (portrait, 390 x 844).

usage: scripts/screenshots/web.py [SITE_FOLDER] [OUT_FOLDER]   (default build-web/site, docs/screenshots)"""
import base64
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests/web"))
import browser_test as bt  # noqa: E402
import cdp  # noqa: E402


def shot(game, path):
    data = game.page.call("Page.captureScreenshot", format="png")["data"]
    with open(path, "wb") as f:
        f.write(base64.b64decode(data))
    print(path)


def new_game_by_touch(g, url):
    """From the title to the house view of "Casa da Ana" with Ana, tapped and typed."""
    g.open(url)
    g.tap("Jogar")
    g.wait_node("casa-a")
    g.tap("casa-a")
    g.tap("HouseChoice/NameChoice/Input")
    g.type_by_keyboard("Casa da Ana")
    g.tap("Comprar")
    g.wait_node("Slot-ana")
    g.tap("Slot-ana")
    g.tap("CharacterWindow/NameChoice/Input")
    g.type_by_keyboard("Ana")
    g.tap("Confirm")
    g.wait_node("ana(Clone)")


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs/screenshots")
    server = bt.Server(site)
    profile = tempfile.mkdtemp(prefix="lumavila-shots-")
    browser = cdp.Browser(profile)
    try:
        g = bt.Game(browser)
        new_game_by_touch(g, server.url)
        g.command("wait 120")
        g.tap("Loja")
        g.tap("AbaSala")
        g.frames(10)
        g.page.pump(0.5)
        shot(g, os.path.join(out, "web-shop.png"))
        g.tap("Paginas/Sala/Estante")
        g.frames(240)  # the pop-ups fade
        g.page.pump(0.5)
        shot(g, os.path.join(out, "web-landscape.png"))
        g.page.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True,
                    screenOrientation={"type": "portraitPrimary", "angle": 0})
        g.frames(10)
        g.page.pump(0.5)
        shot(g, os.path.join(out, "web-portrait.png"))
    finally:
        browser.close()
        server.stop()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
