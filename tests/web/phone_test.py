#!/usr/bin/env python3
"""A phone's conventions in the web build: the browser's Back closes what is open and asks
before leaving; Settings offers fullscreen in a tab, says whether the browser keeps the
saves (asked after the first save), and credits only what the web build uses; in portrait,
"Play like this" is the tap that starts the sound.

usage: phone_test.py SITE_FOLDER"""
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from browser_test import DPR, HEIGHT, WIDTH, Game  # noqa: E402
from saves_test import new_game, texts  # noqa: E402

ROOT = browser_test.ROOT


class PhoneConventions(unittest.TestCase):
    def setUp(self):
        browser_test.fresh_visit(self)
        self.t = texts()

    def label(self, g, node):
        return next(c for c in g.dump(node)["components"] if c["class"] == "TextLabel")["text"]

    def back(self, g):
        frames = g.page.evaluate("lumavila.stats.frames")
        g.page.evaluate("history.back()")
        g.page.wait_for(f"lumavila.stats.frames > {frames + 2}", 10, "frames after Back")

    def test_back_closes_the_menu_then_asks_before_leaving(self):
        g = Game(self.browser)
        g.open(self.server.url)
        new_game(g)
        g.page.evaluate("window.samePage = true")
        g.tap("MenuButton")  # a tap: the page's own history entry is put in front
        g.wait_node("Game/GameMenu/Janela")
        self.back(g)
        self.assertFalse(g.exists("Game/GameMenu/Janela"), "Back did not close the menu")
        self.assertTrue(g.page.evaluate("document.getElementById('leave').hidden"), "asked while the menu was open")
        # Nothing open: the page asks, and Stay keeps the game where it was.
        self.back(g)
        g.page.wait_for("!document.getElementById('leave').hidden", 5, "the question before leaving")
        self.assertEqual(g.page.evaluate("document.getElementById('leave-text').textContent"),
                         self.t["SAIR_DO_JOGO"]["_eng"])
        self.assertFalse(g.exists("Game/GameMenu/Janela"), "the menu opened instead")
        g.page.evaluate("document.getElementById('leave-no').click()")
        self.assertTrue(g.page.evaluate("window.samePage === true && document.getElementById('leave').hidden"))
        # Asked again, Leave goes back for real (to the page before the game).
        self.back(g)
        g.page.wait_for("!document.getElementById('leave').hidden", 5, "the question again")
        g.page.evaluate("setTimeout(() => document.getElementById('leave-yes').click(), 0)")
        end = time.monotonic() + 10
        while True:
            try:
                if g.page.evaluate("location.href") == "about:blank":
                    break
            except cdp.ProtocolError:
                pass  # asked while the page was going
            self.assertLess(time.monotonic(), end, "the page did not leave")
            time.sleep(0.1)

    def test_settings_fullscreen_saves_kept_and_the_web_credits(self):
        g = Game(self.browser)
        g.open(self.server.url)
        g.tap("UserInterface/Title/Configuracoes")
        g.wait_node("Settings/Window/TelaCheia")
        self.assertEqual(self.label(g, "Settings/Window/Guardado"), self.t["SAVES_ASK_LATER"]["_eng"])
        # The web build uses neither SDL nor FreeType nor librsvg: only SQLite and the JSON library.
        self.assertFalse(g.exists("Settings/Window/Bibliotecas"))
        self.assertEqual(self.label(g, "Settings/Window/Bibliotecas2"), self.t["SOBRE_BIBLIOTECAS_2"]["_eng"])
        g.tap("Settings/Window/TelaCheia/Alternar")
        g.page.wait_for("document.fullscreenElement !== null", 10, "fullscreen from the Settings row")
        g.frames(3)
        self.assertEqual(self.label(g, "Settings/Window/TelaCheia/Alternar/Label"), self.t["SIM"]["_eng"])
        # Full screen, the headless window takes its screen's size: the runner's click, which
        # needs no tap (leaving full screen needs none).
        g.command("click Settings/Window/TelaCheia/Alternar")
        g.page.wait_for("document.fullscreenElement === null", 10,
                        "fullscreen left (the row says " + self.label(g, "Settings/Window/TelaCheia/Alternar/Label") + ")")
        g.tap("Settings/Window/Fechar")
        # After the first save the browser is asked to keep the saves, and Settings says its answer.
        new_game(g)
        g.page.wait_for("navigator.storage.persisted().then((p) => p !== undefined)", 5)
        g.command("click MenuButton")
        g.command("click Janela/Painel/Configuracoes")
        g.wait_node("Settings/Window/Guardado")
        kept = g.page.evaluate("navigator.storage.persisted()")
        self.assertEqual(self.label(g, "Settings/Window/Guardado"),
                         self.t["SAVES_KEPT" if kept else "SAVES_MAY_GO"]["_eng"])
        self.assertEqual(g.errors(), [])

    def test_the_manifest_names_the_app_shows_it_and_keeps_its_masked_icon_whole(self):
        g = Game(self.browser)
        g.open(self.server.url)
        manifest = g.page.evaluate("fetch('manifest.webmanifest').then((r) => r.json())")
        self.assertEqual(manifest["id"], "./")
        self.assertEqual(sorted(s["form_factor"] for s in manifest["screenshots"]), ["narrow", "wide"])
        masked = [i["src"] for i in manifest["icons"] if "maskable" in i.get("purpose", "")]
        self.assertTrue(masked)
        # Everything but the background lies inside the circle a mask always keeps (40 % of
        # the width from the centre): the pixels outside it that are not the background.
        count = """(src) => new Promise((resolve) => {
          const image = new Image();
          image.onload = () => {
            const n = image.naturalWidth, c = document.createElement("canvas");
            c.width = c.height = n;
            const x = c.getContext("2d");
            x.drawImage(image, 0, 0);
            const d = x.getImageData(0, 0, n, n).data, bg = [d[0], d[1], d[2]];
            let outside = 0;
            for (let y = 0; y < n; y++) for (let i = 0; i < n; i++) {
              if (Math.hypot(i + 0.5 - n / 2, y + 0.5 - n / 2) <= 0.4 * n) continue;
              const o = 4 * (y * n + i);
              if (Math.abs(d[o] - bg[0]) + Math.abs(d[o + 1] - bg[1]) + Math.abs(d[o + 2] - bg[2]) > 12) outside++;
            }
            resolve(outside);
          };
          image.src = src;
        })"""
        for src in masked:
            self.assertEqual(g.page.evaluate(f"({count})({json.dumps(src)})"), 0, src)

    def test_play_like_this_in_portrait_starts_the_sound(self):
        g = Game(self.browser)
        g.page.call("Emulation.setDeviceMetricsOverride", width=HEIGHT, height=WIDTH, deviceScaleFactor=DPR,
                    mobile=True, screenOrientation={"type": "portraitPrimary", "angle": 0})
        g.open(self.server.url)
        g.page.wait_for("getComputedStyle(document.getElementById('turn')).display === 'flex'", 10,
                        "the prompt to turn the phone")
        self.assertEqual(g.page.evaluate("lumavila.sound().context"), "none")
        box = g.page.evaluate("JSON.stringify(document.getElementById('turn-play').getBoundingClientRect())")
        r = json.loads(box)
        x, y = r["x"] + r["width"] / 2, r["y"] + r["height"] / 2
        g.touch("touchStart", x, y)
        g.touch("touchEnd")
        g.page.wait_for("lumavila.sound().context === 'running' && lumavila.sound().started > 0", 10,
                        "the music after Play like this")
        self.assertEqual(g.errors(), [])


if __name__ == "__main__":
    browser_test.SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
