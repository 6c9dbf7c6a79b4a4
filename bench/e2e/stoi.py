# Short-time objective intelligibility (STOI) of degraded speech against its clean original: the
# correlation of their short-time one-third-octave band envelopes, averaged over bands and segments.
# Values near 1 mean the degraded speech is as intelligible as the clean speech.
import numpy as np
from scipy.signal import resample_poly

RATE = 10000          # the analysis rate: speech intelligibility lives below 5 kHz
FRAME = 256           # 25.6 ms Hann frames, half overlapping
FFT_SIZE = 512
BANDS = 15            # one-third octave bands, centres from 150 Hz up to about 4.3 kHz
LOWEST_CENTRE = 150.0
SEGMENT = 30          # frames per short-time segment: 384 ms, the span of a syllable or two
CLIP_DB = -15.0       # lowest signal-to-distortion ratio a single band segment may count with
SILENCE_DB = 40.0     # frames this far below the loudest clean frame carry no speech


def _frames(signal):
    window = np.hanning(FRAME + 2)[1:-1]
    starts = range(0, len(signal) - FRAME + 1, FRAME // 2)
    return np.array([window * signal[s:s + FRAME] for s in starts])


def _overlap_add(frames):
    out = np.zeros((len(frames) + 1) * FRAME // 2)
    for i, frame in enumerate(frames):
        out[i * FRAME // 2:i * FRAME // 2 + FRAME] += frame
    return out


def _drop_silence(clean, degraded):
    """Both signals without the frames in which the clean speech is silent, rebuilt by overlap-add."""
    x, y = _frames(clean), _frames(degraded)
    energy = 20 * np.log10(np.linalg.norm(x, axis=1) + np.finfo(float).eps)
    keep = energy > energy.max() - SILENCE_DB
    return _overlap_add(x[keep]), _overlap_add(y[keep])


def _band_matrix():
    """Which FFT bin belongs to which one-third octave band."""
    bins = np.arange(FFT_SIZE // 2 + 1) * RATE / FFT_SIZE
    centres = LOWEST_CENTRE * 2.0 ** (np.arange(BANDS) / 3)
    low, high = centres * 2.0 ** (-1 / 6), centres * 2.0 ** (1 / 6)
    return ((bins >= low[:, None]) & (bins < high[:, None])).astype(float)


def _band_envelopes(signal):
    """Band amplitudes per frame: bands x frames."""
    spectrum = np.fft.rfft(_frames(signal), FFT_SIZE, axis=1)
    return np.sqrt(_band_matrix() @ (np.abs(spectrum) ** 2).T)


def stoi(clean, degraded, rate, clip_db=CLIP_DB):
    """STOI of `degraded` against `clean`, both time-aligned and at `rate` Hz. `clip_db` None leaves
    the degraded envelopes unbounded (the plain envelope correlation)."""
    n = min(len(clean), len(degraded))
    clean, degraded = np.asarray(clean[:n], float), np.asarray(degraded[:n], float)
    if rate != RATE:
        common = np.gcd(int(rate), RATE)
        clean = resample_poly(clean, RATE // common, int(rate) // common)
        degraded = resample_poly(degraded, RATE // common, int(rate) // common)
    clean, degraded = _drop_silence(clean, degraded)
    x, y = _band_envelopes(clean), _band_envelopes(degraded)
    if x.shape[1] < SEGMENT:
        raise ValueError("too little speech for one segment")
    xs = np.lib.stride_tricks.sliding_window_view(x, SEGMENT, axis=1)
    ys = np.lib.stride_tricks.sliding_window_view(y, SEGMENT, axis=1)
    eps = np.finfo(float).eps
    # The degraded envelope is scaled to the clean one's energy, and bounded above so that a single
    # badly degraded segment cannot dominate the average.
    alpha = np.linalg.norm(xs, axis=2, keepdims=True) / (np.linalg.norm(ys, axis=2, keepdims=True) + eps)
    ys = alpha * ys
    if clip_db is not None:
        ys = np.minimum(ys, (1 + 10 ** (-clip_db / 20)) * xs)
    xs = xs - xs.mean(axis=2, keepdims=True)
    ys = ys - ys.mean(axis=2, keepdims=True)
    correlation = (xs * ys).sum(axis=2) / (np.linalg.norm(xs, axis=2) * np.linalg.norm(ys, axis=2) + eps)
    return float(correlation.mean())
