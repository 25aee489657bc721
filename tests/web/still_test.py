#!/usr/bin/env python3
"""Still when still: the page runs the game only when something is due. Counted in frames
per second of the page's clock, against the 60 a second of a game run every animation
frame: the still title, the house view and the ready reward's pulse run a small part of
them; a touch wakes the game at once. A busy machine can only make the game run fewer
frames, never more, so the bounds hold however loaded it is.

usage: still_test.py SITE_FOLDER"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
from browser_test import ROOT, Game  # noqa: E402
from saves_test import new_game  # noqa: E402

class StillWhenStill(unittest.TestCase):
    def setUp(self):
        browser_test.fresh_visit(self)

    def rate(self, g, seconds=4):
        """The game's frames a second over `seconds` of the page's clock."""
        began, frames = g.page.evaluate("[performance.now(), lumavila.stats.frames]")
        time.sleep(seconds)
        ended, now = g.page.evaluate("[performance.now(), lumavila.stats.frames]")
        return (now - frames) / ((ended - began) / 1000)

    def test_the_still_title_and_house_view_run_few_frames_and_input_wakes_at_once(self):
        g = Game(self.browser)
        g.open(self.server.url)
        time.sleep(1)
        # The title: three job clocks turn once a second, unseen, in one frame; nothing else is due.
        self.assertLess(self.rate(g), 3, "the still title's frames a second")
        self.assertGreater(g.page.evaluate("lumavila.stats.sleeps"), 0)
        # A touch wakes it at once: frames run before the next due moment would come.
        frames = g.page.evaluate("lumavila.stats.frames")
        g.touch("touchStart", 5, 5)
        g.touch("touchEnd")
        g.page.wait_for(f"lumavila.stats.frames > {frames}", 5, "a frame after the touch")

        # The house view: the guide's arrow, the character's animation and the video's clock
        # move a few times a second, a frame each; the needs tick and what settles after it.
        new_game(g)
        time.sleep(6)  # the "Game saved" message gone
        rate = self.rate(g)
        self.assertLess(rate, 15, "the house view's frames a second")
        self.assertGreater(rate, 0, "the house view's clocks stopped")
        # The video's reward ready: its button pulses at a few pictures a second.
        g.page.wait_for("JSON.parse(lumavila.command('dump \"RewardVideo/Money\"')).text !== ''", 40,
                        "the video's reward ready")
        rate = self.rate(g)
        self.assertLess(rate, 30, "the pulse's frames a second")
        self.assertGreater(rate, 4, "the pulse stood still")
        self.assertEqual(g.errors(), [])


if __name__ == "__main__":
    browser_test.SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
