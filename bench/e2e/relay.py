#!/usr/bin/python3
"""Loopback impairment relay for the speech benchmark.

A stateless SIP hop that one phone uses as its outbound proxy towards the registrar. It rewrites the
SDP of that phone's calls so that their RTP and RTCP flow through the relay, and delays or drops the
RTP packets of both directions by a named profile (RTCP passes untouched). Commands on standard input,
one a line: "profile NAME" (answered "profile NAME" on standard output) and "quit". The relay ends on
"quit", at the end of its input, or after --limit seconds, whichever comes first. Loopback only: it
talks to 127.0.0.0/8 and leaves any other media address alone.

usage: relay.py --registrar 127.0.0.1:PORT [--limit 900]   (prints "sip PORT" once it listens)
"""
import argparse
import hashlib
import heapq
import random
import re
import selectors
import socket
import sys
import time


class Profile:
    """The fate of each RTP packet of one direction: its extra delay in seconds, or None (lost).
    Seeded by profile and direction, so every run and both rows of a benchmark meet one pattern."""

    def __init__(self, name, direction, started):
        self.rng = random.Random(f"{name}/{direction}")
        self.started = started
        self.last = 0.0      # latest delivery time so far, for the profiles that keep the order
        self.bad = False     # in a loss burst
        self.plan = PROFILES[name]

    def fate(self, now):
        return self.plan(self, now)

    def jitter(self, now, spread, keep_order):
        """Delay spread evenly over [0, spread]; packets keep their order unless reordering is allowed."""
        deliver = now + self.rng.uniform(0, spread)
        if keep_order:
            deliver = max(deliver, self.last)
        self.last = max(self.last, deliver)
        return deliver - now

    def burst(self, loss, mean_length):
        """Two-state loss: a burst of mean_length packets on average, loss as the long-run share."""
        leave = 1 / mean_length
        enter = loss * leave / (1 - loss)
        self.bad = self.rng.random() >= leave if self.bad else self.rng.random() < enter
        return None if self.bad else 0.0

    def stall(self, now, period, length):
        """The path stops for `length` every `period` and then delivers what it held at once."""
        phase = (now - self.started) % period
        return length - phase if phase < length else 0.0


PROFILES = {
    "none": lambda p, now: 0.0,
    "jitter20": lambda p, now: p.jitter(now, 0.040, keep_order=True),
    "jitter60-reorder": lambda p, now: p.jitter(now, 0.120, keep_order=False),
    "loss3": lambda p, now: None if p.rng.random() < 0.03 else 0.0,
    "burst10": lambda p, now: p.burst(0.10, 3),
    "gap200": lambda p, now: p.stall(now, 3.0, 0.200),
}


def udp_pair():
    """Sockets on an even port and the odd one above it (RTP and RTCP)."""
    for _ in range(100):
        rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        rtp.bind(("127.0.0.1", 0))
        port = rtp.getsockname()[1]
        if port % 2 == 0 and port < 65535:
            rtcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                rtcp.bind(("127.0.0.1", port + 1))
                return rtp, rtcp
            except OSError:
                rtcp.close()
        rtp.close()
    raise RuntimeError("no free RTP port pair")


class Leg:
    """One call's media through the relay: a port pair facing the phone behind the relay ("near")
    and one facing the other phone ("far"), and where each phone receives."""

    def __init__(self):
        self.near, self.far = udp_pair(), udp_pair()
        self.address = {"near": None, "far": None}  # (host, rtp port) of each phone

    def sockets(self):
        return (*self.near, *self.far)

    def close(self):
        for s in self.sockets():
            s.close()


def header_name(line):
    return line.split(":", 1)[0].strip().lower()


COMPACT = {"v": "via", "i": "call-id", "l": "content-length", "c": "content-type"}


