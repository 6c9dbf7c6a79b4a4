#!/usr/bin/python3
"""Speech quality of callwright and of baresip on impaired networks, side by side, on 127.0.0.1.

Phone A is callwright (alice) in one row and baresip (carol) in the other; phone B is baresip (bob) in
both, and it places the calls. bob's SIP and so the RTP of both directions go through the impairment
relay (relay.py), which applies one profile after the other during a call. For each profile,
synthesised speech is played into both mouths at once, and each ear's recording is scored against
the other mouth (quality.py): STOI, the share of speech lost in gaps, the share of frames with clicks,
and the mouth-to-ear delay. bob -> A shows A's receive path, A -> bob A's sending side.
Narrowband speech (8 kHz) goes over PCMA, wideband speech (16 kHz) over G.722 and over Opus.

usage: bench/e2e/speech.py [--build build/default] [--profiles none,jitter20,...] [--warm-up 1.5] [--keep]
Needs what bench.py needs and python3-scipy and espeak-ng.
"""
import argparse
import os
import subprocess
import sys
import time
import wave

import numpy as np
from scipy.signal import resample_poly

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import Baresip, Callwright, Processes, bench_session, program_in, registered_bob, wait_for  # noqa: E402
from quality import score, write_wav  # noqa: E402
from relay import PROFILES  # noqa: E402

SCOPE_RATE = 16000
SENTENCES = ("A quiet river runs past the old mill at dawn.",
             "Please bring seven green apples and a loaf of bread.",
             "The last train leaves the station just before midnight.")
PAUSE_S = 0.4
TAIL_S = 0.8  # recorded after the speech ends: longer than any delay worth measuring
# (speech rate, bob's codec, callwright's codec ids)
BANDS = ((8000, "PCMA", "8"), (16000, "G722", "9"), (16000, "opus", "107"))


def speech_clip(rate, work):
    """The sentences spoken at `rate` Hz with pauses between them, as samples at the scope's rate."""
    parts = []
    for i, sentence in enumerate(SENTENCES):
        path = os.path.join(work, f"sentence{i}.wav")
        subprocess.run(["espeak-ng", "-v", "en-us", "-s", "150", "-w", path, sentence], check=True)
        with wave.open(path) as w:
            samples = np.frombuffer(w.readframes(w.getnframes()), "<i2") / 32768
            native = w.getframerate()
        common = np.gcd(rate, native)
        parts += [resample_poly(samples, rate // common, native // common), np.zeros(int(rate * PAUSE_S))]
    clip = np.concatenate([np.zeros(int(rate * PAUSE_S))] + parts)
    clip = resample_poly(clip, SCOPE_RATE, rate) if rate != SCOPE_RATE else clip
    return 0.5 * clip / np.abs(clip).max()


class RelayProcess:
    def __init__(self, processes, stage, work):
        self.process = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "relay.py"),
                                         "--registrar", f"127.0.0.1:{stage.port}", "--limit", "1800"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        stderr=open(os.path.join(work, "relay.log"), "w"))
        processes.running.append(self.process)
        self.port = int(self.process.stdout.readline().split()[1])

    def profile(self, name):
        self.process.stdin.write(f"profile {name}\n")
        self.process.stdin.flush()
        self.process.stdout.readline()


