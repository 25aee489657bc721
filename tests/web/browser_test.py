#!/usr/bin/env python3
"""The web build in headless Chromium, as a phone (844 x 390 CSS pixels, device pixel
ratio 3, touch): a new game played by touch (its sound started by the first tap, quiet
while the page is hidden), the save back after a reload, a start with the network cut (the
service worker's copy), the save back after Chromium is killed right after "Game saved",
and a save exported as a download and imported through the file picker. No run may leave an error in the browser's console.

usage: browser_test.py SITE_FOLDER"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

SITE = None
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIDTH, HEIGHT, DPR = 844, 390, 3


class Server:
    """The site on 127.0.0.1; the same port again after a stop, so that it is the same origin
    (the browser keeps saves and its offline copy by origin)."""

    def __init__(self, site, port=0):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "scripts/web/serve.py"), site, str(port)],
            stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


class Game:
    """The game's page on a phone-sized touch screen."""

    def __init__(self, browser):
        self.page = browser.page()
        self.page.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=DPR,
                       mobile=True, screenOrientation={"type": "landscapePrimary", "angle": 90})
        self.page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def open(self, url):
        self.page.call("Page.navigate", url=url)
        self.page.wait_for("window.lumavila && lumavila.ready()", 30, "the game's first frame")

    def command(self, line):
        answer = self.page.evaluate(f"lumavila.command({json.dumps(line)})")
        if answer.startswith("error: "):
            raise AssertionError(f"{line}: {answer}")
        return answer

    def dump(self, node):
        return json.loads(self.command(f'dump "{node}"'))

    def exists(self, node):
        return not self.page.evaluate(f"lumavila.command({json.dumps('dump ' + json.dumps(node))})").startswith("error")

    def wait_node(self, node, timeout=10):
        self.page.wait_for(f"!lumavila.command({json.dumps('dump ' + json.dumps(node))}).startsWith('error')",
                           timeout, node)

    def page_point(self, canvas_x, canvas_y):
        """Canvas units (1280 x 720, y up) to CSS pixels of the page, through the letterbox."""
        w, h = WIDTH * DPR, HEIGHT * DPR
        scale = min(w / 1280, h / 720)
        ox, oy = (w - 1280 * scale) / 2, (h - 720 * scale) / 2
        return (ox + (canvas_x + 640) * scale) / DPR, (oy + (360 - canvas_y) * scale) / DPR

    def where(self, node):
        world = self.dump(node)["world"]
        return self.page_point(world[0], world[1])

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.page.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, node):
        x, y = self.where(node)
        self.touch("touchStart", x, y)
        self.frames(2)
        self.touch("touchEnd")
        self.frames(3)

    def frames(self, n):
        """Has the page run n more frames of the game (a still game runs none by itself) and
        waits for them."""
        start = self.page.evaluate(f"(() => {{ const s = lumavila.stats.frames; lumavila.runFrames({n}); return s; }})()")
        self.page.wait_for(f"lumavila.stats.frames >= {start + n}", 10, f"{n} frames")

    def type_by_keyboard(self, text):
        """As a phone's keyboard does: a composition, then its commit, into the focused field."""
        self.page.wait_for("document.activeElement && document.activeElement.id === 'typing'", 5,
                           "the keyboard's field to take the focus")
        self.page.call("Input.imeSetComposition", text=text[:3], selectionStart=3, selectionEnd=3)
        self.frames(1)
        self.page.call("Input.insertText", text=text)
        self.frames(2)

    def house_items(self):
        """The placed items, as paths to find them by (the scene's own name left out)."""
        user = next(c for c in self.dump("User")["components"] if c["class"] == "User")
        return [path.split("/", 1)[1] for path in user["houseItems"]]

    def money(self):
        user = self.dump("User")
        return next(c for c in user["components"] if c["class"] == "User")["money"]

    def saved_text_shown(self):
        pop = self.command('dump "Game/MessagePop"')
        return "Game saved" in pop

    def errors(self):
        return self.page.console_errors()

    def set_window(self, state):
        window = self.page.call("Browser.getWindowForTarget")["windowId"]
        self.page.call("Browser.setWindowBounds", windowId=window, bounds={"windowState": state})

    def store(self):
        return json.loads(self.command("store"))

    def saves_line(self):
        label = next(c for c in self.dump("Saves/Painel/Exportado")["components"] if c["class"] == "TextLabel")
        return label["text"]

    def choose_file(self, path):
        """Taps Import and, when the game's tap has opened the browser's file picker, answers
        it with the file, as the player would."""
        self.page.events = [e for e in self.page.events if e["method"] != "Page.fileChooserOpened"]
        self.tap("Saves/Painel/Importar")
        chooser = self.page.wait_event("Page.fileChooserOpened", 10)
        self.page.call("DOM.setFileInputFiles", files=[path], backendNodeId=chooser["backendNodeId"])