class Relay:
    MAX_LEGS = 8

    def __init__(self, registrar, limit):
        self.registrar = registrar
        self.deadline = time.monotonic() + limit
        self.selector = selectors.DefaultSelector()
        self.sip = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sip.bind(("127.0.0.1", 0))
        self.port = self.sip.getsockname()[1]
        self.selector.register(self.sip, selectors.EVENT_READ, self.on_sip)
        self.legs = {}     # Call-ID -> Leg
        self.pending = []  # (time, order, socket, data, address) waiting for delivery
        self.order = 0
        self.set_profile("none")

    def set_profile(self, name):
        now = time.monotonic()
        self.profiles = {side: Profile(name, side, now) for side in ("near", "far")}

    # ---- SIP ----

    def on_sip(self, sock):
        data, source = sock.recvfrom(65535)
        head, _, body = data.decode("utf-8", "replace").partition("\r\n\r\n")
        lines = head.split("\r\n")
        if lines[0].startswith("SIP/2.0"):
            if source == self.registrar:
                self.forward_response(lines, body)
        elif source != self.registrar:
            self.forward_request(lines, body, source)

    def forward_request(self, lines, body, source):
        via = next(i for i, line in enumerate(lines) if COMPACT.get(header_name(line), header_name(line)) == "via")
        top = re.sub(r";rport(?=;|$)", f";rport={source[1]}", lines[via]) + f";received={source[0]}"
        branch = re.search(r"branch=([^;,\s]+)", top)
        ours = hashlib.sha1((branch.group(1) if branch else top).encode()).hexdigest()[:16]
        lines[via:via + 1] = [f"Via: SIP/2.0/UDP 127.0.0.1:{self.port};branch=z9hG4bK{ours}", top]
        lines = self.drop_own_route(lines)
        method = lines[0].split(" ", 1)[0]
        body = self.rewrite_sdp(lines, body, "near")
        if method == "BYE":
            leg = self.legs.pop(self.call_id(lines), None)
            if leg:
                self.forget(leg)
        self.send_sip(lines, body, self.registrar)

    def forward_response(self, lines, body):
        vias = [i for i, line in enumerate(lines) if COMPACT.get(header_name(line), header_name(line)) == "via"]
        if len(vias) < 2 or f"127.0.0.1:{self.port};" not in lines[vias[0]]:
            return
        del lines[vias[0]]
        back = lines[vias[1] - 1]
        host = re.search(r"SIP/2.0/UDP\s+([^:;\s]+)(?::(\d+))?", back)
        received = re.search(r";received=([^;,\s]+)", back)
        rport = re.search(r";rport=(\d+)", back)
        address = (received.group(1) if received else host.group(1),
                   int(rport.group(1)) if rport else int(host.group(2) or 5060))
        if address[0].startswith("127."):
            self.send_sip(lines, self.rewrite_sdp(lines, body, "far"), address)

    def drop_own_route(self, lines):
        out = []
        for line in lines:
            if header_name(line) == "route" and f"127.0.0.1:{self.port}" in line.split(",", 1)[0]:
                rest = line.split(":", 1)[1].split(",", 1)[1:]
                if rest:
                    out.append("Route:" + rest[0])
                continue
            out.append(line)
        return out

    @staticmethod
    def call_id(lines):
        return next((line.split(":", 1)[1].strip() for line in lines
                     if COMPACT.get(header_name(line), header_name(line)) == "call-id"), "")

    def send_sip(self, lines, body, address):
        lines = [f"Content-Length: {len(body.encode())}"
                 if COMPACT.get(header_name(line), header_name(line)) == "content-length" else line
                 for line in lines]
        self.sip.sendto(("\r\n".join(lines) + "\r\n\r\n" + body).encode(), address)

    def rewrite_sdp(self, lines, body, side):
        """The SDP of `side`'s phone with the relay's ports in place of that phone's own."""
        connection = re.search(r"^c=IN IP4 (\S+)", body, re.M)
        media = re.search(r"^m=audio (\d+) ", body, re.M)
        if not connection or not media or not connection.group(1).startswith("127."):
            return body
        call = self.call_id(lines)
        if call not in self.legs:
            if len(self.legs) >= self.MAX_LEGS:
                self.forget(self.legs.pop(next(iter(self.legs))))
            self.legs[call] = leg = Leg()
            for s in leg.sockets():
                self.selector.register(s, selectors.EVENT_READ, self.on_media)
        leg = self.legs[call]
        leg.address[side] = (connection.group(1), int(media.group(1)))
        # The other phone reaches this one through the port pair that faces it.
        facing = leg.far if side == "near" else leg.near
        port = facing[0].getsockname()[1]
        body = body[:media.start(1)] + str(port) + body[media.end(1):]
        body = re.sub(r"^a=rtcp:\d+", f"a=rtcp:{port + 1}", body, flags=re.M)
        return re.sub(r"^c=IN IP4 \S+", "c=IN IP4 127.0.0.1", body, flags=re.M)

    def forget(self, leg):
        for s in leg.sockets():
            self.selector.unregister(s)
        self.pending = [p for p in self.pending if p[2] not in leg.sockets()]
        heapq.heapify(self.pending)
        leg.close()

    # ---- media ----

    def on_media(self, sock):
        data, _ = sock.recvfrom(65535)
        for leg in self.legs.values():
            if sock in leg.sockets():
                break
        else:
            return
        came_from = "near" if sock in leg.near else "far"
        to = "far" if came_from == "near" else "near"
        rtcp = sock in (leg.near[1], leg.far[1])
        if leg.address[to] is None:
            return
        host, port = leg.address[to]
        out = (leg.far if to == "far" else leg.near)[1 if rtcp else 0]
        delay = 0.0 if rtcp else self.profiles[to].fate(time.monotonic())
        if delay is not None:
            self.order += 1
            heapq.heappush(self.pending, (time.monotonic() + delay, self.order, out, data,
                                          (host, port + 1 if rtcp else port)))

    def deliver_due(self):
        now = time.monotonic()
        while self.pending and self.pending[0][0] <= now:
            _, _, sock, data, address = heapq.heappop(self.pending)
            sock.sendto(data, address)

    # ---- loop ----

    def on_command(self, stream):
        line = stream.readline()
        words = line.split()
        if not line or words == ["quit"]:
            return False
        if len(words) == 2 and words[0] == "profile" and words[1] in PROFILES:
            self.set_profile(words[1])
            print("profile", words[1], flush=True)
        else:
            print("unknown command:", line.strip(), file=sys.stderr, flush=True)
        return True

    def run(self, commands):
        self.selector.register(commands, selectors.EVENT_READ, self.on_command)
        print("sip", self.port, flush=True)
        while time.monotonic() < self.deadline:
            wait = self.pending[0][0] - time.monotonic() if self.pending else 0.05
            for key, _ in self.selector.select(max(0.0, min(wait, 0.05))):
                if key.fileobj is commands:
                    if not self.on_command(commands):
                        return
                else:
                    key.data(key.fileobj)
            self.deliver_due()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--registrar", required=True, help="127.0.0.1:PORT")
    parser.add_argument("--limit", type=float, default=900, help="seconds before the relay ends by itself")
    args = parser.parse_args()
    host, port = args.registrar.rsplit(":", 1)
    if not host.startswith("127."):
        sys.exit("the relay talks to loopback addresses only")
    Relay((host, int(port)), args.limit).run(sys.stdin)


if __name__ == "__main__":
    main()
