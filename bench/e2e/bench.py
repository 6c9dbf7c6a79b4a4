#!/usr/bin/python3
"""Callwright <-> baresip measured side by side with baresip <-> baresip on 127.0.0.1.

Phone A is callwright (user alice) in one run and baresip (user carol) in the other; phone B is baresip
(user bob) in both, and bob places every call, which A answers automatically. Measured for each A:
one-way mouth-to-ear delay both ways (chirps played into a mouth sink, found again by cross-correlation
in the other phone's ear sink, both in one recording), CPU seconds per minute of call of A and of bob
(/proc/<pid>/stat), A's resident memory idle, in a call, after the first call and after N calls in a
row, and the time from A's start to its registration being usable at kamailio.

usage: bench/e2e/bench.py [--build build/default] [--calls 200] [--cpu-seconds 30] [--keep]
Needs python3-numpy, kamailio, baresip-core, pulseaudio, pulseaudio-utils and libasound2-plugins.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peers import (Baresip, Callwright, Processes, bench_session, cpu_seconds, program_in,  # noqa: E402
                   registered_bob, rss_mb, wait_for)
from quality import correlate, write_wav  # noqa: E402

RATE = 16000
SPACING = 1.0  # seconds between chirps: longer than any delay worth measuring
CHIRPS = 6


def chirp():
    """100 ms sweep over the telephone band, faded in and out."""
    t = np.arange(int(RATE * 0.1)) / RATE
    sweep = np.sin(2 * np.pi * (300 * t + (3400 - 300) / 0.1 * t * t / 2))
    return 0.5 * sweep * np.hanning(len(t))


def chirp_train(path):
    samples = np.zeros(int(RATE * (SPACING * CHIRPS + 0.5)))
    c = chirp()
    for i in range(CHIRPS):
        at = int(RATE * (0.2 + i * SPACING))
        samples[at:at + len(c)] = c
    write_wav(path, samples, RATE)


def tone(path, seconds, frequency):
    t = np.arange(int(RATE * seconds)) / RATE
    write_wav(path, 0.3 * np.sin(2 * np.pi * frequency * t), RATE)


def delays_ms(mouth, ear):
    """For each chirp found in the mouth channel, the lag of its best match in the ear channel."""
    template = chirp()
    at_mouth, at_ear = correlate(mouth, template), correlate(ear, template)
    found = []
    threshold = 0.5 * at_mouth.max()
    i = 0
    while i < len(at_mouth):
        if at_mouth[i] > threshold:
            start = i + int(np.argmax(at_mouth[i:i + RATE // 10]))
            window = at_ear[start:start + int(RATE * SPACING * 0.9)]
            # a match well below the chirp's own energy is noise, not the chirp
            if len(window) and window.max() > 0.05 * at_mouth[start]:
                found.append((int(np.argmax(window))) * 1000 / RATE)
            i = start + int(RATE * SPACING / 2)
        else:
            i += 1
    return found


def one_way_delays(stage, work):
    """The delays in ms of every chirp found, A->B and B->A."""
    train = os.path.join(work, "chirps.wav")
    chirp_train(train)
    raw = os.path.join(work, "scope.raw")
    recorder = subprocess.Popen(["parecord", "--device=scope.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
                                 "--channels=4", "--channel-map=front-left,front-right,rear-left,rear-right",
                                 "--latency-msec=20", raw], env=stage.env)
    time.sleep(0.5)
    for mouth in ("a_mouth", "b_mouth"):
        subprocess.run(["paplay", f"--device={mouth}", "--latency-msec=20", train], env=stage.env, check=True)
        time.sleep(1.0)
    recorder.terminate()
    recorder.wait()
    frames = np.fromfile(raw, dtype="<i2").astype(float) / 32768
    frames = frames[:len(frames) // 4 * 4].reshape(-1, 4)
    return delays_ms(frames[:, 0], frames[:, 3]), delays_ms(frames[:, 2], frames[:, 1])


def measure(name, start_a, user_a, stage, bob, args, work):
    """Every figure for one phone A against bob; missing figures stay None."""
    r = dict.fromkeys(["registered_ms", "rss_idle", "delay_ab", "delay_ba", "cpu_a", "cpu_bob", "rss_call",
                       "rss_first", "rss_last", "calls_done", "chirps"])
    processes = Processes()
    try:
        a = start_a(processes)
        pid = a.process.pid
        if not wait_for(lambda: stage.reachable(user_a), 30, 0.005):
            print(f"{name}: did not register", file=sys.stderr)
            return r
        r["registered_ms"] = (time.monotonic() - a.started) * 1000
        time.sleep(2)
        r["rss_idle"] = rss_mb(pid)

        established, closed = bob.count("CALL_ESTABLISHED"), bob.count("CALL_CLOSED")
        bob.command("dial", stage.uri(user_a))
        if not bob.wait_count("CALL_ESTABLISHED", established + 1):
            print(f"{name}: the first call was not answered", file=sys.stderr)
            return r
        time.sleep(1.0)
        a_to_b, b_to_a = one_way_delays(stage, work)
        r["chirps"] = (a_to_b, b_to_a)
        r["delay_ab"] = statistics.median(a_to_b) if a_to_b else None
        r["delay_ba"] = statistics.median(b_to_a) if b_to_a else None

        # Both phones talk during the CPU window.
        talk = os.path.join(work, "talk.wav")
        tone(talk, args.cpu_seconds + 2, 440)
        players = [subprocess.Popen(["paplay", f"--device={mouth}", talk], env=stage.env)
                   for mouth in ("a_mouth", "b_mouth")]
        time.sleep(0.5)
        a0, b0 = cpu_seconds(pid), cpu_seconds(bob.process.pid)
        time.sleep(args.cpu_seconds)
        a1, b1 = cpu_seconds(pid), cpu_seconds(bob.process.pid)
        r["cpu_a"] = (a1 - a0) * 60 / args.cpu_seconds
        r["cpu_bob"] = (b1 - b0) * 60 / args.cpu_seconds
        r["rss_call"] = rss_mb(pid)
        for p in players:
            Processes.stop(p)

        bob.command("hangup")
        bob.wait_count("CALL_CLOSED", closed + 1)
        time.sleep(1.0)
        r["rss_first"] = rss_mb(pid)
        done = 1
        for _ in range(args.calls - 1):
            established, closed = bob.count("CALL_ESTABLISHED"), bob.count("CALL_CLOSED")
            bob.command("dial", stage.uri(user_a))
            ok = bob.wait_count("CALL_ESTABLISHED", established + 1, 10)
            time.sleep(0.2)
            bob.command("hangup")
            if not bob.wait_count("CALL_CLOSED", closed + 1, 10) or not ok:
                print(f"{name}: call {done + 1} failed", file=sys.stderr)
                break
            done += 1
        time.sleep(1.0)
        r["rss_last"] = rss_mb(pid)
        r["calls_done"] = done
        return r
    finally:
        processes.stop_all()


def table(cw, bs, calls):
    def fmt(v, digits=1):
        return "n/a" if v is None else f"{v:.{digits}f}"

    def ratio(x, y):
        return "n/a" if x is None or y in (None, 0) else f"{x / y:.2f}"

    def growth(r):
        return None if r["rss_first"] is None or r["rss_last"] is None else r["rss_last"] - r["rss_first"]

    rows = [
        ("one-way delay A->bob (ms)", cw["delay_ab"], bs["delay_ab"]),
        ("one-way delay bob->A (ms)", cw["delay_ba"], bs["delay_ba"]),
        ("CPU s per call minute, A", cw["cpu_a"], bs["cpu_a"]),
        ("CPU s per call minute, bob", cw["cpu_bob"], bs["cpu_bob"]),
        ("RSS idle (MB)", cw["rss_idle"], bs["rss_idle"]),
        ("RSS in a call (MB)", cw["rss_call"], bs["rss_call"]),
        ("RSS after the first call (MB)", cw["rss_first"], bs["rss_first"]),
        (f"RSS after {calls} calls (MB)", cw["rss_last"], bs["rss_last"]),
        (f"RSS growth, first to {calls}th call (MB)", growth(cw), growth(bs)),
        ("start to registered (ms)", cw["registered_ms"], bs["registered_ms"]),
        ("calls completed", cw["calls_done"], bs["calls_done"]),
    ]
    lines = [f"{'measure':<40} {'A=callwright':>13} {'A=baresip':>10} {'ratio':>6}"]
    for label, x, y in rows:
        lines.append(f"{label:<40} {fmt(x):>13} {fmt(y):>10} {ratio(x, y):>6}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--calls", type=int, default=200)
    parser.add_argument("--cpu-seconds", type=float, default=30)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    program = program_in(args.build)

    with bench_session("cw-e2e-bench-", args.keep) as (work, stage, processes):
        bob = registered_bob(processes, stage, os.path.join(work, "bob"))
        cw = measure("callwright", lambda p: Callwright(p, stage, program, os.path.join(work, "alice"), "alice",
                                                        "alicepw", "a_mic", "a_ear"),
                     "alice", stage, bob, args, work)
        bs = measure("baresip", lambda p: Baresip(p, stage, os.path.join(work, "carol"), "carol", "carolpw",
                                                  "a_mic", "a_ear"),
                     "carol", stage, bob, args, work)
        print(table(cw, bs, args.calls))
        for name, r in (("A=callwright", cw), ("A=baresip", bs)):
            if r["chirps"]:
                print(f"{name} chirp delays (ms) A->bob {[round(d) for d in r['chirps'][0]]}, "
                      f"bob->A {[round(d) for d in r['chirps'][1]]} of {CHIRPS} each")
        print(f"(PCMA on 127.0.0.1, bob = baresip in both rows; load average {os.getloadavg()[0]:.2f})")


if __name__ == "__main__":
    main()
