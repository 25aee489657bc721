#!/usr/bin/env python3
"""Still when still: the page runs the game only when something is due. Counted in frames
beside the browser's own animation frames over the same seconds (no timing bound): the
still title, the house view and the ready reward's pulse run a small part of them; a touch
wakes the game at once.

usage: still_test.py SITE_FOLDER"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
from browser_test import ROOT, Game  # noqa: E402
from saves_test import new_game  # noqa: E402

# The browser's animation frames, counted by the test beside the game's own frames.
COUNT_TICKS = """(() => { window.__ticks = 0;
  const tick = () => { window.__ticks++; requestAnimationFrame(tick); }; requestAnimationFrame(tick); })()"""


class StillWhenStill(unittest.TestCase):
    def setUp(self):
        browser_test.fresh_visit(self)

    def share(self, g, seconds=4):
        """The game's frames over the browser's animation frames, over `seconds`."""
        g.page.evaluate(COUNT_TICKS)
        frames = g.page.evaluate("lumavila.stats.frames")
        time.sleep(seconds)
        ticks = g.page.evaluate("window.__ticks")
        ran = g.page.evaluate("lumavila.stats.frames") - frames
        self.assertGreater(ticks, 30, "the browser ran too few animation frames to compare with")
        return ran, ticks

    def test_the_still_title_and_house_view_run_few_frames_and_input_wakes_at_once(self):
        g = Game(self.browser)
        g.open(self.server.url)
        time.sleep(1)
        # The title: three job clocks turn once a second, unseen, in one frame; nothing else is due.
        ran, ticks = self.share(g)
        self.assertLess(ran, ticks / 20, f"the still title ran {ran} frames of {ticks}")
        self.assertGreater(g.page.evaluate("lumavila.stats.sleeps"), 0)
        # A touch wakes it at once: frames run before the next due moment would come.
        g.page.evaluate(COUNT_TICKS)
        frames = g.page.evaluate("lumavila.stats.frames")
        g.touch("touchStart", 5, 5)
        g.touch("touchEnd")
        g.page.wait_for(f"lumavila.stats.frames > {frames}", 5, "a frame after the touch")

        # The house view: the guide's arrow, the character's animation and the video's clock
        # move a few times a second, a frame each; the needs tick and what settles after it.
        new_game(g)
        time.sleep(6)  # the "Game saved" message gone
        ran, ticks = self.share(g)
        self.assertLess(ran, ticks / 4, f"the house view ran {ran} frames of {ticks}")
        self.assertGreater(ran, 0, "the house view's clocks stopped")
        # The video's reward ready: its button pulses at a few pictures a second.
        g.page.wait_for("JSON.parse(lumavila.command('dump \"RewardVideo/Money\"')).text !== ''", 40,
                        "the video's reward ready")
        ran, ticks = self.share(g)
        self.assertLess(ran, ticks / 2, f"the pulse ran {ran} frames of {ticks}")
        self.assertGreater(ran, 4 * 4, "the pulse stood still")
        self.assertEqual(g.errors(), [])


if __name__ == "__main__":
    browser_test.SITE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web/site")
    unittest.main(verbosity=2)
