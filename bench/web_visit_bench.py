#!/usr/bin/env python3
"""What a phone player meets on the web, each figure beside a blank page
(bench/web/blank.html) measured in the same run, in headless Chromium:

  - the bytes a first visit moves (counted by the server, gzip as served): the game until
    its first frame with its offline copy kept, the blank page until it has loaded;
  - Lighthouse 12 (mobile: simulated slow 4G and 4x slower CPU), portrait and landscape
    (915 x 412): the four category scores;
  - the main thread's busy share over 10 s (DevTools' TaskDuration) on the still title and
    on the still house view, beside the blank page's;
  - cold load (new profile) and warm load (the same profile again, from the service
    worker) to the first frame at 4x CPU throttling, beside the blank page's load event.

usage: bench/web_visit_bench.py [SITE_FOLDER] [--loads N]"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests/web"))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from saves_test import new_game  # noqa: E402
from visit_test import CountedServer  # noqa: E402

GAME_READY = "window.lumavila && lumavila.ready()"
BLANK_READY = "document.readyState === 'complete'"


def phone(page, rate=1):
    page.call("Emulation.setDeviceMetricsOverride", width=844, height=390, deviceScaleFactor=3, mobile=True,
              screenOrientation={"type": "landscapePrimary", "angle": 90})
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    page.call("Emulation.setCPUThrottlingRate", rate=rate)


def fresh():
    profile = tempfile.mkdtemp(prefix="lumavila-bench-")
    return profile, cdp.Browser(profile)


def first_visit_bytes(server, url, ready, keep_offline):
    profile, browser = fresh()
    try:
        server.sent()
        page = browser.page()
        phone(page)
        page.call("Page.navigate", url=url)
        page.wait_for(ready, 60)
        if keep_offline:
            page.wait_for("navigator.serviceWorker.ready.then((r) => !!r.active && !r.installing)", 60)
        page.pump(0.5)
        return sum(n for _, n in server.sent())
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def loads(url, ready, mark, count):
    """[(cold ms, warm ms)] at 4x throttling: a new profile, then the same one again."""
    out = []
    for _ in range(count):
        profile, browser = fresh()
        try:
            times = []
            for visit in range(2):
                page = browser.page()
                phone(page, 4)
                page.call("Page.navigate", url=url)
                page.wait_for(ready, 120)
                times.append(page.evaluate(mark))
                if visit == 0 and "lumavila" in ready:
                    page.wait_for("navigator.serviceWorker.ready.then((r) => !!r.active && !r.installing)", 60)
                page.call("Page.navigate", url="about:blank")
                time.sleep(0.3)
            out.append(tuple(times))
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)
    return out


def busy_share(page, seconds=10):
    page.call("Performance.enable")

    def task():
        return {m["name"]: m["value"] for m in page.call("Performance.getMetrics")["metrics"]}["TaskDuration"]

    start, began = task(), time.monotonic()
    time.sleep(seconds)
    return (task() - start) / (time.monotonic() - began)


def idle(url_game, url_blank):
    profile, browser = fresh()
    try:
        page = browser.page()
        phone(page)
        page.call("Page.navigate", url=url_blank)
        page.wait_for(BLANK_READY, 30)
        time.sleep(1)
        blank = busy_share(page)
        page.call("Page.navigate", url=url_game)
        page.wait_for(GAME_READY, 60)
        time.sleep(2)
        title = busy_share(page)
        g = browser_test.Game.__new__(browser_test.Game)
        g.page = page
        new_game(g)
        time.sleep(6)  # the "Game saved" pop-up gone
        house = busy_share(page)
        return blank, title, house
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def lighthouse(url, reports, name, landscape):
    cli = os.path.join(ROOT, "build-web/lighthouse/node_modules/lighthouse/cli/index.js")
    if not os.path.exists(cli):
        subprocess.run(["npm", "i", "-E", "--no-audit", "--no-fund", "--prefix",
                        os.path.join(ROOT, "build-web/lighthouse"), "lighthouse@12.2.3"], check=True,
                       stdout=subprocess.DEVNULL)
    out = os.path.join(reports, name + ".json")
    flags = ["--screenEmulation.mobile", "--screenEmulation.width=915", "--screenEmulation.height=412",
             "--screenEmulation.deviceScaleFactor=2.625"] if landscape else []
    env = dict(os.environ, CHROME_PATH=os.environ.get("CHROME_PATH") or cdp.find_chromium())
    subprocess.run(["node", cli, url, "--quiet", "--output=json", f"--output-path={out}", "--form-factor=mobile",
                    "--only-categories=performance,accessibility,best-practices,seo",
                    "--chrome-flags=--headless=new --no-sandbox --disable-gpu", *flags], check=True, env=env)
    with open(out) as f:
        cats = json.load(f)["categories"]
    return " / ".join("-" if cats[k]["score"] is None else f"{cats[k]['score']:.2f}"
                      for k in ("performance", "accessibility", "best-practices", "seo"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site", nargs="?", default=os.path.join(ROOT, "build-web/site"))
    parser.add_argument("--loads", type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="lumavila-bench-site-")
    served = os.path.join(work, "site")
    shutil.copytree(args.site, served)
    shutil.copy(os.path.join(ROOT, "bench/web/blank.html"), os.path.join(served, "blank.html"))
    server = CountedServer(served, os.path.join(work, "counts"))
    game, blank = server.url, server.url + "blank.html"
    rows = []
    try:
        rows.append(("first visit, bytes moved (gzip)", first_visit_bytes(server, game, GAME_READY, True),
                     first_visit_bytes(server, blank, BLANK_READY, False)))
        for name, landscape in (("portrait", False), ("landscape", True)):
            rows.append((f"Lighthouse {name}: perf / a11y / best practices / SEO",
                         lighthouse(game, work, "game-" + name, landscape),
                         lighthouse(blank, work, "blank-" + name, landscape)))
        blank_share, title, house = idle(game, blank)
        rows.append(("main thread busy, still title, % of 10 s", f"{100 * title:.1f}", f"{100 * blank_share:.1f}"))
        rows.append(("main thread busy, still house view, % of 10 s", f"{100 * house:.1f}",
                     f"{100 * blank_share:.1f}"))
        g = loads(game, GAME_READY, "lumavila.stats.firstFrameAt", args.loads)
        b = loads(blank, BLANK_READY, "performance.timing.loadEventEnd - performance.timing.navigationStart",
                  args.loads)
        med = lambda xs: f"{statistics.median(xs):.0f}"  # noqa: E731
        rows.append((f"cold load at 4x, ms (median of {args.loads})", med([c for c, _ in g]), med([c for c, _ in b])))
        rows.append((f"warm load at 4x, ms (median of {args.loads})", med([w for _, w in g]), med([w for _, w in b])))
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{'measure':<58} {'game':>26} {'blank page':>26}")
    for name, a, b in rows:
        print(f"{name:<58} {str(a):>26} {str(b):>26}")


if __name__ == "__main__":
    main()
