"""The agent as its host runs it, for the Python tests: a base folder in the Wine prefix with the agent
harness, syncwell.dll, the scripted routegate.dll (with placeholders for the engine and the parameter
update) and the settings files, the test management server as its peer, and readers for what they leave:
the peer's request log, the harness's results, the settings, the agent's log and the stub's calls."""

import json
import os
import shutil
import subprocess
import sys
import time

PREFIX = os.environ.get("WINEPREFIX", "")
TESTS = os.environ.get("KIVO_TESTS_DIR", "")
PROGRAM = os.environ.get("KIVO_PROGRAM_DIR", "")
PEERS = os.environ.get("KIVO_PEERS_DIR", "")
WINE = os.environ.get("WINE", "wine")
WAIT = 30.0

MERCHANT = "898440100000001"
TERMINAL = "12345678"


def ini(pairs, extra=""):
    """A settings file of one TERMINF section, GBK with CR LF."""
    text = "[TERMINF]\r\n" + "".join("%s=%s\r\n" % kv for kv in pairs) + extra
    return text.encode("gbk")


def wait_until(pred, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Agent:
    """One base folder C:\\kivotest\\sw-<name>\\, its peer and at most one harness run at a time."""

    def __init__(self, name, script=None, setbench=None, welocfg=None):
        self.name = name
        self.win = "C:\\kivotest\\sw-%s\\" % name
        self.dir = os.path.join(PREFIX, "drive_c", "kivotest", "sw-" + name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "log"))
        os.makedirs(os.path.join(self.dir, "files"))
        self.copy(os.path.join(TESTS, "agentharness", "agentharness.exe"), "agentharness.exe")
        self.copy(os.path.join(PROGRAM, "syncwell.dll"), "syncwell.dll")
        for target in ("routegate.dll", "dealcore.dll", "tunewise.dll"):
            self.copy(os.path.join(TESTS, "stubroutegate", "routegate.dll"), target)
        self.harness = None
        self.holders = []
        self.peer_log = os.path.join(self.dir, "peer.jsonl")
        self.script_path = os.path.join(self.dir, "peer.json")
        self.script_bump = 0
        self.set_script(script or {})
        self.peer = subprocess.Popen([sys.executable, os.path.join(PEERS, "management_server.py"), "--log",
                                      self.peer_log, "--script", self.script_path, "--files",
                                      os.path.join(self.dir, "files")], stdout=subprocess.PIPE, text=True)
        self.port = int(self.peer.stdout.readline())
        self.url = "http://127.0.0.1:%d/terminal/status" % self.port
        self.write_setbench(setbench or {})
        self.write_welocfg(welocfg or {})
        self.stub({"selfcheck": "0,00,交易成功", "settle": "0"})

    # ---- the folder ----
    def path(self, rel):
        return os.path.join(self.dir, *rel.split("\\"))

    def copy(self, source, rel):
        shutil.copyfile(source, self.path(rel))

    def write(self, rel, data):
        os.makedirs(os.path.dirname(self.path(rel)), exist_ok=True)
        with open(self.path(rel), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("gbk"))

    def read(self, rel):
        try:
            with open(self.path(rel), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def tree(self, rel=""):
        """Every file below the folder (relative, "\\" separated) with its bytes."""
        top = self.path(rel) if rel else self.dir
        out = {}
        for root, _, files in os.walk(top):
            for f in files:
                full = os.path.join(root, f)
                out[os.path.relpath(full, top).replace("/", "\\")] = open(full, "rb").read()
        return out

    # ---- settings ----
    def write_setbench(self, changes, drop=()):
        pairs = {"MCHT_ID": MERCHANT, "TERM_ID": TERMINAL, "VER": "1.9", "KIVO_STATE": "0", "KIVO_ISOPEN": "",
                 "LOG_LEVEL": "DEBUG", "LOG_FILE_NAME": "kivo", "DUMP_FILE_NAME": "kivodump"}
        pairs.update(changes)
        self.write("setbench.ini", ini([kv for kv in pairs.items() if kv[0] not in drop],
                                       "[WELO]\r\ngiSwipePass=\r\n"))

    def write_welocfg(self, changes, drop=()):
        pairs = {"URL": self.url, "FREQUENCY": "10", "DEFAULT_SELFCHECK_TIME": "99999999", "WILL_VERSION_NO": "1.9",
                 "IMMEDIATE_FLG": "0", "UPTRADEURL": "https://127.0.0.1/services/x", "LOG_LEVEL": "DEBUG",
                 "LOG_FILE_NAME": "welo", "DUMP_FILE_NAME": "welodump"}
        pairs.update(changes)
        self.write("welocfg.ini", ini([kv for kv in pairs.items() if kv[0] not in drop]))

    def setting(self, rel, key):
        """The value of key in TERMINF of a settings file, trimmed as the readers trim it; None if missing."""
        text = (self.read(rel) or b"").decode("gbk")
        for line in text.split("\r\n"):
            line = line.strip(" ")
            if line.startswith(key + "="):
                return line[len(key) + 1:].rstrip(" ")
        return None

    def stub(self, values):
        """The scripted routegate.dll's settings (selfcheck, settle, watch, hold_ms)."""
        self.write("stubroutegate.ini", "[stub]\r\n" + "".join("%s=%s\r\n" % kv for kv in values.items()))

    def stub_calls(self, call=None):
        text = (self.read("stubroutegate.log") or b"").decode("gbk")
        out = []
        for line in text.split("\r\n"):
            if not line:
                continue
            rec = dict(p.split("=", 1) for p in line.split(" ") if "=" in p)
            if call is None or rec.get("call") == call:
                out.append(rec)
        return out

    # ---- the peer ----
    def set_script(self, data):
        with open(self.script_path, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False)
        self.script_bump += 1
        stamp = time.time_ns() + self.script_bump * 1000000
        os.utime(self.script_path, ns=(stamp, stamp))

    def requests(self, method=None):
        if not os.path.exists(self.peer_log):
            return []
        with open(self.peer_log, encoding="utf-8") as f:
            recs = [json.loads(line) for line in f if line.strip()]
        return [r for r in recs if method is None or r["method"] == method]

    def reports(self):
        return self.requests("POST")

    def wait_reports(self, n, timeout=WAIT):
        return wait_until(lambda: len(self.reports()) >= n, timeout) and self.reports()

    def package(self, name, data):
        self.write("files\\" + name, data)

    # ---- the harness ----
    def start(self, calls=1, status=1):
        """The harness with syncwellRun called at most calls times, the status int starting at status."""
        assert self.harness is None
        for f in ("harness.stop", "harness.log"):
            if self.exists(f):
                os.remove(self.path(f))
        self.harness = subprocess.Popen([WINE, self.win + "agentharness.exe", "--calls", str(calls), "--status",
                                         str(status)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def results(self):
        """The harness's lines as dicts."""
        text = (self.read("harness.log") or b"").decode("latin-1")
        return [dict(p.split("=", 1) for p in line.split(" ") if "=" in p) for line in text.split("\r\n") if line]

    def calls(self):
        return [r for r in self.results() if "result" in r]

    def wait_end(self, timeout=WAIT):
        """Waits for the harness to end by itself; True when it did."""
        if self.harness is None:
            return True
        try:
            self.harness.wait(timeout)
        except subprocess.TimeoutExpired:
            return False
        self.harness = None
        return True

    def stop(self, timeout=WAIT):
        """Sets the status int to 0, as the host does on a stop, and waits for the harness to end."""
        self.write("harness.stop", b"")
        return self.wait_end(timeout)

    def kill(self):
        if self.harness is not None:
            self.harness.kill()
            self.harness.wait(WAIT)
            self.harness = None

    def log(self):
        return (self.read("log\\welo_%s.txt" % time.strftime("%Y%m%d")) or b"").decode("gbk", "replace")

    # ---- holders of libraries ----
    def hold(self, exe, *dlls):
        """holdlib.exe (or its cashdesk.exe build) in the folder, holding the folder's DLLs; waits until ready."""
        source = os.path.join(TESTS, "holdlib_cashdesk" if exe == "cashdesk.exe" else "holdlib",
                              "cashdesk.exe" if exe == "cashdesk.exe" else "holdlib.exe")
        self.copy(source, exe)
        stem = exe[:-4]
        for f in (stem + ".ready", stem + ".quit"):
            if self.exists(f):
                os.remove(self.path(f))
        proc = subprocess.Popen([WINE, self.win + exe] + [self.win + d for d in dlls], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.holders.append((stem, proc))
        assert wait_until(lambda: self.exists(stem + ".ready"), WAIT), exe + " is not ready"

    def release(self, exe):
        stem = exe[:-4]
        for s, proc in list(self.holders):
            if s == stem:
                self.write(stem + ".quit", b"")
                proc.wait(WAIT)
                self.holders.remove((s, proc))

    def close(self):
        if self.harness is not None:
            self.stop(10)
            self.kill()
        for stem, proc in self.holders:
            self.write(stem + ".quit", b"")
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        self.holders = []
        self.peer.terminate()
        self.peer.wait(WAIT)
        self.peer.stdout.close()


def canonical(frequency="0", **changes):
    """A well-formed reply body."""
    body = {"frequency": frequency, "isCheck": False, "isUpgrade": False, "url": "", "versionInfo": ""}
    body.update(changes)
    return {"json": body}


def members(report):
    """The report's members in their order, from the raw body."""
    return json.loads(report["body"].encode("latin-1").decode("utf-8"), object_pairs_hook=list)
