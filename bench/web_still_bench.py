#!/usr/bin/env python3
"""Still when still: the main thread's busy share over 10 s (DevTools' TaskDuration) on a
blank page (bench/web/blank.html) and on the game's still screens, all in the same run, in
headless Chromium as a phone (844 x 390, device pixel ratio 3, touch):

  - the still title;
  - the house view after a new game, the guide showing its first step;
  - the house view with the video's reward ready (its button pulses);
  - the house view once the guide is done and the video's clock counts again.

Each row also gives the game's frames, the frames it drew and the milliseconds its frames
and their drawing took (the rest is the browser's: putting the canvas on the screen). Given more
than one site folder (a build before a change, say), each is measured, in turn, beside
the same blank page.

usage: bench/web_still_bench.py [SITE_FOLDER ...] [--seconds S]"""
import argparse
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests/web"))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from saves_test import new_game  # noqa: E402

REWARD_READY = "JSON.parse(lumavila.command('dump \"RewardVideo/Money\"')).text !== ''"
# No message of the game's own on screen ("Game saved", the reward paid).
POP_GONE = "JSON.parse(lumavila.command('dump \"Game/MessagePop\"')).children.every((c) => !c.active)"


def busy(page, seconds, game):
    """(busy share, frames run, frames drawn, ms in the game's frames and drawing) over
    `seconds`."""
    def task():
        return {m["name"]: m["value"] for m in page.call("Performance.getMetrics")["metrics"]}["TaskDuration"]

    counts = (lambda: page.evaluate("[lumavila.stats.frames, lumavila.stats.drawn]")) if game else (lambda: [0, 0])
    if game:
        page.evaluate("lumavila.stats.recent = []")
    (f0, d0), start, began = counts(), task(), time.monotonic()
    time.sleep(seconds)
    share = (task() - start) / (time.monotonic() - began)
    f1, d1 = counts()
    ms = page.evaluate("lumavila.stats.recent.reduce((a, r) => a + r[0], 0)") if game else 0
    return share, f1 - f0, d1 - d0, ms


def measure(site, seconds):
    """[(screen, (share, frames, drawn))] for one site folder, the blank page first."""
    work = tempfile.mkdtemp(prefix="lumavila-still-")
    served = os.path.join(work, "site")
    shutil.copytree(site, served)
    shutil.copy(os.path.join(ROOT, "bench/web/blank.html"), os.path.join(served, "blank.html"))
    server = browser_test.Server(served)
    profile = os.path.join(work, "profile")
    browser = cdp.Browser(profile)
    rows = []
    try:
        g = browser_test.Game(browser)
        g.page.call("Performance.enable")
        g.page.call("Page.navigate", url=server.url + "blank.html")
        g.page.wait_for("document.readyState === 'complete'", 30)
        time.sleep(1)
        rows.append(("blank page", busy(g.page, seconds, False)))
        before = len(g.errors())  # the blank page's missing icon
        g.open(server.url)
        time.sleep(2)
        rows.append(("still title", busy(g.page, seconds, True)))
        new_game(g)
        g.page.wait_for(POP_GONE, 20, "\"Game saved\" gone")
        time.sleep(1)
        rows.append(("house view, the guide's first step", busy(g.page, seconds, True)))
        g.page.wait_for(REWARD_READY, 60, "the video's reward ready")
        time.sleep(1)
        rows.append(("house view, the reward ready (pulsing)", busy(g.page, seconds, True)))
        # The guide skipped, the reward taken: the video's clock counts two minutes again.
        g.command("call Guia Guia.pular")
        g.command("call RewardVideo RewardVideoController.getRecompensa")
        g.page.wait_for(POP_GONE, 20, "the reward's message gone")
        time.sleep(1)
        rows.append(("house view, the guide done", busy(g.page, seconds, True)))
        errors = g.errors()[before:]
        if errors:
            raise AssertionError(f"errors in the console: {errors}")
    finally:
        browser.close()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sites", nargs="*", default=[os.path.join(ROOT, "build-web/site")])
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    for site in args.sites:
        print(f"{site}: main thread busy over {args.seconds:g} s")
        print(f"  {'screen':<42} {'busy %':>7} {'frames':>7} {'drawn':>6} {'game ms':>8}")
        for name, (share, frames, drawn, ms) in measure(site, args.seconds):
            print(f"  {name:<42} {100 * share:>7.2f} {frames:>7} {drawn:>6} {ms:>8.1f}")


if __name__ == "__main__":
    main()
