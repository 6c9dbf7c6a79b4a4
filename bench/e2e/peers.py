# Loopback peers for the end-to-end measurements: kamailio and the sound server (the test suite's own
# start scripts), sinks that make each phone's mouth and ear visible in one recording, baresip driven
# through ctrl_tcp, and copies of the callwright program.
import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def free_port():
    """A port free for UDP and TCP on 127.0.0.1 now."""
    for _ in range(50):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
            u.bind(("127.0.0.1", 0))
            port = u.getsockname()[1]
            with socket.socket() as t:
                try:
                    t.bind(("127.0.0.1", port))
                    return port
                except OSError:
                    pass
    raise RuntimeError("no free port")


def wait_for(condition, limit=20.0, step=0.01):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return False


class Processes:
    """Every process started here; stopped in reverse order, TERM then KILL."""

    def __init__(self):
        self.running = []

    def start(self, argv, log, env=None, cwd=None):
        with open(log, "wb") as out:
            p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 env=env, cwd=cwd, start_new_session=True)
        self.running.append(p)
        return p

    @staticmethod
    def stop(p, limit=5.0):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(limit)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def stop_all(self):
        for p in reversed(self.running):
            self.stop(p)
        self.running.clear()


class Stage:
    """kamailio with users alice, bob and carol; a sound server with a four-channel null sink "scope"
    whose channels are the mouth and ear of phone A and of phone B (mono remap sinks). A phone's
    microphone ("a_mic", "b_mic") is its mouth sink's monitor as a source of its own (the program lists
    no monitors as microphones); what is played into a mouth sink and what a phone plays into its ear
    sink land in one recording of the scope, on one clock."""

    CHANNELS = ("a_mouth", "a_ear", "b_mouth", "b_ear")

    def __init__(self, work):
        self.work = work
        self.kamailio_dir = os.path.join(work, "kamailio")
        self.pulse_dir = os.path.join(work, "pulse")
        subprocess.run([os.path.join(SOURCE, "tests/interop/kamailio/start.sh"), self.kamailio_dir], check=True)
        with open(os.path.join(self.kamailio_dir, "kamailio.port")) as f:
            self.port = int(f.read())
        subprocess.run([os.path.join(SOURCE, "tests/audio/pulse-server.sh"), "start", self.pulse_dir], check=True)
        with open(os.path.join(self.pulse_dir, "env")) as f:
            self.env = dict(os.environ, **dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line))
        self.pactl("load-module", "module-null-sink", "sink_name=scope", "channels=4", "rate=16000",
                   "channel_map=front-left,front-right,rear-left,rear-right")
        for name, position in zip(self.CHANNELS, ("front-left", "front-right", "rear-left", "rear-right")):
            self.pactl("load-module", "module-remap-sink", f"sink_name={name}", "master=scope", "channels=1",
                       "channel_map=mono", f"master_channel_map={position}", "remix=no",
                       f"sink_properties=device.description={name}")
        for phone in ("a", "b"):
            self.pactl("load-module", "module-remap-source", f"source_name={phone}_mic",
                       f"master={phone}_mouth.monitor", "channels=1", "channel_map=mono",
                       f"source_properties=device.description={phone}_mic")

    def pactl(self, *args):
        subprocess.run(["pactl", *args], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def uri(self, user):
        return f"sip:{user}@127.0.0.1:{self.port}"

    def reachable(self, user):
        """An OPTIONS request through kamailio gets a final answer from the user's agent, not a 404."""
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            local = "127.0.0.1:%d" % s.getsockname()[1]
            branch = "z9hG4bK%x" % time.monotonic_ns()
            request = (f"OPTIONS {self.uri(user)} SIP/2.0\r\nVia: SIP/2.0/UDP {local};branch={branch};rport\r\n"
                       f"Max-Forwards: 70\r\nFrom: <sip:probe@{local}>;tag={branch}\r\nTo: <{self.uri(user)}>\r\n"
                       f"Call-ID: {branch}\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n")
            s.sendto(request.encode(), ("127.0.0.1", self.port))
            s.settimeout(2)
            try:
                while True:
                    code = int(s.recv(65535)[8:11])
                    if code >= 200:
                        return code not in (404, 408, 480)
            except (socket.timeout, ValueError):
                return False

    def stop(self):
        subprocess.run([os.path.join(SOURCE, "tests/audio/pulse-server.sh"), "stop", self.pulse_dir])
        subprocess.run([os.path.join(SOURCE, "tests/interop/kamailio/stop.sh"), self.kamailio_dir])


class Baresip:
    """baresip registered as `user`, answering automatically, speaking from its microphone and playing
    into its ear sink through ALSA's PulseAudio plugin at `rate`, with one codec; events read from
    ctrl_tcp. With `outbound` (a port on 127.0.0.1) its SIP goes through that proxy."""

    def __init__(self, processes, stage, folder, user, password, mic, ear, codec="PCMA", rate=8000,
                 outbound=None):
        os.makedirs(folder, exist_ok=True)
        self.control_port = free_port()
        rtp = free_port() & ~1
        with open(os.path.join(folder, "config"), "w") as f:
            f.write("poll_method epoll\nnet_interface 127.0.0.1\ndns_server 127.0.0.1:53\n"
                    f"sip_listen 127.0.0.1:{free_port()}\n"
                    "audio_player alsa,pulse\naudio_source alsa,pulse\naudio_alert alsa,null\n"
                    f"ausrc_srate {rate}\nauplay_srate {rate}\nausrc_channels 1\nauplay_channels 1\n"
                    f"audio_buffer 20-160\nrtp_ports {rtp}-{rtp + 40}\n"
                    "module_path /usr/lib/baresip/modules\nmodule g711.so\nmodule g722.so\nmodule alsa.so\n"
                    # Opus only where it is used: each module adds to baresip's memory figures.
                    + ("module opus.so\n" if codec == "opus" else "") +
                    "module_tmp uuid.so\nmodule_tmp account.so\nmodule_app menu.so\nmodule_app ctrl_tcp.so\n"
                    f"ctrl_tcp_listen 127.0.0.1:{self.control_port}\n")
        with open(os.path.join(folder, "accounts"), "w") as f:
            route = f';outbound="sip:127.0.0.1:{outbound};lr"' if outbound else ""
            f.write(f"<sip:{user}@127.0.0.1:{stage.port};transport=udp>;auth_pass={password};"
                    f"answermode=auto;regint=300;audio_codecs={codec}{route}\n")
        env = dict(stage.env, PULSE_SOURCE=mic, PULSE_SINK=ear)
        self.started = time.monotonic()
        self.process = processes.start(["baresip", "-4", "-f", folder], os.path.join(folder, "baresip.log"),
                                       env=env, cwd=folder)
        self.events = []
        self.replies = []
        self.lock = threading.Condition()
        self.socket = None
        if not wait_for(self._connect, 10):
            raise RuntimeError(f"baresip {user} has no control port; see {folder}/baresip.log")
        threading.Thread(target=self._read, daemon=True).start()

    def _connect(self):
        try:
            self.socket = socket.create_connection(("127.0.0.1", self.control_port), timeout=1)
            self.socket.settimeout(None)
            return True
        except OSError:
            return False

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = self.socket.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            buffer += chunk
            while b":" in buffer:
                length, rest = buffer.split(b":", 1)
                if len(rest) < int(length) + 1:
                    break
                message = json.loads(rest[:int(length)])
                buffer = rest[int(length) + 1:]
                with self.lock:
                    (self.replies if message.get("response") else self.events).append(message)
                    self.lock.notify_all()

    def command(self, command, params=""):
        text = json.dumps({"command": command, "params": params, "token": "b"}).encode()
        with self.lock:
            count = len(self.replies)
        self.socket.sendall(str(len(text)).encode() + b":" + text + b",")
        with self.lock:
            self.lock.wait_for(lambda: len(self.replies) > count, 5)

    def count(self, event_type):
        with self.lock:
            return sum(1 for e in self.events if e.get("type") == event_type)

    def wait_count(self, event_type, n, limit=20.0):
        with self.lock:
            return self.lock.wait_for(lambda: sum(1 for e in self.events if e.get("type") == event_type) >= n,
                                      limit)


class Callwright:
    """A copy of the program in a folder of its own (program and data folder), registered as `user`,
    answering at once, microphone and speaker on the given sinks, the real SIP driver beside it; on Qt's
    offscreen platform unless `platform` names another (xcb with DISPLAY set)."""

    def __init__(self, processes, stage, program, folder, user, password, mic, ear, codecs="8,0",
                 platform="offscreen", profile_extra=""):
        os.makedirs(os.path.join(folder, "run"), mode=0o700, exist_ok=True)
        shutil.copy2(program, folder)
        for name in os.listdir(os.path.dirname(program)):
            if name.endswith(".wav") or name == "libkorvex.so":
                shutil.copy2(os.path.join(os.path.dirname(program), name), folder)
        with open(os.path.join(folder, "settings.ini"), "w") as f:
            f.write("[Location]\nUserSpecific=0\n")
        # No debug lines, as baresip runs without its verbose log: the debug page would otherwise grow
        # by every call's messages up to its limit of lines.
        with open(os.path.join(folder, "callwright.ini"), "w") as f:
            f.write("[Main]\nAutoAnswer=1\nAutoAnswerTimeout=0\nCloseDontAskAgain=1\n"
                    "SaveAutoAnswerDontAskAgain=1\nDebugEnabled=0\nDebugToFile=0\n"
                    f"[Sound]\nWaveIn={mic}\nWaveOut={ear}\n")
        # The program stores the password scrambled once its pages save the profile; a test account
        # on loopback may start from the plain key.
        with open(os.path.join(folder, "korvex.ini"), "w") as f:
            f.write(f"[Profile]\nProfile=Bench\n[Bench]\nUserName={user}\nPassword={password}\n"
                    f"Gateway=127.0.0.1:{stage.port}\nRealm=127.0.0.1:{stage.port}\nRegister=1\n"
                    f"RegisterPeriod=300\nLocalPort={free_port()}\nCodecs={codecs}\n{profile_extra}")
        env = dict(stage.env, QT_QPA_PLATFORM=platform, LC_ALL="C.UTF-8",
                   XDG_RUNTIME_DIR=os.path.join(folder, "run"), XDG_CONFIG_HOME=os.path.join(folder, "config"))
        self.started = time.monotonic()
        self.process = processes.start([os.path.join(folder, os.path.basename(program))],
                                       os.path.join(folder, "output.log"), env=env, cwd=folder)


def program_in(build):
    """The program in a build folder's bin/, with the SIP driver beside it; exits when either is missing."""
    build = build if os.path.isabs(build) else os.path.join(SOURCE, build)
    program = os.path.join(build, "bin", "callwright")
    if not os.access(program, os.X_OK) or not os.path.exists(os.path.join(build, "bin", "libkorvex.so")):
        sys.exit(f"no program and driver in {build}/bin (build callwright and korvex first)")
    return program


def cpu_seconds(pid):
    """User plus system CPU time of a process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


@contextlib.contextmanager
def bench_session(prefix, keep):
    """A work folder with its own runtime folder, the stage (kamailio and the sound server) and the process
    list; everything is stopped afterwards and the folder removed unless `keep`."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.environ["XDG_RUNTIME_DIR"] = os.path.join(work, "xdg")
    os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
    stage = Stage(work)
    processes = Processes()
    try:
        yield work, stage, processes
    finally:
        processes.stop_all()
        stage.stop()
        if keep:
            print(f"work folder: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


def registered_phone_a(processes, stage, program, work, phone, profile_extra=""):
    """Phone A for a call with bob, once registered: callwright as alice (with `profile_extra` lines in
    its account) or baresip as carol, on the A sinks. Returns (user, phone); the run ends when it never
    registers."""
    if phone == "callwright":
        user = "alice"
        a = Callwright(processes, stage, program, os.path.join(work, user), user, "alicepw", "a_mic", "a_ear",
                       profile_extra=profile_extra)
    else:
        user = "carol"
        a = Baresip(processes, stage, os.path.join(work, user), user, "carolpw", "a_mic", "a_ear")
    if not wait_for(lambda: stage.reachable(user), 30, 0.005):
        sys.exit(f"{phone} did not register")
    return user, a


def registered_bob(processes, stage, folder, **options):
    """baresip as "bob", once the registrar has it; the run ends when it never registers."""
    bob = Baresip(processes, stage, folder, "bob", "bobpw", "b_mic", "b_ear", **options)
    if not wait_for(lambda: stage.reachable("bob"), 15):
        sys.exit("bob did not register")
    return bob
