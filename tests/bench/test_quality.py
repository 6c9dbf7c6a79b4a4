#!/usr/bin/python3
"""The benchmark's alignment, gap, click and delay measures on speech-like signals with known faults."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "e2e"))
from quality import score, utterances  # noqa: E402
from test_stoi import RATE, speech_like  # noqa: E402

FRAME = RATE // 50


def delayed(signal, seconds, gain=0.7):
    return np.concatenate([np.zeros(int(RATE * seconds)), signal]) * gain


class QualityTest(unittest.TestCase):
    def setUp(self):
        self.clean = np.concatenate([speech_like(), np.zeros(RATE)])

    def test_a_clean_path_has_its_delay_and_nothing_else(self):
        r = score(self.clean, delayed(self.clean, 0.073), RATE)
        self.assertAlmostEqual(r["delay_ms"], 73, delta=1)
        self.assertEqual((r["gaps"], r["clicks"], r["spread_ms"]), (0.0, 0.0, 0.0))
        self.assertGreater(r["stoi"], 0.99)

    def test_lost_frames_count_as_their_time_wherever_they_lie(self):
        out = delayed(self.clean, 0.0711)
        lost = 0
        for at in range(int(RATE * 0.5), len(out) - RATE, 10 * FRAME + 37):
            if np.abs(out[at - FRAME:at + 2 * FRAME]).min() == 0:
                continue  # only losses inside speech
            out[at:at + FRAME] = 0
            lost += 1
        speech = sum(end - start for start, end in utterances(self.clean, RATE))
        r = score(self.clean, out, RATE)
        self.assertGreater(lost, 5)
        self.assertAlmostEqual(r["gaps"], lost * FRAME / speech, delta=0.25 * lost * FRAME / speech)
        self.assertLess(r["stoi"], 0.99)
        self.assertAlmostEqual(r["delay_ms"], 71.1, delta=0.1)

    def test_a_step_in_a_pause_is_a_click_and_speech_is_not(self):
        out = delayed(self.clean, 0.05)
        pause = int(RATE * 4.5)
        out[pause:pause + 5] = 0.3
        r = score(self.clean, out, RATE)
        self.assertGreater(r["clicks"], 0)
        self.assertEqual(score(self.clean, delayed(self.clean, 0.05), RATE)["clicks"], 0.0)

    def test_a_buffer_growing_mid_speech_shows_as_spread_not_as_lost_speech(self):
        out = delayed(self.clean, 0.06)
        cut = int(RATE * 2.0)
        out = np.concatenate([out[:cut], np.zeros(2 * FRAME), out[cut:]])
        r = score(self.clean, out, RATE)
        self.assertAlmostEqual(r["spread_ms"], 40, delta=1)
        self.assertGreater(r["stoi"], 0.9)

    def test_nothing_through_is_all_gap(self):
        r = score(self.clean, np.zeros(len(self.clean)), RATE)
        self.assertEqual((r["stoi"], r["gaps"], r["delay_ms"]), (0.0, 1.0, None))


if __name__ == "__main__":
    unittest.main()
