#!/usr/bin/env python3
"""The web save, read back every time: many reloads of the same page at several CPU
slowdowns and on a slow network, starts with the server stopped (the service worker's
copy), Chromium killed right after "Game saved", and a storage that cannot be read or was
emptied stopping the start with a message in the player's language instead of a new game.

The counts are bounded so that the whole web phase stays short on a small machine; each
reload is a full start of the game (wasm, saves, first frame).

usage: saves_test.py SITE_FOLDER"""
import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from browser_test import Game, Server, new_profile  # noqa: E402

ROOT = browser_test.ROOT
RELOADS_PER_SLOWDOWN = {1: 12, 4: 12, 6: 10}
RELOADS_SLOW_NETWORK = 6
RELOADS_OFFLINE = 6
KILLS = 3


def texts():
    with open(os.path.join(ROOT, "assets/Texts/Textos.json"), encoding="utf-8") as f:
        return {row["_filter"]: row for row in json.load(f)}


def new_game(g):
    """A house and one character, by the game's own runner (the touch path is
    browser_test's) on the native tests' new-game script, then a save that reached
    IndexedDB."""
    with open(os.path.join(ROOT, "tests/data/new-game.txt"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.strip():
                g.command(line)
    save(g)


def save(g):
    safe = g.page.evaluate("lumavila.stats.savesSafe")
    g.command("click SaveButton")
    g.page.wait_for(f"lumavila.stats.savesSafe > {safe}", 10, "the save to reach IndexedDB")
    g.page.wait_for("lumavila.command('dump \"Game/MessagePop\"').includes('Game saved')", 10, "\"Game saved\"")


def saved_game(g):
    """What must come back: the house's name, the characters, the items placed."""
    record = json.loads(g.store()["user"])
    return record["houseName"], [c["nome"] for c in record["characters"]], len(g.house_items())


def open_page(g, url):
    """Navigates and waits for the game's first frame or the page's message, whichever comes."""
    g.page.call("Page.navigate", url=url)
    g.page.wait_for("(window.lumavila && lumavila.ready()) || document.getElementById('problem')?.hidden === false", 60,
                    "the first frame or a message")
    return g.page.evaluate("lumavila.ready()")


def idb_files(g):
    """The file paths IDBFS holds in IndexedDB for /save."""
    return g.page.evaluate("""new Promise((resolve) => {
      const r = indexedDB.open("/save");
      r.onsuccess = () => {
        const db = r.result;
        if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); resolve([]); return; }
        const keys = db.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
        keys.onsuccess = () => { db.close(); resolve(keys.result); };
      };
      r.onerror = () => resolve(["unreadable"]);
    })""")


class ReloadsBringTheSaveBack(unittest.TestCase):
    """One saved game, then the same page started again and again."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(browser_test.SITE)
        cls.profile = new_profile()
        cls.browser = cdp.Browser(cls.profile)
        g = Game(cls.browser)
        g.open(cls.server.url)
        new_game(g)
        cls.expected = saved_game(g)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def reloads(self, g, count, why):
        for i in range(count):
            self.assertTrue(open_page(g, self.server.url), f"{why}, start {i + 1}: the game did not start")
            g.wait_node("casa-a(Clone)")
            self.assertEqual(saved_game(g), self.expected, f"{why}, start {i + 1}")

    def test_reloads_at_cpu_slowdowns(self):
        g = Game(self.browser)
        try:
            for rate, count in RELOADS_PER_SLOWDOWN.items():
                g.page.call("Emulation.setCPUThrottlingRate", rate=rate)
                self.reloads(g, count, f"CPU {rate}x slower")
        finally:
            g.page.call("Emulation.setCPUThrottlingRate", rate=1)
        self.assertEqual(g.errors(), [])

    def test_reloads_on_a_slow_network_past_the_service_worker(self):
        g = Game(self.browser)
        g.page.call("Network.enable")
        g.page.call("Network.setBypassServiceWorker", bypass=True)
        # About a slow 4G link: 150 ms round trips, 1.6 Mbit/s down.
        g.page.call("Network.emulateNetworkConditions", offline=False, latency=150,
                    downloadThroughput=1.6e6 / 8, uploadThroughput=750e3 / 8)
        try:
            self.reloads(g, RELOADS_SLOW_NETWORK, "slow network")
        finally:
            g.page.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                        uploadThroughput=-1)
            g.page.call("Network.setBypassServiceWorker", bypass=False)
        self.assertEqual(g.errors(), [])

    def test_starts_with_the_server_stopped(self):
        g = Game(self.browser)
        g.open(self.server.url)  # the service worker has the whole game by now
        g.page.wait_for("navigator.serviceWorker.controller !== null", 20, "the service worker")
        url = self.server.url
        self.server.stop()
        try:
            self.reloads(g, RELOADS_OFFLINE, "offline")
        finally:
            type(self).server = Server(browser_test.SITE, self.server.port)
        self.assertEqual(g.errors(), [])

    def test_kill_right_after_game_saved(self):
        for round in range(1, KILLS + 1):
            g = Game(self.browser)
            g.open(self.server.url)
            g.wait_node("casa-a(Clone)")
            # Something new each round, so that it is this save that must come back.
            g.command("wait 90")
            g.command("click Loja")
            g.command("click AbaSala")
            g.command("click Paginas/Sala/Vaso")
            g.page.wait_for(f"lumavila.command('dump User').split('Vaso Variant').length - 1 >= {round}", 5,
                            "one more vase")
            save(g)
            kept = saved_game(g)
            self.browser.kill()
            type(self).browser = cdp.Browser(self.profile)
            g = Game(self.browser)
            g.open(self.server.url)
            g.wait_node("casa-a(Clone)")
            self.assertEqual(saved_game(g), kept, f"after kill {round}")
            type(self).expected = kept


class AStorageThatCannotBeRead(unittest.TestCase):
    """Each case on a profile of its own."""

    def setUp(self):
        browser_test.fresh_visit(self)
        self.texts = texts()

    def shown(self, g):
        return g.page.evaluate("""(() => {
          const box = document.getElementById('problem');
          return {shown: !box.hidden, text: document.getElementById('problem-text').textContent,
                  buttons: [...box.querySelectorAll('button')].filter((b) => !b.hidden).map((b) => b.textContent)};
        })()""")

    def test_an_emptied_storage_is_said_and_the_game_does_not_start_over_it(self):
        g = Game(self.browser)
        g.open(self.server.url)
        new_game(g)
        origin = self.server.url.rstrip("/")
        g.page.call("Storage.clearDataForOrigin", origin=origin, storageTypes="indexeddb")
        self.assertFalse(open_page(g, self.server.url), "a new game started over the lost save")
        t = self.texts
        self.assertEqual(self.shown(g), {"shown": True, "text": t["SAVE_MISSING_WEB"]["_eng"],
                                         "buttons": [t["TENTAR_DE_NOVO"]["_eng"], t["COMECAR_JOGO_NOVO"]["_eng"]]})
        self.assertNotIn("/save/lumavila.db", idb_files(g), "something was written over the storage")
        # Trying again finds the same; starting a new game is the player's own choice.
        self.assertFalse(open_page(g, self.server.url))
        g.page.evaluate("document.getElementById('problem-new').click()")
        g.page.wait_for("window.lumavila && lumavila.ready()", 60, "the new game")
        self.assertTrue(g.exists("UserInterface/Title/Jogar"))

    def test_a_read_that_fails_is_said_in_the_players_language(self):
        g = Game(self.browser)
        agent = g.page.call("Browser.getVersion")["userAgent"]
        g.page.call("Emulation.setUserAgentOverride", userAgent=agent, acceptLanguage="pt-BR")
        # The browser's storage refuses to open, as a blocked or broken profile's does.
        g.page.call("Page.addScriptToEvaluateOnNewDocument", source="""
          IDBFactory.prototype.open = function () { throw new DOMException("refused", "UnknownError"); };""")
        self.assertFalse(open_page(g, self.server.url), "the game started on a storage it could not read")
        t = self.texts
        self.assertEqual(self.shown(g), {"shown": True, "text": t["SAVE_NOT_READ_WEB"]["_ptBR"],
                                         "buttons": [t["TENTAR_DE_NOVO"]["_ptBR"]]})


if __name__ == "__main__":
    browser_test.SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
