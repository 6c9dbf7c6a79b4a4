#!/usr/bin/python3
"""A long live call: the mouth-to-ear delay both ways at its start and then every few minutes.

    bench/e2e/longcall.py [--build build/default] [--minutes 10] [--every 2.5] [--phone callwright|baresip]

Phone A (callwright, or baresip for comparison) answers a call from baresip (bob) on 127.0.0.1 and
both talk (a tone into both mouths) between the measurements; each measurement is bench.py's chirp
train both ways. The sound server's clock and the network's are one here, so a delay that grows
shows a buffer that creeps, not clock drift.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import one_way_delays, tone  # noqa: E402
from peers import (bench_session, program_in, registered_bob,  # noqa: E402
                   registered_phone_a)


def median_or_none(values):
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--every", type=float, default=2.5, help="minutes between measurements")
    parser.add_argument("--phone", choices=("callwright", "baresip"), default="callwright")
    args = parser.parse_args()
    program = program_in(args.build)

    with bench_session("cw-e2e-longcall-", False) as (work, stage, processes):
        bob = registered_bob(processes, stage, os.path.join(work, "bob"))
        user, _ = registered_phone_a(processes, stage, program, work, args.phone)
        bob.command("dial", stage.uri(user))
        if not bob.wait_count("CALL_ESTABLISHED", 1):
            sys.exit("the call was not answered")
        time.sleep(1.0)
        talk = os.path.join(work, "talk.wav")
        start = time.monotonic()
        print(f"{'minute':>7}{'A->bob ms':>11}{'bob->A ms':>11}  chirps found", flush=True)
        while True:
            a_to_b, b_to_a = one_way_delays(stage, work)
            minute = (time.monotonic() - start) / 60
            ab, ba = median_or_none(a_to_b), median_or_none(b_to_a)
            print(f"{minute:7.1f}{ab if ab is not None else float('nan'):11.0f}"
                  f"{ba if ba is not None else float('nan'):11.0f}  {len(a_to_b)}/{len(b_to_a)}", flush=True)
            if minute >= args.minutes or bob.count("CALL_CLOSED"):
                break
            pause = min(args.every * 60, max(0.0, (args.minutes - minute) * 60))
            tone(talk, pause, 440)
            players = [subprocess.Popen(["paplay", f"--device={mouth}", talk], env=stage.env)
                       for mouth in ("a_mouth", "b_mouth")]
            for p in players:
                p.wait()
        if bob.count("CALL_CLOSED"):
            print("the call ended before its time")
        bob.command("hangup")
    print(f"({args.phone} as A, PCMA on 127.0.0.1; load average {os.getloadavg()[0]:.2f})")


if __name__ == "__main__":
    main()
