#!/usr/bin/env python3
"""Takes the household goals window's screenshots on a phone viewport in headless Chromium
(landscape, 844 x 390, DPR 3), in English and in Brazilian Portuguese: a new game by touch,
a first item bought and a wall painted, one reward collected, the window open.

usage: scripts/screenshots/web-goals.py [SITE_FOLDER] [OUT_FOLDER]   (default build-web/site, docs/screenshots)"""
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests/web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402
import cdp  # noqa: E402
from importlib import import_module  # noqa: E402

web = import_module("web")
shot, new_game_by_touch = web.shot, web.new_game_by_touch


def play(g, url):
    new_game_by_touch(g, url)
    g.tap("Pular")  # the first-run guide
    g.command("wait 120")
    g.tap("Loja")
    g.tap("AbaSala")
    g.tap("Paginas/Sala/Estante")
    g.tap("Sala de Estar-1/Fundo/Paredes/Parede2")
    g.tap("ColorPicker/Cores/Cor-Azul")
    g.command("wait 6")  # the goals' messages have been told
    g.tap("BotaoMetas")
    g.tap("MetasJanela/Painel/Linhas/Linha0/Coletar")
    g.frames(240)  # the pop-ups fade
    g.page.pump(0.5)


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs/screenshots")
    server = bt.Server(site)
    try:
        for lang, name in (("en-US", "goals.png"), ("pt-BR", "goals-pt.png")):
            profile = tempfile.mkdtemp(prefix="lumavila-shots-")
            browser = cdp.Browser(profile)
            try:
                g = bt.Game(browser)
                g.page.call("Emulation.setLocaleOverride", locale=lang)
                g.page.call("Emulation.setUserAgentOverride", userAgent="Mozilla/5.0 (Linux; Android 14) Mobile",
                            acceptLanguage=lang)
                play(g, server.url)
                shot(g, os.path.join(out, name))
            finally:
                browser.close()
                shutil.rmtree(profile, ignore_errors=True)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
