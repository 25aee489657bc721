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
    """The game's page on a touch screen, a phone held sideways unless told otherwise."""

    def __init__(self, browser, width=WIDTH, height=HEIGHT, dpr=DPR):
        self.width, self.height = width, height
        self.page = browser.page()
        self.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=dpr,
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

    def rect(self, node):
        """Where the dump says the node is on the page: [x, y, w, h] in CSS px from the top
        left (its tap area when it takes taps). A node that draws nothing itself (a placed
        item) is where the largest of its shown parts is."""
        def largest(n):
            if "screen" in n:
                return n["screen"]
            best = None
            for k in n["children"]:
                r = largest(k)
                if r and (best is None or r[2] * r[3] > best[2] * best[3]):
                    best = r
            return best
        r = largest(self.dump(node))
        if r is None:
            raise AssertionError(f"{node} is not on the screen")
        return r

    def where(self, node):
        x, y, w, h = self.rect(node)
        return x + w / 2, y + h / 2

    def hit(self, x, y):
        """The node a tap at this page point reaches (its path), or "none"."""
        return self.command(f"hit {x} {y}").strip()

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


def fresh_visit(test, site=None):
    """A server for the site and a browser on a profile of its own, for one test: they are
    closed, stopped and removed when it ends (test.server, test.profile, test.browser)."""
    test.server = Server(site or SITE)
    test.profile = new_profile()
    test.browser = cdp.Browser(test.profile)
    test.addCleanup(shutil.rmtree, test.profile, True)
    test.addCleanup(test.server.stop)
    test.addCleanup(test.browser.close)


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
        # An import replaces the game's records; the device's settings, its rating prompt and
        # its count of saves stay as they are.
        device_keys = {"idioma", "volumeMusica", "volumeEfeitos", "telaCheia", "guiaFeito", "rate",
                       "initialDate", "saveCount"}
        game = lambda records: {k: v for k, v in records.items()  # noqa: E731
                                if k not in device_keys and ".unreadable" not in k}
        while game(g.store()) != game(save["records"]):
            self.assertLess(time.monotonic(), end, "the imported save is not in the store")
            time.sleep(0.05)
        self._restored(g, items=2)
        self.assertFalse(g.exists("Game/GameMenu/Janela"), "the scene started again, the menu closed")
        self.assertNoConsoleErrors(g)


# Phones held sideways (CSS px and device pixel ratio) and a tablet.
SIZES = [(844, 390, 3), (932, 430, 3), (667, 375, 2), (1024, 768, 1)]
FINGER, OFF_CENTRE, LEAST_TEXT = 44, 18, 12


def shown_nodes(tree):
    """The shown nodes of a dump in drawing order (a window on top after the rest), each
    with its path and its ancestors' paths."""
    order, later = [], []

    def walk(n, path, ancestors, top):
        if not n["active"] or n["scale"][0] == 0 or n["scale"][1] == 0:
            return
        if n.get("onTop") and not top:
            later.append((n, path, ancestors))
            return
        here = path + "/" + n["name"] if path else n["name"]
        order.append((n, here, ancestors))
        for k in n["children"]:
            walk(k, here, ancestors + [here], top)

    for root in tree["roots"]:
        walk(root, "", [], False)
    for n, path, ancestors in later:
        walk(n, path, ancestors, True)
    return order


def is_control(n):
    if n.get("button"):
        return True
    if "input" in n:
        return True
    return any(c["class"] == "Item" for c in n["components"])


def is_panel(n):
    return any(c["class"] == "ImageWidget" and c.get("raycast") for c in n["components"])


def inside(r, x, y):
    return r[0] <= x <= r[0] + r[2] and r[1] <= y <= r[1] + r[3]


def overlap(a, b):
    """How far two rectangles overlap on each axis (negative: apart)."""
    return (min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]), min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]))


def glyphs(r):
    """A text's line without the leading above and below its letters, which may touch the
    next line's."""
    return [r[0], r[1] + r[3] * 0.15, r[2], r[3] * 0.7]


