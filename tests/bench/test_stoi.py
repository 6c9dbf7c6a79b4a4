#!/usr/bin/python3
"""The benchmark's STOI against the behaviour the measure is defined by: identical speech scores 1,
unrelated noise scores far below any noisy speech (and near 0 without the distortion clipping), and
speech in growing noise scores lower at every step. Deterministic: fixed seeds, no timing."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "e2e"))
from stoi import stoi  # noqa: E402

RATE = 16000


def speech_like(seconds=4.0, seed=7):
    """Voiced syllables: harmonics of a gliding pitch with a changing spectral tilt, in 100-300 ms
    bursts separated by short pauses, so band envelopes rise and fall as in speech."""
    rng = np.random.default_rng(seed)
    out = np.zeros(int(RATE * seconds))
    at = int(0.1 * RATE)
    while at < len(out) - RATE // 3:
        n = int(rng.uniform(0.1, 0.3) * RATE)
        t = np.arange(n) / RATE
        pitch = rng.uniform(100, 220) * (1 + 0.2 * t)
        phase = 2 * np.pi * np.cumsum(pitch) / RATE
        tilt = rng.uniform(0.5, 2.0)
        syllable = sum(np.sin(k * phase) / k ** tilt for k in range(1, 30) if k * pitch.max() < 4000)
        out[at:at + n] = syllable * np.hanning(n) * rng.uniform(0.3, 1.0)
        at += n + int(rng.uniform(0.05, 0.2) * RATE)
    return out


def with_noise(clean, snr_db, seed):
    noise = np.random.default_rng(seed).normal(size=len(clean))
    scale = np.sqrt(np.mean(clean ** 2) / np.mean(noise ** 2)) * 10 ** (-snr_db / 20)
    return clean + scale * noise


class StoiTest(unittest.TestCase):
    def setUp(self):
        self.clean = speech_like()

    def test_identical_and_scaled_speech_score_one(self):
        self.assertGreater(stoi(self.clean, self.clean, RATE), 0.99)
        self.assertGreater(stoi(self.clean, 0.1 * self.clean, RATE), 0.99)

    def test_noise_alone_scores_below_any_noisy_speech(self):
        noise = np.random.default_rng(3).normal(size=len(self.clean))
        alone = stoi(self.clean, noise, RATE)
        self.assertLess(alone, stoi(self.clean, with_noise(self.clean, -10, 4), RATE))
        self.assertLess(alone, 0.5)
        # The clipping bounds how much one bad band segment may count; without it unrelated noise
        # does not correlate with the speech at all.
        self.assertLess(abs(stoi(self.clean, noise, RATE, clip_db=None)), 0.1)
        self.assertEqual(stoi(self.clean, np.zeros(len(self.clean)), RATE), 0.0)

    def test_growing_noise_lowers_the_score_at_every_step(self):
        scores = [stoi(self.clean, with_noise(self.clean, snr, 5), RATE) for snr in (30, 15, 5, 0, -5, -10)]
        self.assertGreater(scores[0], 0.95)
        for louder, quieter in zip(scores[1:], scores):
            self.assertLess(louder, quieter)

    def test_other_rates_are_analysed_alike(self):
        narrow = self.clean[::2]  # 8 kHz: the speech-like signal has nothing above 4 kHz
        self.assertGreater(stoi(narrow, narrow, RATE // 2), 0.99)
        self.assertLess(stoi(narrow, with_noise(narrow, 0, 6), RATE // 2),
                        stoi(narrow, with_noise(narrow, 15, 6), RATE // 2))

    def test_too_short_a_signal_is_refused(self):
        with self.assertRaises(ValueError):
            stoi(self.clean[:RATE // 10], self.clean[:RATE // 10], RATE)


if __name__ == "__main__":
    unittest.main()
