#!/usr/bin/python3
"""Where the registered, idle program's resident memory lies: its smaps summed by file, largest first.

    bench/e2e/memory.py [--build build/default] [--top 30] [--hold 0] [--platform offscreen] [--phone callwright]

The program runs as in bench.py (offscreen platform, a registrar and sound server of its own); the
figures are taken two seconds after it registered. --hold keeps it running that many seconds more, with
its pid printed, for strace or heaptrack to attach to. `--platform xcb` shows the program on the X
server that DISPLAY names (Xvfb), as a desktop runs it; `--phone baresip` shows baresip's, as bench.py
runs it, for comparison.
"""
import argparse
import collections
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from peers import Baresip, Callwright, bench_session, program_in, rss_mb, wait_for  # noqa: E402


def resident_by_file(pid):
    """{mapping name: [Rss kB, Private_Dirty kB]} from /proc/<pid>/smaps; anonymous maps under their tag."""
    sums = collections.defaultdict(lambda: [0, 0])
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else "[anonymous]"
            elif fields[0] == "Rss:":
                sums[name][0] += int(fields[1])
            elif fields[0] == "Private_Dirty:":
                sums[name][1] += int(fields[1])
    return sums


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--top", type=int, default=30)
    parser.add_argument("--hold", type=float, default=0)
    parser.add_argument("--platform", default="offscreen", help="Qt platform plugin: offscreen or xcb")
    parser.add_argument("--phone", choices=("callwright", "baresip"), default="callwright")
    args = parser.parse_args()
    program = program_in(args.build)
    with bench_session("cw-e2e-memory-", False) as (work, stage, processes):
        if args.phone == "callwright":
            user = "alice"
            a = Callwright(processes, stage, program, os.path.join(work, user), user, "alicepw", "a_mic",
                           "a_ear", platform=args.platform)
        else:
            user = "carol"
            a = Baresip(processes, stage, os.path.join(work, user), user, "carolpw", "a_mic", "a_ear")
        if not wait_for(lambda: stage.reachable(user), 30, 0.005):
            sys.exit(f"{args.phone} did not register")
        time.sleep(2)
        pid = a.process.pid
        sums = resident_by_file(pid)
        print(f"VmRSS {rss_mb(pid):.1f} MB, private dirty {sum(v[1] for v in sums.values()) / 1024:.1f} MB")
        print(f"{'Rss kB':>8} {'dirty kB':>8}  mapping")
        for name, (rss, dirty) in sorted(sums.items(), key=lambda kv: -kv[1][0])[:args.top]:
            print(f"{rss:8d} {dirty:8d}  {name}")
        if args.hold:
            print(f"pid {pid}, held {args.hold:.0f} s", flush=True)
            time.sleep(args.hold)


if __name__ == "__main__":
    main()