class EverySize(unittest.TestCase):
    """A new game by touch at each size: the canvas fills the page, and on each main screen
    every control takes taps over a finger's width, at its centre and 18 px off it on each
    side, and every text is readable."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(SITE)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def check(self, g, screen, measured, texts=False):
        g.frames(2)
        nodes = shown_nodes(json.loads(g.command("dump")))
        tops = {p for n, p, _ in nodes if n.get("onTop")}
        if texts:
            self.texts_in_the_clear(g, screen, nodes, tops)
        least_side, least_text, count = 1e9, 1e9, 0
        for i, (n, path, ancestors) in enumerate(nodes):
            if n.get("text") and "textPx" in n:
                self.assertGreaterEqual(n["textPx"], LEAST_TEXT, f"{screen}: {path} \"{n['text']}\"")
                least_text = min(least_text, n["textPx"])
            if not is_control(n) or "screen" not in n:
                continue
            x, y, w, h = n["screen"]
            cx, cy = x + w / 2, y + h / 2
            if not (0 <= cx < g.width and 0 <= cy < g.height):
                continue
            reached = lambda got: got == path or got.startswith(path + "/")
            if not reached(g.hit(cx, cy)):
                continue  # under something else: not a control of this screen
            count += 1
            least_side = min(least_side, w, h)
            self.assertGreaterEqual(min(w, h), FINGER, f"{screen}: {path} takes taps over {w} x {h}")
            if w > g.width / 4 and h > g.height / 4:
                continue  # a surface (a wall to paint): what stands on it takes the taps around
            # What is drawn over it (a window, a panel that takes taps) covers part of it.
            covers = [k["screen"] for k, kp, ka in nodes[i + 1:]
                      if "screen" in k and not kp.startswith(path + "/") and kp not in ancestors
                      and (kp in tops or tops.intersection(ka) or is_panel(k))]
            for dx, dy in ((0, 0), (-OFF_CENTRE, 0), (OFF_CENTRE, 0), (0, -OFF_CENTRE), (0, OFF_CENTRE)):
                if any(inside(r, cx + dx, cy + dy) for r in covers):
                    continue
                got = g.hit(cx + dx, cy + dy)
                self.assertTrue(reached(got), f"{screen}: a tap at ({dx}, {dy}) from the centre of {path} reached {got}")
        self.assertGreater(count, 0, f"{screen}: no control")
        measured.append(f"{screen}: {count} controls, the least {least_side:.1f} px, the least text {least_text:.1f} px")

    def texts_in_the_clear(self, g, screen, nodes, tops):
        """Every shown text lies inside the screen, and no control and no other text is drawn
        over it: its own button under it is where it belongs, and what a window over the
        whole screen covers is not shown."""
        whole = lambda r: r[0] <= 1 and r[1] <= 1 and r[0] + r[2] >= g.width - 1 and r[1] + r[3] >= g.height - 1
        ground = max((i for i, (n, p, a) in enumerate(nodes)
                      if "screen" in n and whole(n["screen"]) and (p in tops or tops.intersection(a))), default=-1)
        for i, (n, path, ancestors) in enumerate(nodes):
            if i < ground or not n.get("text") or "screen" not in n:
                continue
            x, y, w, h = r = n["screen"]
            self.assertTrue(x >= -0.5 and y >= -0.5 and x + w <= g.width + 0.5 and y + h <= g.height + 0.5,
                            f"{screen}: \"{n['text']}\" ({path}) at {r} goes beyond the {g.width} x {g.height} screen")
            for k, kp, _ in nodes[i + 1:]:
                if "screen" not in k or kp in ancestors or kp.startswith(path + "/"):
                    continue
                if not (is_control(k) or k.get("text")):
                    continue
                over = overlap(glyphs(r), glyphs(k["screen"]) if k.get("text") and not is_control(k) else k["screen"])
                self.assertFalse(over[0] > 0.5 and over[1] > 0.5,
                                 f"{screen}: \"{n['text']}\" ({path}) at {r} is under {kp} at {k['screen']}")

    def keyboard_leaves_the_field_in_view(self, g, field, button):
        """With a keyboard over the lower 55% of the screen (the visual viewport shrunk, as a
        phone's does), the field and its button stay above it; gone, the page is back."""
        keyboard_top = round(g.height * 0.45)
        g.page.evaluate("Object.defineProperty(visualViewport, 'height', {get: () => %d, configurable: true});"
                        "visualViewport.dispatchEvent(new Event('resize'))" % keyboard_top)
        shift = g.page.evaluate("document.getElementById('stage').getBoundingClientRect().top")
        for node in (field, button):
            x, y, w, h = g.rect(node)
            self.assertLessEqual(y + h + shift, keyboard_top, f"{node} under the keyboard")
            self.assertGreaterEqual(y + shift, 0, f"{node} pushed off the top")
        g.page.evaluate("delete visualViewport.height; visualViewport.dispatchEvent(new Event('resize'))")
        self.assertEqual(g.page.evaluate("document.getElementById('stage').getBoundingClientRect().top"), 0)

    def shown(self, g, node):
        """On the screen: the dump gives a rectangle only to what is shown."""
        return g.exists(node) and "screen" in g.dump(node)

    def on_screen(self, g, screen, node, parts=()):
        """The window's frame is wholly on the screen, and each of its parts inside the frame."""
        x, y, w, h = g.rect(node)
        self.assertTrue(x >= -0.5 and y >= -0.5 and x + w <= g.width + 0.5 and y + h <= g.height + 0.5,
                        f"{screen}: {node} at {[x, y, w, h]} runs off the {g.width} x {g.height} screen")
        for part in parts:
            px, py, pw, ph = g.rect(part)
            self.assertTrue(px >= x - 0.5 and py >= y - 0.5 and px + pw <= x + w + 0.5 and py + ph <= y + h + 0.5,
                            f"{screen}: {part} at {[px, py, pw, ph]} sticks out of {node} at {[x, y, w, h]}")

    def apart(self, g, screen, window):
        """No two controls of the window take taps over the same spot."""
        rects = [(path, n["screen"]) for n, path, _ in shown_nodes({"roots": [g.dump(window)]})
                 if is_control(n) and "screen" in n]
        for i, (pa, a) in enumerate(rects):
            for pb, b in rects[i + 1:]:
                ox, oy = overlap(a, b)
                self.assertFalse(ox > 0.5 and oy > 0.5, f"{screen}: {pa} at {a} and {pb} at {b} share taps")

    def apart_in_view(self, g, screen):
        """No two controls that each take taps share tap area anywhere on the screen. A
        window above may cover what is under it: where its frame takes the taps, the control
        under it is out of reach there, and so counts only where it is not covered."""
        nodes = shown_nodes(json.loads(g.command("dump")))
        tops = [p for n, p, _ in nodes if n.get("onTop")]
        layer = lambda p, ancestors: next((a for a in ancestors + [p] if a in tops), "")  # noqa: E731
        frames = [(layer(p, a), n["screen"]) for n, p, a in nodes if "screen" in n and is_panel(n) and layer(p, a)]
        controls = []
        for n, path, ancestors in nodes:
            if not is_control(n) or "screen" not in n:
                continue
            x, y, w, h = n["screen"]
            if w > g.width / 4 and h > g.height / 4:
                continue  # a surface: what stands on it takes the taps there
            got = g.hit(x + w / 2, y + h / 2)
            if got == path or got.startswith(path + "/"):
                controls.append((path, n["screen"], layer(path, ancestors)))
        for i, (pa, a, la) in enumerate(controls):
            for pb, b, lb in controls[i + 1:]:
                ox, oy = overlap(a, b)
                if ox <= 0.5 or oy <= 0.5:
                    continue
                cx, cy = max(a[0], b[0]) + ox / 2, max(a[1], b[1]) + oy / 2
                got = g.hit(cx, cy)
                winner = next((p for p in (pa, pb) if got == p or got.startswith(p + "/")), None)
                # Fine only where the winner's window, above the other, takes the tap with its frame.
                mine, other = (la, lb) if winner == pa else (lb, la)
                covered = winner is not None and mine != other and any(
                    f == mine and inside(r, cx, cy) for f, r in frames)
                self.assertTrue(covered, f"{screen}: {pa} at {a} and {pb} at {b} share taps ({ox:.1f} x {oy:.1f} px),"
                                f" a tap there reaches {got}")

    def clear_of(self, g, panel, texts):
        """What the player reads while a name is typed stays out from under its panel."""
        p = g.rect(panel)
        for text in texts:
            t = g.rect(text)
            ox, oy = overlap(p, t)
            self.assertFalse(ox > 0 and oy > 0, f"{text} at {t} under {panel} at {p}")

    def window(self, g, screen, measured, frame, parts=(), taps=None):
        """A window's checks: its controls and texts, its frame on the screen with `parts`
        inside it, and no two of its controls (under `taps`, else the frame) sharing taps."""
        self.check(g, screen, measured)
        self.on_screen(g, screen, frame, parts)
        self.apart(g, screen, taps or frame)

    def tap_where_shown(self, g, node):
        """Taps a large node (a wall the bars partly cover) at a point of it that takes the tap."""
        x, y, w, h = g.rect(node)
        path = g.dump(node)["name"]
        for fy in (0.9, 0.75, 0.6, 0.5):
            for fx in (0.5, 0.3, 0.7):
                px, py = x + fx * w, y + fy * h
                if 0 <= py < g.height and g.hit(px, py).endswith("/" + path):
                    g.touch("touchStart", px, py)
                    g.frames(2)
                    g.touch("touchEnd")
                    g.frames(3)
                    return
        self.fail(f"{node} takes no tap where it shows")

    def more_windows(self, g, measured):
        """From the vase's menu: the menu with both its moves, the sell dialog, the jobs, the
        colour picker, the game menu, the saved games and the settings."""
        vase = "Vaso Variant(Clone)"
        # Sent on to the next room and followed there, it can go back or on.
        g.tap("UserInterface/ItemMenu/NextRoomButton")
        g.tap("HouseController/Right")
        g.tap(vase)
        g.wait_node("UserInterface/ItemMenu")
        for move in ("PreviousRoomButton", "NextRoomButton"):
            self.assertTrue(self.shown(g, "UserInterface/ItemMenu/" + move), move)
        self.check(g, "item menu, both moves", measured)
        self.on_screen(g, "item menu", "UserInterface/ItemMenu")
        self.apart(g, "item menu", "UserInterface/ItemMenu")
        g.tap("UserInterface/ItemMenu/SellButton")
        self.check(g, "sell dialog", measured)
        # The first-run guide (still at its first step) waits for the window to close.
        self.assertFalse(self.shown(g, "Guia/Painel/Seta"), "sell dialog: the guide's arrow over it")
        self.on_screen(g, "sell dialog", "UserInterface/SellOptions/Panel",
                       ["UserInterface/SellOptions/" + k for k in ("Question", "ConfirmButton", "BackButton")])
        self.apart(g, "sell dialog", "UserInterface/SellOptions")
        g.tap("UserInterface/SellOptions/BackButton")
        self.assertFalse(self.shown(g, "UserInterface/SellOptions/Panel"))

        g.tap("JobsOpen")
        self.window(g, "jobs", measured, "JobsWindow")
        g.tap("JobsWindow/Fechar")
        self.tap_where_shown(g, "Fundo/Paredes/Parede2")
        self.assertTrue(self.shown(g, "ColorPicker"), "no colour picker from a tap on the wall")
        self.window(g, "colour picker", measured, "ColorPicker")
        g.tap("ColorPicker/Fechar")

        g.tap("MenuButton")
        self.window(g, "game menu", measured, "Janela/Painel")
        # A save, so that the saved games have a row to show.
        g.tap("Janela/Painel/Salvar")
        g.page.wait_for("lumavila.stats.savesSafe > 0", 10, "the save to reach IndexedDB")
        g.tap("Janela/Painel/JogosSalvos")
        g.wait_node("Saves/Painel/Lista/Linha(Clone)")
        self.check(g, "saved games", measured)
        row = "Saves/Painel/Lista/Linha(Clone)"
        self.on_screen(g, "saved games", "Saves/Painel",
                       [row + "/" + k for k in ("Quando", "Casa", "Dinheiro", "Nivel")] +
                       ["Saves/Painel/" + k for k in ("Exportar", "Fechar")])
        self.apart(g, "saved games", "Saves/Painel")
        # Each of the row's texts on one line.
        for part in ("Quando", "Quem", "Casa", "Membros", "Dinheiro", "Nivel"):
            n = g.dump(row + "/" + part)
            self.assertLess(n["screen"][3], 2 * n["textPx"], f"saved games: \"{n['text']}\" wraps")
        g.tap("Saves/Painel/Fechar")
        g.tap("Janela/Painel/Configuracoes")
        self.window(g, "settings", measured, "Settings/Window/Panel", taps="Settings/Window")
        g.tap("Settings/Window/Fechar")

    def hint_clear_of(self, g, screen, window):
        """The guide's hint, shown over the window its step points into, lies over none of
        the window's texts and controls."""
        hint = g.dump("Guia/Painel/Dica").get("screen")
        self.assertIsNotNone(hint, f"{screen}: the guide's hint is not shown")
        for n, path, _ in shown_nodes({"roots": [g.dump(window)]}):
            if "screen" not in n or not (n.get("text") or is_control(n)):
                continue
            r = n["screen"] if is_control(n) else glyphs(n["screen"])
            over = overlap(hint, r)
            self.assertFalse(over[0] > 0.5 and over[1] > 0.5,
                             f"{screen}: the guide's hint at {hint} over {path} at {n['screen']}")

    def guided_into_windows(self, g):
        """The guide's steps that point into the shop's bedroom page and into the bed's menu."""
        if self.shown(g, "GameMenu/Janela/Painel/Continuar"):
            g.tap("GameMenu/Janela/Painel/Continuar")
        if self.shown(g, "HouseController/Left"):
            g.tap("HouseController/Left")
        g.tap("ana(Clone)")
        for _ in range(40):
            if g.money() >= 300:
                break
            g.command("wait 60")
        g.tap("Loja")
        g.tap("AbaQuarto")
        self.hint_clear_of(g, "shop, guided", "HouseSHOP")
        g.tap("Paginas/Quarto/Cama")
        g.wait_node("Cama Variant(Clone)")
        g.frames(60)
        # Her panel may be open over the bed: the bed is tapped at its lower part.
        x, y, w, h = g.rect("Cama Variant(Clone)")
        g.touch("touchStart", x + w / 2, y + h * 0.8)
        g.frames(2)
        g.touch("touchEnd")
        g.frames(3)
        g.wait_node("UserInterface/ItemMenu")
        self.hint_clear_of(g, "bed's menu, guided", "UserInterface/ItemMenu")

    def play(self, width, height, dpr):
        profile = new_profile()
        browser = cdp.Browser(profile)
        try:
            g = Game(browser, width, height, dpr)
            g.open(self.server.url)
            measured = []
            # No bars: the canvas is the whole page and the background reaches every edge.
            self.assertEqual(g.page.evaluate(
                "(() => { const r = document.getElementById('game').getBoundingClientRect();"
                " return [r.left, r.top, r.width, r.height]; })()"), [0, 0, width, height])
            self.assertEqual(g.dump("Main/Background")["screen"], [0, 0, width, height])
            self.check(g, "title", measured)
            g.tap("Jogar")
            g.wait_node("casa-a")
            self.check(g, "house choice", measured)
            g.tap("casa-a")
            g.tap("HouseChoice/NameChoice/Input")
            # A name takes at most 40 characters as it is typed.
            g.type_by_keyboard("Casa" * 12)
            self.assertEqual(g.dump("HouseChoice/NameChoice/Input")["input"], ("Casa" * 12)[:40])
            self.keyboard_leaves_the_field_in_view(g, "HouseChoice/NameChoice/Input", "Comprar")
            self.clear_of(g, "HouseChoice/NameChoice", ["casa-a/Preco", "casa-b/Preco"])
            self.check(g, "house name", measured)
            g.tap("Comprar")
            g.wait_node("Slot-ana")
            self.check(g, "character creation", measured)
            g.tap("Slot-ana")
            self.clear_of(g, "CharacterWindow/NameChoice", [f"Slot-{k}/Genero" for k in ("ana", "bia", "caio", "davi")])
            g.tap("CharacterWindow/NameChoice/Input")
            g.type_by_keyboard("Ana")
            g.tap("Confirm")
            g.wait_node("ana(Clone)")
            self.check(g, "house view", measured, texts=True)
            self.apart_in_view(g, "house view")
            # A member's warning joins the house's name and balance in the top bar.
            for _ in range(30):
                if g.exists("HouseController/Status"):
                    break
                g.command("wait 60")
            self.check(g, "warning", measured, texts=True)
            self.apart_in_view(g, "warning")
            g.command("wait 90")
            g.tap("Loja")
            self.check(g, "shop", measured)
            self.apart_in_view(g, "shop")
            g.tap("AbaSala")
            g.tap("Paginas/Sala/Vaso")
            g.wait_node("Vaso Variant(Clone)")
            # What the purchase cost floats up beside the balance, clear of it.
            self.check(g, "purchase", measured, texts=True)
            self.apart_in_view(g, "purchase")
            # Bought, it takes a tap at once where it stands: its menu opens.
            g.tap("Vaso Variant(Clone)")
            g.wait_node("UserInterface/ItemMenu")
            self.check(g, "item menu", measured)
            self.assertFalse(self.shown(g, "Guia/Painel/Seta"), "item menu: the guide's arrow over it")
            self.more_windows(g, measured)
            self.guided_into_windows(g)
            self.assertEqual(g.errors(), [])
            print(f"\n{width} x {height} (DPR {dpr}):\n  " + "\n  ".join(measured), file=sys.stderr)
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)

    def test_every_size(self):
        for width, height, dpr in SIZES:
            with self.subTest(size=f"{width}x{height}"):
                self.play(width, height, dpr)


if __name__ == "__main__":
    SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