def new_profile():
    return tempfile.mkdtemp(prefix="lumavila-chromium-")


class PlayByTouch(unittest.TestCase):
    """One player's visits in order: each test starts where the one before left off."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(SITE)
        cls.profile = new_profile()
        cls.browser = cdp.Browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def assertNoConsoleErrors(self, game):
        game.page.pump(0.2)
        self.assertEqual(game.errors(), [])

    def test_1_a_new_game_by_touch_then_a_purchase_a_drag_and_a_save(self):
        g = Game(self.browser)
        g.open(self.server.url)
        # The title stands still: frames that run draw nothing again.
        g.frames(10)
        drawn = g.page.evaluate("lumavila.stats.drawn")
        g.frames(30)
        self.assertEqual(g.page.evaluate("lumavila.stats.drawn"), drawn, "a still screen was drawn again")
        # A page cannot close itself: the title offers no Quit.
        self.assertTrue(g.exists("UserInterface/Title/Jogar"))
        self.assertFalse(g.exists("UserInterface/Title/Sair"), "a Quit that can do nothing")
        # Nothing sounds before the first tap (browsers allow none); the tap starts the music.
        self.assertEqual(g.page.evaluate("lumavila.sound()"), {"context": "none", "started": 0})
        g.tap("Jogar")
        g.page.wait_for("lumavila.sound().context === 'running' && lumavila.sound().started > 0", 10,
                        "the music after the first tap")
        # Hidden (the window minimised), the page is quiet; shown again, it sounds again.
        g.set_window("minimized")
        g.page.wait_for("document.visibilityState === 'hidden' && lumavila.sound().context === 'suspended'", 10,
                        "the sound suspended while the page is hidden")
        g.set_window("normal")
        g.page.wait_for("document.visibilityState === 'visible' && lumavila.sound().context === 'running'", 10,
                        "the sound back when the page is shown")
        g.wait_node("casa-a")
        g.tap("casa-a")
        g.tap("HouseChoice/NameChoice/Input")
        g.type_by_keyboard("Casa")
        # A tap on the field being typed into keeps the keyboard: typing goes on.
        g.tap("HouseChoice/NameChoice/Input")
        g.type_by_keyboard(" da Ana")
        self.assertEqual(g.dump("HouseChoice/NameChoice/Input")["input"], "Casa da Ana")
        g.tap("Comprar")
        g.wait_node("Slot-ana")
        g.tap("Slot-ana")
        g.tap("CharacterWindow/NameChoice/Input")
        g.type_by_keyboard("Ana")
        self.assertEqual(g.dump("CharacterWindow/NameChoice/Input")["input"], "Ana")
        g.tap("Confirm")
        g.wait_node("casa-a(Clone)")
        g.wait_node("ana(Clone)")
        # The keyboard went away with the field.
        self.assertFalse(g.page.evaluate("document.activeElement && document.activeElement.id === 'typing'"))

        # Ninety seconds of salary, run by the game's own runner rather than waited for.
        g.command("wait 90")
        before = g.money()
        g.tap("Loja")
        g.tap("AbaSala")
        g.tap("Paginas/Sala/Vaso")
        g.wait_node("Vaso Variant(Clone)")
        self.assertLess(g.money(), before, "the vase was not paid for")

        # A drag: press, hold, move in steps, lift.
        vase = "Vaso Variant(Clone)"
        start = g.dump(vase)["world"]
        x, y = g.where(vase)
        g.touch("touchStart", x, y)
        time.sleep(0.3)
        g.frames(3)
        for step in range(1, 11):
            g.touch("touchMove", x + 6 * step, y + 2 * step)
            g.frames(1)
        g.touch("touchEnd")
        g.frames(3)
        moved = g.dump(vase)["world"]
        self.assertGreater(moved[0] - start[0], 20, f"the vase did not follow the finger: {start} -> {moved}")

        g.tap("SaveButton")
        g.page.wait_for("lumavila.stats.savesSafe > 0", 10, "the save to reach IndexedDB")
        g.frames(2)
        self.assertTrue(g.saved_text_shown(), "no \"Game saved\" after the save was safe")
        type(self).saved = {"vase": moved}
        self.assertNoConsoleErrors(g)

    def _restored(self, g, items=1):
        # A player with a save starts in the house, with Ana and what was bought and moved.
        g.wait_node("casa-a(Clone)")
        user = next(c for c in g.dump("User")["components"] if c["class"] == "User")
        self.assertEqual(len(user["sceneCharacters"]), 1)
        record = json.loads(json.loads(g.command("store"))["user"])
        self.assertEqual(record["houseName"], "Casa da Ana")
        self.assertEqual([c["nome"] for c in record["characters"]], ["Ana"])
        placed = g.house_items()
        self.assertEqual(len(placed), items, placed)
        got = g.dump(placed[0])["world"]
        self.assertAlmostEqual(got[0], self.saved["vase"][0], places=3)
        self.assertAlmostEqual(got[1], self.saved["vase"][1], places=3)

    def test_2_the_save_is_back_after_a_reload(self):
        g = Game(self.browser)
        g.open(self.server.url)
        self._restored(g)
        # Leaving the page saves by itself, and the copy reaches IndexedDB.
        copies = g.page.evaluate("lumavila.stats.savesSafe")
        g.page.evaluate("window.dispatchEvent(new Event('pagehide'))")
        g.page.wait_for(f"lumavila.stats.savesSafe > {copies}", 10, "the save on leaving the page")
        self.assertNoConsoleErrors(g)

    def test_3_the_game_starts_with_the_network_cut(self):
        url = self.server.url
        self.server.stop()
        try:
            g = Game(self.browser)
            g.open(url)
            self.assertTrue(g.page.evaluate("navigator.serviceWorker.controller !== null"),
                            "the page did not come from the service worker")
            self._restored(g)
            self.assertNoConsoleErrors(g)
        finally:
            type(self).server = Server(SITE, self.server.port)

    def test_4_a_save_survives_chromium_killed_right_after_game_saved(self):
        g = Game(self.browser)
        g.open(self.server.url)
        self._restored(g)
        g.tap("Loja")
        g.tap("AbaSala")
        g.tap("Paginas/Sala/Vaso")
        g.page.wait_for("lumavila.command('dump User').includes('Vaso Variant(Clone)(Clone)')", 5, "a second vase")
        g.tap("SaveButton")
        g.page.wait_for(
            "lumavila.command('dump \"Game/MessagePop\"').includes('Game saved')", 10, "\"Game saved\"")
        self.browser.kill()
        type(self).browser = cdp.Browser(self.profile)
        g = Game(self.browser)
        g.open(self.server.url)
        self._restored(g, items=2)
        self.assertNoConsoleErrors(g)

    def test_5_a_save_exported_as_a_download_and_imported_through_the_file_picker(self):
        downloads = tempfile.mkdtemp(prefix="lumavila-downloads-")
        self.addCleanup(shutil.rmtree, downloads, True)
        g = Game(self.browser)
        g.page.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        g.page.call("Page.setInterceptFileChooserDialog", enabled=True)
        g.open(self.server.url)
        self._restored(g, items=2)
        g.tap("MenuButton")
        g.tap("Janela/Painel/JogosSalvos")

        # Export: a download, named by the date, whose bytes are the game's whole save.
        g.tap("Saves/Painel/Exportar")
        done = lambda: [f for f in os.listdir(downloads) if f.endswith(".json")]
        end = time.monotonic() + 10
        while not done() and time.monotonic() < end:
            time.sleep(0.05)
        files = done()
        self.assertEqual(len(files), 1, os.listdir(downloads))
        self.assertRegex(files[0], r"^lumavila-save-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.json$")
        exported = os.path.join(downloads, files[0])
        with open(exported, encoding="utf-8") as f:
            save = json.load(f)
        self.assertEqual(save["format"], 1)
        self.assertEqual(save["records"], g.store())
        self.assertEqual(g.saves_line(), "Sent to your downloads: " + files[0])

        # A damaged file through the picker is refused, and nothing changes.
        with open(exported, "rb") as f:
            whole = f.read()
        damaged = os.path.join(downloads, "damaged.json")
        with open(damaged, "wb") as f:
            f.write(whole[: len(whole) // 2])
        before = g.store()
        g.choose_file(damaged)
        g.page.wait_for("lumavila.command('dump \"Saves/Painel/Exportado\"').includes('is not a Lumavila save')",
                        10, "the damaged file refused")
        self.assertEqual(g.store(), before)
        g.tap("Saves/Painel/Fechar")
        g.tap("Janela/Painel/Continuar")

        # The game moves on (a third vase), then the exported file brings the two vases back.
        g.tap("Loja")
        g.tap("AbaSala")
        g.tap("Paginas/Sala/Vaso")
        end = time.monotonic() + 5
        while len(g.house_items()) != 3:
            self.assertLess(time.monotonic(), end, f"no third vase: {g.house_items()}, money {g.money()}")
            time.sleep(0.05)
        g.tap("MenuButton")
        g.tap("Janela/Painel/JogosSalvos")
        g.choose_file(exported)
        end = time.monotonic() + 10
        while g.store() != save["records"]:
            self.assertLess(time.monotonic(), end, "the imported save is not in the store")
            time.sleep(0.05)
        self._restored(g, items=2)
        self.assertFalse(g.exists("Game/GameMenu/Janela"), "the scene started again, the menu closed")
        self.assertNoConsoleErrors(g)


if __name__ == "__main__":
    SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
