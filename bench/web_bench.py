#!/usr/bin/env python3
"""The web build's figures, each beside a page that only clears its canvas every frame,
measured in the same headless Chromium run on a phone viewport (844 x 390, DPR 3):

  - cold load to the first drawn frame (a new browser profile each time: nothing cached,
    no service worker), median of several loads;
  - the time a frame takes in the page (game frame and drawing) with a realistic
    household (4 characters, 60 items) at 4x CPU throttling, median;
  - the size of the wasm, gzipped;
  - the memory of the page with that household: the wasm heap and the JS heap.

usage: bench/web_bench.py [SITE_FOLDER] [--loads N]
Prints a table (the lines docs/performance.md quotes)."""
import argparse
import base64
import gzip
import json
import os
import shutil
import sqlite3
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests/web"))
import browser_test  # noqa: E402
import cdp  # noqa: E402

ROOMS = ["Sala de Estar-1", "Quarto-1", "Cozinha-1", "Banheiro-1", "Quarto-2"]
ITEMS = [
    ["Sofa", "Poltrona", "MesaCentro", "Rack", "TV", "Estante", "Quadro", "Vaso", "Jarro", "Luminaria"],
    ["Cama", "GuardaRoupa", "CriadoMudo", "Abajur", "Janela", "Cachorro", "Gato"],
    ["Geladeira", "Fogao", "Armario", "Microondas", "Pia", "MesaJantar"],
    ["Banheira", "Chuveiro", "Privada", "Toalha"],
    ["Cama", "Abajur", "Quadro", "Gato", "Janela"],
]


