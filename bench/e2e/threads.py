#!/usr/bin/python3
"""Where a call's CPU goes: each thread's CPU and wake-ups per second in a call, both phones talking.

    bench/e2e/threads.py [--build build/default] [--seconds 20] [--phone callwright|baresip] [--plain]

Phone A (callwright, or baresip for comparison) answers a call from baresip (bob) on 127.0.0.1; a tone
is played into both mouths. For each of A's threads: CPU in ms per second (to the nanosecond, from
/proc/<pid>/task/*/schedstat), the kernel's share of it (clock ticks, from stat) and its voluntary and
involuntary context switches per second (status), then the whole process's CPU seconds per call
minute, as bench.py counts them. `--plain` runs callwright without its echo canceller and noise
suppression, as baresip runs, to show their share.
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import tone  # noqa: E402
from peers import (Processes, bench_session, cpu_seconds, program_in, registered_bob,  # noqa: E402
                   registered_phone_a)


def thread_counters(pid):
    """{tid: (name, CPU ns, user ticks, system ticks, voluntary switches, involuntary switches)}."""
    counters = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu_ns = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                head, tail = f.read().rsplit(")", 1)
            fields = tail.split()
            switches = {}
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if "ctxt_switches" in line:
                        key, value = line.split(":")
                        switches[key] = int(value)
        except FileNotFoundError:
            continue  # the thread ended in between
        counters[tid] = (head.split("(", 1)[1], cpu_ns, int(fields[11]), int(fields[12]),
                         switches.get("voluntary_ctxt_switches", 0), switches.get("nonvoluntary_ctxt_switches", 0))
    return counters


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--phone", choices=("callwright", "baresip"), default="callwright")
    parser.add_argument("--plain", action="store_true", help="no echo canceller or noise suppression")
    args = parser.parse_args()
    program = program_in(args.build)

    with bench_session("cw-e2e-threads-", False) as (work, stage, processes):
        bob = registered_bob(processes, stage, os.path.join(work, "bob"))
        plain = "EchoTail=0\nDenoise_in=0\nAGC_in=0\n" if args.plain else ""
        user, a = registered_phone_a(processes, stage, program, work, args.phone, plain)
        bob.command("dial", stage.uri(user))
        if not bob.wait_count("CALL_ESTABLISHED", 1):
            sys.exit("the call was not answered")
        talk = os.path.join(work, "talk.wav")
        tone(talk, args.seconds + 3, 440)
        players = [subprocess.Popen(["paplay", f"--device={mouth}", talk], env=stage.env)
                   for mouth in ("a_mouth", "b_mouth")]
        time.sleep(1.0)
        pid = a.process.pid
        before, cpu0 = thread_counters(pid), cpu_seconds(pid)
        time.sleep(args.seconds)
        after, cpu1 = thread_counters(pid), cpu_seconds(pid)
        for p in players:
            Processes.stop(p)
        bob.command("hangup")

    s = args.seconds
    print(f"{'thread':<18}{'CPU ms/s':>10}{'sys %':>7}{'vol/s':>8}{'invol/s':>8}")
    rows = []
    for tid, (name, cpu, user, system, vol, invol) in after.items():
        b = before.get(tid, (name, 0, 0, 0, 0, 0))
        ticks = user - b[2] + system - b[3]
        rows.append((name, (cpu - b[1]) / 1e6 / s, 100 * (system - b[3]) / ticks if ticks else 0.0,
                     (vol - b[4]) / s, (invol - b[5]) / s))
    rows.sort(key=lambda r: -r[1])
    for name, cpu, system, vol, invol in rows:
        print(f"{name:<18}{cpu:>10.2f}{system:>7.0f}{vol:>8.0f}{invol:>8.0f}")
    print(f"{'all':<18}{sum(r[1] for r in rows):>10.2f}{'':>7}{sum(r[3] for r in rows):>8.0f}"
          f"{sum(r[4] for r in rows):>8.0f}")
    print(f"CPU s per call minute: {(cpu1 - cpu0) * 60 / s:.2f} ({args.phone}{', plain' if args.plain else ''}; load average "
          f"{os.getloadavg()[0]:.2f})")


if __name__ == "__main__":
    main()
