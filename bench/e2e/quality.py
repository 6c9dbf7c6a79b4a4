# Speech quality of one recorded direction of a call: the speech as it went into the mouth and as it
# came out of the other phone's ear, on one clock. Aligned by cross-correlation piece by piece (a
# receiver whose buffer grows or shrinks shifts the speech after the change), then scored: STOI, the
# share of 20 ms frames that came out as gaps or clicks, and the delay.
import wave

import numpy as np

from stoi import stoi

FRAME_S = 0.02
ACTIVE_DB = 35.0       # a frame this far below the loudest one is a pause
JOIN_S = 0.3           # pauses shorter than this stay inside an utterance
MAX_DELAY_S = 1.0
PIECE_S = 0.4          # longest piece aligned on its own: about one STOI segment
LOCAL_SEARCH_S = 0.12  # how far a piece may sit from the call's overall delay
GAP_DB = 15.0          # a frame this far below the speech it should carry is a gap
CLICK_RATIO = 3.0      # a step this many times steeper than the speech's own is a click
CLICK_FLOOR = 0.03     # steps below this (-30 dBFS) are never heard as clicks


def correlate(signal, template):
    """Cross-correlation of the signal with the template at every lag >= 0 (FFT)."""
    n = len(signal) + len(template)
    size = 1 << (n - 1).bit_length()
    spectrum = np.fft.rfft(signal, size) * np.conj(np.fft.rfft(template, size))
    return np.fft.irfft(spectrum, size)[:len(signal)]


def _frame_energy(signal, frame):
    usable = len(signal) // frame * frame
    return (signal[:usable].reshape(-1, frame) ** 2).sum(axis=1)


def utterances(reference, rate):
    """(start, end) sample spans of speech in the reference, pauses under JOIN_S bridged."""
    frame = int(rate * FRAME_S)
    energy = _frame_energy(reference, frame)
    active = np.flatnonzero(10 * np.log10(energy + 1e-12) > 10 * np.log10(energy.max() + 1e-12) - ACTIVE_DB)
    spans = []
    for i in active:
        if spans and (i - spans[-1][1]) * FRAME_S < JOIN_S:
            spans[-1][1] = i + 1
        else:
            spans.append([i, i + 1])
    return [(s * frame, e * frame) for s, e in spans if (e - s) * FRAME_S >= 0.2]


def _shifted(signal, start, end, lag):
    """signal[start + lag:end + lag], zero beyond its ends."""
    out = np.zeros(end - start)
    lo, hi = max(start + lag, 0), min(end + lag, len(signal))
    if hi > lo:
        out[lo - start - lag:hi - start - lag] = signal[lo:hi]
    return out


def pieces(reference, rate):
    """The utterances cut into even pieces of at most PIECE_S."""
    out = []
    for start, end in utterances(reference, rate):
        count = int(np.ceil((end - start) / (rate * PIECE_S)))
        edges = np.linspace(start, end, count + 1).astype(int)
        out += list(zip(edges[:-1], edges[1:]))
    return out


def align(reference, degraded, rate):
    """The degraded signal moved onto the reference's time line, and the lag in samples of each
    piece of speech. None when no speech came through."""
    spans = pieces(reference, rate)
    overall = correlate(degraded, reference)[:int(rate * MAX_DELAY_S)]
    if not spans or overall.max() <= 0:
        return None, []
    lag = int(np.argmax(overall))
    aligned = _shifted(degraded, 0, len(reference), lag)
    search = int(rate * LOCAL_SEARCH_S)
    lags = []
    for start, end in spans:
        window = _shifted(degraded, start - search, end + search, lag)
        # Normalised by the energy under the piece at each lag, so a louder neighbour cannot win.
        energy = np.concatenate([[0.0], np.cumsum(window ** 2)])
        under = np.sqrt(energy[end - start:end - start + 2 * search + 1] - energy[:2 * search + 1]) + 1e-12
        local = lag - search + int(np.argmax(correlate(window, reference[start:end])[:2 * search + 1] / under))
        aligned[start:end] = _shifted(degraded, start, end, local)
        lags.append(local)
    return aligned, lags


def _neighbourhood(values, reach, pick):
    """pick (np.minimum or np.maximum) over each value and `reach` neighbours on either side."""
    padded = np.pad(values, reach, mode="edge")
    out = padded[:len(values)]
    for k in range(1, 2 * reach + 1):
        out = pick(out, padded[k:k + len(values)])
    return out


def broken_frames(reference, aligned, rate):
    """(gap share, click share) of the speech: the share of its time that is missing (the share of
    20 ms frames lost, wherever a loss lies), and the share of 20 ms frames (speech or pause) with a
    step far steeper than the speech around them."""
    frame = int(rate * FRAME_S)
    active = np.zeros(len(reference) // frame, bool)
    for start, end in utterances(reference, rate):
        active[start // frame:end // frame] = True
    # Gaps are looked for in quarter frames, as a lost frame rarely lies on this grid; neighbours
    # within a frame count too, as the alignment is good to a frame, not to a sample.
    quarter, usable = frame // 4, len(active) * frame
    ref_energy, deg_energy = _frame_energy(reference[:usable], quarter), _frame_energy(aligned[:usable], quarter)
    speech_quarters = np.repeat(active, 4)
    gain2 = deg_energy[speech_quarters].sum() / max(ref_energy[speech_quarters].sum(), 1e-12)
    expected = _neighbourhood(ref_energy, 4, np.minimum) * gain2
    lost = speech_quarters & (deg_energy < expected * 10 ** (-GAP_DB / 10))

    ref_step = np.abs(np.diff(reference[:usable], prepend=0)).reshape(-1, frame).max(axis=1)
    deg_step = np.abs(np.diff(aligned[:usable], prepend=0)).reshape(-1, frame).max(axis=1)
    steepest = _neighbourhood(ref_step, 1, np.maximum) * np.sqrt(gain2)
    clicks = (deg_step > CLICK_RATIO * steepest) & (deg_step > CLICK_FLOOR)
    return float(lost.sum() / max(int(speech_quarters.sum()), 1)), float(clicks.sum() / max(int(active.sum()), 1))


def score(reference, degraded, rate):
    """STOI, gap share, click share and delay (median and spread over utterances, ms) of one
    direction; STOI 0 and every frame a gap when nothing came through."""
    aligned, lags = align(reference, degraded, rate)
    if aligned is None:
        return {"stoi": 0.0, "gaps": 1.0, "clicks": 0.0, "delay_ms": None, "spread_ms": None}
    gaps, clicks = broken_frames(reference, aligned, rate)
    return {"stoi": stoi(reference, aligned, rate), "gaps": gaps, "clicks": clicks,
            "delay_ms": float(np.median(lags)) * 1000 / rate,
            "spread_ms": (max(lags) - min(lags)) * 1000 / rate}


def write_wav(path, samples, rate):
    """Samples in -1..1 as a 16-bit mono wave file (clipped)."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes((np.clip(samples, -1, 1) * 32767).astype("<i2").tobytes())