def household(characters=4, items=60):
    """The player record of a household in the big house, as the native benchmarks build it."""
    kinds = ["ana", "bia", "caio", "davi"]
    people = [{"prefabName": kinds[i % 4] + "(Clone)", "dormindo": False, "tomandoBanho": False,
               "brincando": False, "energiaAtual": 60 + i % 30, "fomeAtual": 70 + i % 20,
               "felicidadeAtual": 80 + i % 15, "nome": f"Morador {i + 1}", "comodoAtual": i % 5,
               "genero": 1 if i % 4 < 2 else 0} for i in range(characters)]
    placed = []
    for i in range(items):
        room = i % 5
        names = ITEMS[room]
        placed.append({"posX": float(-400 + (i * 37) % 800), "posY": float(-200 + (i * 53) % 300),
                       "comodoName": ROOMS[room], "prefabName": names[(i // 5) % len(names)] + " Variant(Clone)",
                       "siblingIndex": i // 5, "id": i + 1})
    return {"characters": people, "houseItems": placed, "housePrefabName": "house2", "money": 5000000.0,
            "expAtual": 20, "houseLvl": 2, "level": 3, "itemControlId": items, "houseName": "Casa grande"}


def save_file(record):
    """A store file holding the record, as the game writes it."""
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "lumavila.db")
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value)")
    db.execute("INSERT INTO prefs VALUES ('user', ?)", (json.dumps(record, separators=(",", ":")),))
    db.commit()
    db.close()
    data = open(path, "rb").read()
    shutil.rmtree(folder)
    return data


# Puts a store file where the page's IndexedDB copy of /save keeps it, before the game runs.
PUT_SAVE = """
new Promise((resolve, reject) => {
  const open = indexedDB.open("/save", 21);
  open.onupgradeneeded = () => {
    const store = open.result.createObjectStore("FILE_DATA");
    store.createIndex("timestamp", "timestamp", {unique: false});
  };
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const bytes = Uint8Array.from(atob(%s), (c) => c.charCodeAt(0));
    const t = open.result.transaction(["FILE_DATA"], "readwrite");
    t.objectStore("FILE_DATA").put({timestamp: new Date(), mode: 33206, contents: bytes}, "/save/lumavila.db");
    t.oncomplete = () => resolve(true);
    t.onerror = () => reject(t.error);
  };
})"""


def median(values):
    return statistics.median(values) if values else float("nan")


def phone(page):
    page.call("Emulation.setDeviceMetricsOverride", width=844, height=390, deviceScaleFactor=3, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def cold_load(url, ready, first_frame, loads):
    times = []
    for _ in range(loads):
        profile = tempfile.mkdtemp(prefix="lumavila-bench-")
        browser = cdp.Browser(profile)
        try:
            page = browser.page()
            phone(page)
            page.call("Page.navigate", url=url)
            page.wait_for(ready, 30)
            times.append(page.evaluate(first_frame))
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)
    return times


def frame_times(page, recent, seconds=4):
    page.evaluate(f"{recent}.length = 0")
    time.sleep(seconds)
    return page.evaluate(f"{recent}.slice()")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site", nargs="?", default=os.path.join(ROOT, "build-web/site"))
    parser.add_argument("--loads", type=int, default=5)
    args = parser.parse_args()

    served = tempfile.mkdtemp(prefix="lumavila-bench-site-")
    shutil.copytree(args.site, served, dirs_exist_ok=True)
    shutil.copy(os.path.join(ROOT, "bench/web/baseline.html"), os.path.join(served, "baseline.html"))
    server = browser_test.Server(served)
    game_url, base_url = server.url, server.url + "baseline.html"
    rows = []
    try:
        base_cold = cold_load(base_url, "window.baseline && baseline.firstFrameAt > 0", "baseline.firstFrameAt",
                              args.loads)
        game_cold = cold_load(game_url, "window.lumavila && lumavila.ready()", "lumavila.stats.firstFrameAt",
                              args.loads)
        rows.append(("cold load to first frame, ms (median of %d)" % args.loads, median(game_cold),
                     median(base_cold), "< 300"))

        profile = tempfile.mkdtemp(prefix="lumavila-bench-")
        browser = cdp.Browser(profile)
        try:
            page = browser.page()
            phone(page)
            page.call("Page.navigate", url=base_url)
            page.wait_for("window.baseline && baseline.firstFrameAt > 0", 30)
            page.evaluate(PUT_SAVE % json.dumps(base64.b64encode(save_file(household())).decode()))
            page.call("Emulation.setCPUThrottlingRate", rate=4)
            base_frames = frame_times(page, "baseline.recent")
            page.call("Emulation.setCPUThrottlingRate", rate=1)
            base_heap = page.call("Runtime.getHeapUsage")["usedSize"]

            page.call("Page.navigate", url=game_url)
            page.wait_for("window.lumavila && lumavila.ready()", 60)
            page.wait_for("lumavila.command('dump User').includes('Quarto-2')", 60, "the household's restore")
            user = json.loads(page.evaluate("lumavila.command('dump User')"))
            placed = next(c for c in user["components"] if c["class"] == "User")["houseItems"]
            if len(placed) != 60:
                raise RuntimeError(f"the household came back with {len(placed)} items, not 60")
            time.sleep(1)
            page.call("Emulation.setCPUThrottlingRate", rate=4)
            game_frames = frame_times(page, "lumavila.stats.recent")
            page.call("Emulation.setCPUThrottlingRate", rate=1)
            drawn = [ms for ms, did, _ in game_frames if did]
            drawing = [draw for _, did, draw in game_frames if did]
            everything = [ms for ms, _, _ in game_frames]
            rows.append(("household frame at 4x throttle, ms (median of frames that drew, %d)" % len(drawn),
                         median(drawn), median(base_frames), "< 8"))
            rows.append(("  of which drawing the canvas, ms", median(drawing), median(base_frames), ""))
            rows.append(("household frame at 4x throttle, ms (median of all frames, %d)" % len(everything),
                         median(everything), median(base_frames), ""))
            # The worst case: everything drawn again every frame.
            page.evaluate("(function again() { lumavila.module()._luma_web_redraw(); requestAnimationFrame(again); })()")
            page.call("Emulation.setCPUThrottlingRate", rate=4)
            full = frame_times(page, "lumavila.stats.recent")
            page.call("Emulation.setCPUThrottlingRate", rate=1)
            rows.append(("household frame at 4x throttle, all drawn, ms (median of %d)" % len(full),
                         median([ms for ms, did, _ in full if did]), median(base_frames), "< 8"))
            rows.append(("  of which drawing the canvas, ms", median([d for _, did, d in full if did]),
                         median(base_frames), ""))
            wasm_heap = page.evaluate("lumavila.module().HEAPU8.length")
            js_heap = page.call("Runtime.getHeapUsage")["usedSize"]
            rows.append(("wasm heap with the household, MB", wasm_heap / 2**20, 0, "< 64"))
            rows.append(("JS heap with the household, MB", js_heap / 2**20, base_heap / 2**20, ""))
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)
        wasm = open(os.path.join(args.site, "game.wasm"), "rb").read()
        rows.append(("game.wasm gzipped (-9), MB", len(gzip.compress(wasm, 9)) / 2**20, 0, "< 1"))
        rows.append(("game.wasm, MB", len(wasm) / 2**20, 0, ""))
    finally:
        server.stop()
        shutil.rmtree(served, ignore_errors=True)

    print(f"{'measure':<72} {'game':>9} {'baseline':>9}  target")
    for name, game, base, target in rows:
        print(f"{name:<72} {game:>9.2f} {base:>9.2f}  {target}")


if __name__ == "__main__":
    main()
