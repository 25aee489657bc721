#!/usr/bin/env python3
"""What a visit moves over the network, counted by the server: a first visit (the game on
screen and its offline copy kept) under 1 MB, the wasm sent once; a new version fetches
only the files that changed, says "A new version is ready" and takes over only at the
player's Restart, with the save still there.

usage: visit_test.py SITE_FOLDER"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from browser_test import Game, new_profile  # noqa: E402
from saves_test import new_game, saved_game, texts  # noqa: E402

ROOT = browser_test.ROOT
FIRST_VISIT_LIMIT = 1_000_000


class CountedServer(browser_test.Server):
    """The site, each answer's body size written down (scripts/web/serve.py)."""

    def __init__(self, site, counts, port=0):
        os.environ["LUMA_SERVE_COUNT"] = counts
        try:
            super().__init__(site, port)
        finally:
            del os.environ["LUMA_SERVE_COUNT"]
        self.counts = counts

    def sent(self):
        """[(path, bytes)] since the last call."""
        if not os.path.exists(self.counts):
            return []
        with open(self.counts) as f:
            rows = [(p, int(n)) for p, n in (line.split() for line in f if line.strip())]
        os.remove(self.counts)
        return rows


def offline_copy_kept(g):
    g.page.wait_for("navigator.serviceWorker.controller !== null || "
                    "navigator.serviceWorker.ready.then((r) => !!r.active)", 30, "the offline copy")
    g.page.wait_for("navigator.serviceWorker.ready.then((r) => !!r.active && !r.installing)", 30,
                    "the service worker installed")


class Visits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="lumavila-visits-")
        cls.site = os.path.join(cls.work, "site")
        shutil.copytree(browser_test.SITE, cls.site)
        cls.server = CountedServer(cls.site, os.path.join(cls.work, "counts"))
        cls.profile = new_profile()
        cls.browser = cdp.Browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_1_a_first_visit_moves_under_a_megabyte_and_the_wasm_once(self):
        g = Game(self.browser)
        g.open(self.server.url)
        offline_copy_kept(g)
        g.page.pump(0.5)
        sent = self.server.sent()
        total = sum(n for _, n in sent)
        print(f"\nfirst visit: {total} bytes in {len(sent)} answers", file=sys.stderr)
        self.assertLess(total, FIRST_VISIT_LIMIT, sorted(sent, key=lambda r: -r[1])[:8])
        wasm = [n for p, n in sent if p == "/game.wasm" and n > 0]
        self.assertEqual(len(wasm), 1, [r for r in sent if r[0] == "/game.wasm"])
        new_game(g)
        type(self).saved = saved_game(g)

    def test_2_a_new_version_fetches_what_changed_and_waits_for_restart(self):
        # A new build where only the page's script changed.
        web = os.path.join(self.work, "web")
        shutil.rmtree(web, ignore_errors=True)
        shutil.copytree(os.path.join(ROOT, "web"), web)
        with open(os.path.join(web, "app.js"), "a") as f:
            f.write("\nwindow.lumavilaBuild = 2;\n")
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts/web/stage.py"), web, self.site], check=True)
        port = self.server.port
        self.server.stop()
        type(self).server = CountedServer(self.site, self.server.counts, port)

        g = Game(self.browser)
        g.open(self.server.url)  # still the kept version: the browser finds the new worker
        self.assertIsNone(g.page.evaluate("window.lumavilaBuild"))
        t = texts()
        g.page.wait_for("!document.getElementById('notice').hidden && document.getElementById('notice-text')"
                        f".textContent === {json.dumps(t['NOVA_VERSAO']['_eng'])}", 30, "the new version's notice")
        self.assertEqual(g.page.evaluate("document.getElementById('notice-button').textContent"),
                         t["REINICIAR"]["_eng"])
        moved = sorted(p for p, n in self.server.sent() if n > 0)
        self.assertEqual(moved, ["/app.js", "/sw.js"])
        # The running game was left alone until the player chose.
        self.assertIsNone(g.page.evaluate("window.lumavilaBuild"))
        g.page.evaluate("document.getElementById('notice-button').click()")
        g.page.wait_for("window.lumavilaBuild === 2 && lumavila.ready()", 30, "the new version started")
        g.wait_node("casa-a(Clone)")
        self.assertEqual(saved_game(g), self.saved)
        self.assertEqual(g.errors(), [])


if __name__ == "__main__":
    browser_test.SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