def talk(stage, clip_path):
    """Plays the clip into both mouths at once; the scope's four channels recorded meanwhile."""
    raw = clip_path + ".raw"
    recorder = subprocess.Popen(["parecord", "--device=scope.monitor", "--raw", "--format=s16le",
                                 f"--rate={SCOPE_RATE}", "--channels=4",
                                 "--channel-map=front-left,front-right,rear-left,rear-right",
                                 "--latency-msec=20", raw], env=stage.env)
    time.sleep(0.3)
    players = [subprocess.Popen(["paplay", f"--device={mouth}", "--latency-msec=20", clip_path], env=stage.env)
               for mouth in ("a_mouth", "b_mouth")]
    for p in players:
        p.wait()
    time.sleep(TAIL_S)
    recorder.terminate()
    recorder.wait()
    frames = np.fromfile(raw, dtype="<i2").astype(float) / 32768
    return frames[:len(frames) // 4 * 4].reshape(-1, 4)


def measure_row(name, start_a, user_a, stage, bob, relay, clip_path, args):
    """{profile: (bob->A scores, A->bob scores)} for one phone A, all profiles in one call."""
    processes = Processes()
    results = {}
    try:
        start_a(processes)
        if not wait_for(lambda: stage.reachable(user_a), 30, 0.05):
            print(f"{name}: did not register", file=sys.stderr)
            return results
        relay.profile("none")
        established, closed = bob.count("CALL_ESTABLISHED"), bob.count("CALL_CLOSED")
        bob.command("dial", stage.uri(user_a))
        if not bob.wait_count("CALL_ESTABLISHED", established + 1):
            print(f"{name}: the call was not answered", file=sys.stderr)
            return results
        for profile in args.profiles:
            relay.profile(profile)
            time.sleep(args.warm_up)
            frames = talk(stage, clip_path)
            results[profile] = (score(frames[:, 2], frames[:, 1], SCOPE_RATE),
                                score(frames[:, 0], frames[:, 3], SCOPE_RATE))
        bob.command("hangup")
        bob.wait_count("CALL_CLOSED", closed + 1)
        return results
    finally:
        processes.stop_all()


def table(title, cw, bs, profiles, direction):
    def cell(r, key, scale=1.0, digits=2):
        value = r.get(key) if r else None
        return "n/a" if value is None else f"{value * scale:.{digits}f}"

    lines = [title, f"{'profile':<17} {'STOI cw':>8} {'STOI bs':>8} {'gap% cw':>8} {'gap% bs':>8} "
             f"{'click% cw':>9} {'click% bs':>9} {'delay cw':>9} {'delay bs':>9} {'added cw':>9} {'added bs':>9}"]
    base = {row: (r.get("none") or (None, None))[direction] for row, r in (("cw", cw), ("bs", bs))}
    for profile in profiles:
        c, b = (r.get(profile, (None, None))[direction] for r in (cw, bs))
        added = []
        for row, r in (("cw", c), ("bs", b)):
            ok = r and base[row] and r["delay_ms"] is not None and base[row]["delay_ms"] is not None
            added.append(f"{r['delay_ms'] - base[row]['delay_ms']:.0f}" if ok else "n/a")
        lines.append(f"{profile:<17} {cell(c, 'stoi'):>8} {cell(b, 'stoi'):>8} {cell(c, 'gaps', 100, 1):>8} "
                     f"{cell(b, 'gaps', 100, 1):>8} {cell(c, 'clicks', 100, 1):>9} {cell(b, 'clicks', 100, 1):>9} "
                     f"{cell(c, 'delay_ms', 1, 0):>9} {cell(b, 'delay_ms', 1, 0):>9} {added[0]:>9} {added[1]:>9}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--profiles", default=",".join(PROFILES), help="comma-separated, from relay.py")
    parser.add_argument("--warm-up", type=float, default=1.5, help="seconds of each profile before the speech")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    args.profiles = args.profiles.split(",")
    unknown = [p for p in args.profiles if p not in PROFILES]
    if unknown:
        sys.exit(f"unknown profiles {unknown}; known: {list(PROFILES)}")
    program = program_in(args.build)

    with bench_session("cw-speech-bench-", args.keep) as (work, stage, processes):
        relay = RelayProcess(processes, stage, work)
        for rate, codec, codec_ids in BANDS:
            clip_path = os.path.join(work, f"speech{rate}.wav")
            if not os.path.exists(clip_path):
                write_wav(clip_path, speech_clip(rate, work), SCOPE_RATE)
            bob = registered_bob(processes, stage, os.path.join(work, f"bob-{codec}"), codec=codec, rate=rate,
                                 outbound=relay.port)
            cw = measure_row("callwright", lambda p: Callwright(
                p, stage, program, os.path.join(work, f"alice-{codec}"), "alice", "alicepw", "a_mic", "a_ear",
                codecs=codec_ids), "alice", stage, bob, relay, clip_path, args)
            bs = measure_row("baresip", lambda p: Baresip(
                p, stage, os.path.join(work, f"carol-{codec}"), "carol", "carolpw", "a_mic", "a_ear",
                codec=codec, rate=rate), "carol", stage, bob, relay, clip_path, args)
            Processes.stop(bob.process)
            for direction, label in ((0, "bob -> A (A's receive path)"), (1, "A -> bob (A's sending side)")):
                print(table(f"{codec}, {rate // 1000} kHz speech, {label}; cw = callwright, bs = baresip; "
                            "delays in ms", cw, bs, args.profiles, direction))
                print()
        print(f"(127.0.0.1, bob = baresip in both rows; load average {os.getloadavg()[0]:.2f})")


if __name__ == "__main__":
    main()
