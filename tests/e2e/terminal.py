"""A whole terminal for the end-to-end runs: a scratch program folder in a Wine prefix of its own, with its
own X display, wineserver and ports, so that terminals run side by side. The installation secrets are set
by kivosecret.exe, key.ini and oper.ini hold test keys and operators, the service Hostkeep runs the real
agent against the management peer, and the acquirer host (a seeded fault-injecting one when asked) answers
the engine, whose reversal time-out is 5 s. cashdesk.exe runs signed in as the test operator, and each trade
starts in its main window as a cashier starts it: the function code, then the front end's dialogs (purchase
items, supervisor) and the engine's and the PIN pad's (refund data, amount, card, PIN, voucher), answered on the
terminal's display. Its result is what the cashier sees in the status line, with the answer the dispatcher
logs. start_all() starts terminals side by side."""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import threading
import time

import acquirer_host as ah
import engine_fixture as ef
import installkit as ik
from uidriver import UiDriver, UiDriverError, wait_until

WINE = os.environ.get("WINE", "wine")
PROGRAM = os.environ.get("KIVO_PROGRAM_DIR", "")
TESTS = os.environ.get("KIVO_TESTS_DIR", "")
PEERS = os.environ.get("KIVO_PEERS_DIR", "")
DATA = os.environ.get("KIVO_TEST_DATA", "/tmp/kivo-testdata")
SOURCE = os.environ.get("KIVO_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SUPPORT = os.path.join(SOURCE, "tests", "support")
DIST = os.path.join(SOURCE, "dist")
SERVICE = "Hostkeep"

# The installation secrets and the operators of every test terminal; the secrets scan looks for them.
SECRETS = {"OperKey": "3A5C7E9102B4D6F8", "KeyStoreKey": ef.STORE_KEY, "InitialOperPassword": "802461"}
OPERATOR, OPERATOR_PASSWORD = "001", "375920"
SUPERVISOR, SUPERVISOR_PASSWORD = "9001", "640318"
CARDS = ("6222021234567890123", "6217001234501234567", "6259651200987654")
PIN = "730518"  # six digits found nowhere else, for the secrets scan

# Trade codes at the dispatcher's door.
CONSUME, VOID, REFUND, BALANCE, SIGN_IN, SETTLE = "00", "01", "02", "03", "05", "06"

# The main window: its class, the boxes a cashier uses, the function codes of the shipped setbench.ini
# and the status line's start of each trade's answer.
MAIN_CLASS = "CRudIriDlg"
OPERATOR_BOX, PASSWORD_BOX, STATUS_LINE, FUNCTION_BOX = 1000, 1001, 1021, 1022
FUNCTION_CODES = {CONSUME: "1", BALANCE: "2", SIGN_IN: "3", SETTLE: "6", VOID: "10", REFUND: "11"}
RESULT_PREFIX = {CONSUME: "消费返回:", BALANCE: "查余返回:", SIGN_IN: "签到返回:", SETTLE: "结算返回:",
                 VOID: "撤销返回:", REFUND: "退货返回:"}
# The purchase-items dialog, its goods grid's cell editors and the supervisor check.
CONSUME_TRADENO, CONSUME_TOTAL, CONSUME_GOODS, CONSUME_CONFIRM = 1019, 1028, 1043, 1044
GRID_EDIT, GRID_COMBO = 5000, 5001
SUPERVISOR_NUMBER, SUPERVISOR_PASSWORD_BOX = 1041, 1001
CONSUME_BUTTON = 1002
SIGN_IN_TRIES = 10  # a spoiled sign-in is tried again
LOG_STEM = "kivo"  # LOG_FILE_NAME of the terminals

# The request's fields (offset, width) as the front end writes them.
REQ = {"CashRegNo": (2, 6), "CasherNo": (8, 6), "CashTraceNo": (34, 6), "tratype": (42, 2), "TransAmount": (44, 12),
       "BusinessDay": (68, 8), "Account_sum": (390, 999), "Account_list": (1389, 4000)}
REQ_SIZE = 5389
RSP = {"ResponseCode": (0, 2), "ResponseMsg": (2, 40), "TransAmount": (42, 12), "TerminalID": (81, 8),
       "CardNo": (89, 34), "CardTraceNo": (137, 6), "ReferenceNo": (357, 12), "BathNo": (369, 6)}
RSP_SIZE = 5655


def password_block(number, password):
    """The oper.ini block of a number and a password under the test operator-password key."""
    return ik.oper_block(number, password, SECRETS["OperKey"])


def ini_text(sections):
    """Settings text (GBK, CR LF) of [(section, [(key, value), ...]), ...]."""
    out = []
    for name, pairs in sections:
        out.append("[%s]" % name)
        out.extend("%s=%s" % kv for kv in pairs)
    return ("\r\n".join(out) + "\r\n").encode("gbk")


def read_ini(raw):
    """{section: {key: value}} of settings bytes, values trimmed as the readers trim them."""
    out, current = {}, None
    for line in raw.decode("gbk", "replace").split("\r\n"):
        line = line.strip(" \t")
        if line.startswith("["):
            current = out.setdefault(line.strip("[]"), {})
        elif current is not None and "=" in line:
            k, v = line.split("=", 1)
            current.setdefault(k.strip(" \t"), v.strip(" \t"))
    return out


def field_text(raw, off, width):
    return raw[off:off + width].split(b"\0", 1)[0].decode("gbk", "replace")


def start_display(candidates):
    """An Xvfb of our own on the first free display of candidates: (name, process). Terminals start side
    by side: a display counts as ours only when its lock file names our server."""
    for n in candidates:
        lock = "/tmp/.X%d-lock" % n
        if os.path.exists(lock) or os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def owner():
            try:
                with open(lock) as f:
                    return int(f.read().strip() or 0)
            except (OSError, ValueError):
                return 0

        if wait_until(lambda: proc.poll() is not None or (owner() not in (0,)
                                                           and os.path.exists("/tmp/.X11-unix/X%d" % n)), 10) \
                and proc.poll() is None and owner() == proc.pid:
            return ":%d" % n, proc
        proc.kill()
        proc.wait()
    raise RuntimeError("no free X display among %s" % (list(candidates),))


class Leftover:
    """What a closed terminal left in its scratch folder: the program folder, the host's log of every
    message and the texts of the boxes answered."""

    def __init__(self, root):
        self.root = root
        self.name = os.path.basename(root)[len("term-"):]
        kept = os.path.join(root, "kivo")
        self.dir = kept if os.path.isdir(kept) else os.path.join(root, "prefix", "drive_c", "kivo")

    @staticmethod
    def all():
        if not os.path.isdir(DATA):
            return []
        return [Leftover(os.path.join(DATA, d)) for d in sorted(os.listdir(DATA)) if d.startswith("term-")]

    def requests(self):
        path = os.path.join(self.root, "host.jsonl")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [r for r in (json.loads(line) for line in f if line.strip()) if r.get("dir") == "request"]

    def boxes(self):
        path = os.path.join(self.root, "boxes.txt")
        return open(path, "rb").read() if os.path.exists(path) else b""

    def files(self, rel=""):
        return Terminal.files(self, rel)

    def path(self, rel):
        return Terminal.path(self, rel)


class FaultHost(ah.AcquirerHost):
    """The acquirer host that spoils a seeded share of the messages, each kind equally often: no answer, a cut
    reply, a bad MAC, garbage, a close after the request, a reply later than the engine waits. Every complete
    request counts as received and booked: a fault spoils only what goes back."""

    KINDS = ("no_answer", "cut", "bad_mac", "garbage", "close", "late")

    def __init__(self, seed, share=0.2, **kw):
        kw.setdefault("hold_limit", 90)
        super().__init__(**kw)
        self.seed, self.share = seed, share
        self._rng = random.Random(seed)
        self._turn = []
        self.faults = {k: 0 for k in self.KINDS}
        self.faulting = True

    def _next_kind(self):
        # Each kind once per round, the order of each round seeded: the kinds stay even on short runs.
        if not self._turn:
            self._turn = list(self.KINDS)
            self._rng.shuffle(self._turn)
        return self._turn.pop()

    def _take_action(self, req):
        action = super()._take_action(req)
        with self._lock:
            if not self.faulting or self._rng.random() >= self.share:
                return action
            kind = self._next_kind()
            self.faults[kind] += 1
        if kind == "late":
            financial = req.get("mti") in ("0200", "0220")
            return dict(action, delay=71.0 if financial else 46.0)
        return ah.normalise_action(kind)


class Trade:
    """What one trade left: the front end's result, the answer's fields (the response code as the status line
    shows it), the dialogs answered, the host's requests; killed when cashdesk.exe was ended in it."""

    def __init__(self, code, result, response, dialogs, requests, started, ended, killed=False):
        self.code, self.result, self.dialogs, self.requests = code, result, dialogs, requests
        self.response = response
        self.started, self.ended, self.killed = started, ended, killed

    @property
    def approved(self):
        return self.result == 0 and self.response.get("ResponseCode") == "00"

    def __repr__(self):
        return "Trade(%s result=%s code=%s dialogs=%s host=%s%s)" % (
            self.code, self.result, self.response.get("ResponseCode"), self.dialogs,
            [r["kind"] for r in self.requests], " killed" if self.killed else "")


class Terminal:
    """One terminal. start() builds and starts it; close() ends everything it started and keeps the folder."""

    def __init__(self, name, display=None, host=None, selfcheck_minutes="99999999", settings=None,
                 frequency="1", desk=True):
        self.name = name
        self.root = os.path.join(DATA, "term-" + name)
        self.prefix = os.path.join(self.root, "prefix")
        self.win = "C:\\kivo\\"
        self.dir = os.path.join(self.prefix, "drive_c", "kivo")
        self.display, self.xvfb = display, None
        self.host = host or ah.AcquirerHost(keys=self.keys(), hold_limit=90)
        self.host._log_path = os.path.join(self.root, "host.jsonl")
        self.selfcheck_minutes = selfcheck_minutes
        self.frequency = frequency  # the management peer's poll interval, in minutes
        self.extra_settings = settings or {}
        self.peer = self.ui = None
        self.with_desk, self.desk, self.main = desk, None, None
        self.trades, self.sign_ins = [], []
        self.box_texts = []
        self.calls = 0
        self.env = None

    @staticmethod
    def keys():
        return {"master_key": ef.MASTER, "pin_key": ef.PIN_KEY, "mac_key": ef.MAC_KEY, "track_key": ef.TRACK_KEY}

    # ---- building ----
    def start(self):
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)
        if self.display is None:
            self.display, self.xvfb = start_display(range(300, 400))
        self.env = dict(os.environ, WINEPREFIX=self.prefix, DISPLAY=self.display, WINEDEBUG="-all",
                        LC_ALL="zh_CN.UTF-8", WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d",
                        KIVO_TEST_DATA=os.path.join(self.root, "data"),
                        KIVO_TASKLIST_EXE=os.path.join(TESTS, "tasklist", "tasklist.exe"))
        setup = subprocess.run(["bash", os.path.join(SUPPORT, "wineprefix.sh"), "setup"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
        assert setup.returncode == 0, setup.stdout.decode("utf-8", "replace")
        self.folder()
        self.secrets()
        self.host.start()
        self.start_peer()
        self.write_settings()
        self.start_service()
        self.ui = UiDriver(os.path.join(TESTS, "uidriver.exe"), wine=WINE, env=self.env)
        if self.with_desk:
            # The first sign-in is not spoiled: the run's faults start with its trades.
            faulting = getattr(self.host, "faulting", None)
            if faulting is not None:
                self.host.faulting = False
            try:
                self.start_desk()
            finally:
                if faulting is not None:
                    self.host.faulting = faulting
        return self

    def folder(self):
        shutil.copytree(PROGRAM, self.dir)
        for sub in ("log", "settle", "calls"):
            os.makedirs(self.path(sub), exist_ok=True)
        shutil.copy(os.path.join(TESTS, "rgdriver.exe"), self.path("rgdriver.exe"))
        self.write("key.ini", ik.key_ini(ef.TERM, SECRETS["KeyStoreKey"], ef.MASTER, ef.TRACK_KEY).encode("ascii"))
        self.write("oper.ini", ini_text([
            ("APP", [("giRunMode", "1")]),
            ("OPER", [(OPERATOR, password_block(OPERATOR, OPERATOR_PASSWORD))]),
            ("MANAGEOPER", [(SUPERVISOR, password_block(SUPERVISOR, SUPERVISOR_PASSWORD))])]))

    def secrets(self):
        for name, value in SECRETS.items():
            r = self.wine(self.program("kivosecret.exe"), "set", name, "-", stdin=value.encode("ascii"))
            assert r.returncode == 0, "kivosecret set %s: exit %d" % (name, r.returncode)

    def start_peer(self):
        self.peer_log = os.path.join(self.root, "peer.jsonl")
        script = os.path.join(self.root, "peer.json")
        with open(script, "w", encoding="utf-8") as f:
            json.dump({"default": {"json": {"frequency": self.frequency, "isCheck": False, "isUpgrade": False, "url": "",
                                            "versionInfo": ""}}}, f)
        os.makedirs(os.path.join(self.root, "files"), exist_ok=True)
        self.peer = subprocess.Popen([sys.executable, os.path.join(PEERS, "management_server.py"), "--log",
                                      self.peer_log, "--script", script, "--files",
                                      os.path.join(self.root, "files")], stdout=subprocess.PIPE, text=True)
        self.peer_port = int(self.peer.stdout.readline())

    def write_settings(self):
        """dist's setbench.ini with the terminal's host, keys and dialogs, and welocfg.ini with the peer."""
        values = dict(ef.DEFAULT_SETTINGS, HOST_PORT=str(self.host.port), TIME_OUT="5", NEED_CARD_DLG="1",
                      NEEDUNDODLG="1", NEED_PASSWD_DLG="1", NEEDAMOUNTDLG="1", NEEDREFUNDDLG="1",
                      gbIssignon="2", gsaOper="", giCloseMode="0", LOG_FILE_NAME=LOG_STEM,
                      DUMP_FILE_NAME="kivodump", KIVO_STATE="0",
                      KIVO_ISOPEN="1", BALANCEVIEW="0", KIVO_MODEL="0", PROGRAM_VER="0", VER="1.9")
        values.update(self.extra_settings)
        shipped = read_ini_lines(os.path.join(DIST, "setbench.ini"))
        welo = {"giSwipePass": PIN, "giSwipeTrack2": CARDS[0] + "=4912101"}
        self.write("setbench.ini", merge_ini(shipped, {"TERMINF": values, "WELO": welo}))
        welocfg = {"URL": "http://127.0.0.1:%d/terminal/status" % self.peer_port, "FREQUENCY": "1",
                   "DEFAULT_SELFCHECK_TIME": self.selfcheck_minutes, "WILL_VERSION_NO": "1.9", "IMMEDIATE_FLG": "0",
                   "LOG_LEVEL": "DEBUG", "LOG_FILE_NAME": "welo", "DUMP_FILE_NAME": "welodump"}
        self.write("welocfg.ini", merge_ini(read_ini_lines(os.path.join(DIST, "welocfg.ini")), {"TERMINF": welocfg}))

    def start_service(self):
        self.wine(self.program("hostkeep.exe"), "/Service")
        self.wine("sc", "start", SERVICE)
        state = self.probe("wait", SERVICE, "RUNNING", "30").get("state")
        assert state == "RUNNING", "Hostkeep is %s" % state

    # ---- running programs in the terminal ----
    def wine(self, *args, stdin=None, timeout=120):
        return subprocess.run([WINE] + list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              env=self.env, timeout=timeout, cwd=self.dir if os.path.isdir(self.dir) else None)

    def probe(self, *args):
        out = self.wine(os.path.join(TESTS, "svcprobe.exe"), *args).stdout.decode("latin-1")
        return dict(line.split("=", 1) for line in out.replace("\r", "").split("\n") if "=" in line)

    def program(self, name):
        return self.win + name

    def path(self, rel):
        return os.path.join(self.dir, *rel.split("\\"))

    def write(self, rel, data):
        with open(self.path(rel), "wb") as f:
            f.write(data)

    def read(self, rel):
        try:
            with open(self.path(rel), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def settings(self, rel="setbench.ini"):
        return read_ini(self.read(rel) or b"")

    # ---- the front end, driven as a cashier drives it ----
    def start_desk(self):
        """cashdesk.exe started and its main window up, then the test operator signed in (tried again while
        the host spoils the answer); the sign-in's Trade."""
        # A main window still up (of a cashdesk.exe just ended) would send the new one away.
        assert wait_until(lambda: not self.ui.wait_window(cls=MAIN_CLASS, timeout=0.05), 30), \
            "%s: an old main window stays" % self.name
        self.desk = subprocess.Popen([WINE, self.program("cashdesk.exe")], cwd=self.dir, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = wait_until(self._main_window, 90)
        assert self.main, "%s: the main window of cashdesk.exe did not come (%s)" % (self.name, self._desk_state())
        return self.sign_in()

    def signed_in(self):
        """What the cashier sees: the consume button enabled."""
        return self.ui.state(self.main, CONSUME_BUTTON)["enabled"]

    def sign_in(self):
        """The test operator signed in (tried again while the host spoils the answer); the last Trade."""
        for _ in range(SIGN_IN_TRIES):
            t = self.finish(self.begin(SIGN_IN), record=False)
            self.sign_ins.append(t)
            if t.approved:
                return t
        raise AssertionError("%s: the operator was not signed in: %r" % (self.name, self.sign_ins[-SIGN_IN_TRIES:]))

    def _main_window(self):
        if self.desk.poll() is not None:
            raise AssertionError("%s: cashdesk.exe ended with %s before its main window" % (
                self.name, self.desk.returncode))
        self.dismiss_boxes()
        hwnd = self.ui.wait_window(cls=MAIN_CLASS, timeout=0.5)
        return hwnd if hwnd and self.ui.text(hwnd).endswith("[%s]" % ef.TERM) else None

    def desk_running(self):
        return self.desk is not None and self.desk.poll() is None

    def _desk_state(self):
        return "running" if self.desk_running() else "ended"

    def dismiss_boxes(self):
        """A box up at the start (none is expected): its text kept, then closed, as a cashier would."""
        hwnd = self.ui.wait_window(cls="#32770", timeout=0.05)
        if hwnd:
            self.answer({"handled": set()}, hwnd, self.ui.text(hwnd))

    def stop_desk(self):
        """Ends cashdesk.exe as a cashier does (Esc in the function box), or at once when it does not go."""
        if self.desk is None:
            return
        self.desk, desk = None, self.desk
        if desk.poll() is None and self.main:
            try:
                self.ui.key(self.main, FUNCTION_BOX, "Esc")
                desk.wait(30)
            except (UiDriverError, subprocess.TimeoutExpired):
                pass
        if desk.poll() is None:
            desk.kill()
            desk.wait()
        self.main = None

    def begin(self, code, card=CARDS[0], amount=0, voucher=None):
        """Starts one trade in the main window as a cashier does: the function code typed and confirmed
        (the sign-in: its code, then operator and password); finish() answers its dialogs and waits for
        the result in the status line."""
        self.calls += 1
        call = {"code": code, "card": card, "amount": amount, "voucher": voucher, "dialogs": [], "handled": set(),
                "seen": len(self.host.requests()), "started": time.time(), "log": self.log_mark(),
                "serial": "%06d" % (self.calls % 1000000)}
        main = self.main
        self.ui.type(main, FUNCTION_BOX, FUNCTION_CODES[code])
        assert self.ui.wait_text(main, FUNCTION_BOX, FUNCTION_CODES[code], 10), "%s: the function box" % self.name
        self.ui.key(main, FUNCTION_BOX, "Enter")
        if code == SIGN_IN:
            assert wait_until(lambda: self.ui.state(main, OPERATOR_BOX)["enabled"], 10), \
                "%s: the operator box was not enabled: %s" % (self.name, self.status())
            self.ui.type(main, OPERATOR_BOX, OPERATOR)
            assert self.ui.wait_text(main, OPERATOR_BOX, OPERATOR, 10)
            self.ui.key(main, OPERATOR_BOX, "Enter")
            assert wait_until(lambda: self.ui.focus(main) == self.ui.control(main, PASSWORD_BOX), 10)
            self.ui.type(main, PASSWORD_BOX, OPERATOR_PASSWORD)
            assert wait_until(lambda: len(self.ui.text(main, PASSWORD_BOX)) == len(OPERATOR_PASSWORD), 10)
            self.ui.key(main, PASSWORD_BOX, "Enter")
        return call

    def status(self):
        return self.ui.text(self.main, STATUS_LINE) if self.main else ""

    def step(self, call, timeout=0.3):
        """Answers the next dialog of the trade if one is up; the caption answered, or None."""
        try:
            hwnd = self.ui.wait_window(cls="#32770", timeout=timeout)
            if not hwnd or hwnd in call["handled"]:
                return None
            caption = self.ui.text(hwnd)
        except UiDriverError:
            return None  # the dialog went while it was read
        if not caption:
            return None  # a box still being made: its caption comes
        try:
            self.answer(call, hwnd, caption)
        except UiDriverError:
            # A dialog that closes on the Enter's key-down has gone before its key-up: answered. One still
            # up is answered again.
            if not self.ui.wait_gone(hwnd, 1):
                return None
        call["handled"].add(hwnd)
        call["dialogs"].append(caption)
        self.ui.wait_gone(hwnd, 10)
        return caption

    def answer(self, call, hwnd, caption):
        if caption == "消费":
            self.purchase(hwnd, call["serial"], call["amount"])
        elif caption == "收银主管密码校验":
            self.enter(hwnd, SUPERVISOR_NUMBER, SUPERVISOR, focus=True)
            self.enter(hwnd, SUPERVISOR_PASSWORD_BOX, SUPERVISOR_PASSWORD, focus=True)
        elif caption == "请输入退货信息":
            self.enter(hwnd, 1021, time.strftime("%m%d"), focus=True)
            self.enter(hwnd, 1022, "%012d" % (100000 + self.calls), focus=True)
        elif caption == "请输入卡号/扫描条码":
            self.enter(hwnd, 1015, call["card"] + "=4912101")
        elif caption == "请输入密码":
            self.ui.type(hwnd, 1000, PIN)
            wait_until(lambda: self.ui.state(hwnd, 1000)["sel"] == (len(PIN), len(PIN)), 10)
            self.ui.key(hwnd, 1000, "Enter")
        elif caption == "输入金额":
            # Keys are cents; the box shows yuan.
            self.ui.type(hwnd, 1014, str(call["amount"]))
            wait_until(lambda: self.ui.text(hwnd, 1014) == "%d.%02d" % divmod(call["amount"], 100), 10)
            self.ui.key(hwnd, 1014, "Enter")
        elif caption == "凭证号":
            self.enter(hwnd, 1011, call["voucher"] or "")
        else:
            # The failed sale's retry prompt and any box: its text kept for the secrets scan, then turned
            # down, as a cashier going on would.
            try:
                self.box_texts.append((caption, self.ui.text(hwnd, 0xFFFF)))
            except UiDriverError:
                self.box_texts.append((caption, ""))
            self.ui.key(hwnd, 0, "Esc")

    def enter(self, hwnd, control, text, focus=False):
        # The card entry shows the track masked: its length tells that every key arrived.
        if focus:
            wait_until(lambda: self.ui.focus(hwnd) == self.ui.control(hwnd, control), 10)
        self.ui.type(hwnd, control, text)
        wait_until(lambda: len(self.ui.text(hwnd, control)) == len(text), 10)
        self.ui.key(hwnd, control, "Enter")

    def purchase(self, dlg, serial, amount):
        """The purchase items of a consume: the cash register's serial, one 药品 row of one piece at the
        amount, confirmed once the total shows it."""
        ui, yuan = self.ui, "%d.%02d" % divmod(amount, 100)
        ui.type(dlg, CONSUME_TRADENO, serial)
        assert ui.wait_text(dlg, CONSUME_TRADENO, serial, 10), "%s: the serial" % self.name
        grid = ui.control(dlg, CONSUME_GOODS)
        left, top, right, bottom = ui.state(grid)["rect"]
        ui.click_at(grid, 40, bottom - top - 12)  # below the rows: a new row and its category list
        assert wait_until(lambda: (lambda s: s["visible"] and s["focused"])(ui.state(grid, GRID_COMBO)), 10), \
            "%s: no category list" % self.name
        ui.select(grid, GRID_COMBO, 0)
        ui.key(grid, GRID_COMBO, "Enter")
        def taken():
            return ui.rows(dlg, CONSUME_GOODS) == 1 and ui.cell(dlg, CONSUME_GOODS, 0, 0) == "药品"
        assert wait_until(taken, 10), "%s: the category was not taken" % self.name
        for column, text in ((1, "A"), (2, "1"), (3, yuan)):
            l, t, r, b = ui.cell_rect(dlg, CONSUME_GOODS, 0, column)
            ui.click_at(grid, (l + r) // 2, (t + b) // 2)
            assert wait_until(lambda: (lambda s: s["visible"] and s["focused"])(ui.state(grid, GRID_EDIT)), 10), \
                "%s: no cell edit in column %d" % (self.name, column)
            ui.type(grid, GRID_EDIT, text)
            assert ui.wait_text(grid, GRID_EDIT, text, 10)
            ui.key(grid, GRID_EDIT, "Enter")
            assert wait_until(lambda: not ui.state(grid, GRID_EDIT)["visible"], 10)
        assert ui.wait_text(dlg, CONSUME_TOTAL, yuan, 10), "%s: total %r" % (self.name, ui.text(dlg, CONSUME_TOTAL))
        ui.press(dlg, CONSUME_CONFIRM)

    def finish(self, call, timeout=300, record=True):
        """Answers the trade's dialogs until the front end has shown its result (the dispatcher's call ended
        in its log and the status line holds the trade's answer), or until cashdesk.exe is ended."""
        deadline = time.monotonic() + timeout
        prefix = RESULT_PREFIX[call["code"]]
        done = lambda: "end to call Routegate" in self.log_since(call["log"]) and self.status().startswith(prefix)
        killed = False
        while time.monotonic() < deadline:
            if self.desk.poll() is not None:
                killed = True
                break
            try:
                if done():
                    break
            except UiDriverError:
                continue  # the window went: the next turn finds the process ended
            self.step(call)
        else:
            raise AssertionError("%s: the trade %s did not end within %d s (status %r)" % (
                self.name, call["code"], timeout, self.status()))
        log = self.log_since(call["log"])
        response = {}
        if not killed:
            response = dict(re.findall(r"response (\w+): = \[([^\]\r\n]*)\]", log))
            shown = self.status()[len(prefix):]
            # What the cashier sees decides: the code in the status line.
            response["ResponseCode"] = shown.split("=", 1)[0]
        # The dispatcher's own return, as the front end got it.
        rets = re.findall(r"END Routegate for dll call: (-?\d+) ", log)
        result = int(rets[-1]) if rets and not killed else None
        trade = Trade(call["code"], result, response, call["dialogs"], self.host.requests()[call["seen"]:],
                      call["started"], time.time(), killed)
        if record:
            self.trades.append(trade)
        if killed:
            self.main = None
        return trade

    def trade(self, code, **kw):
        return self.finish(self.begin(code, **kw))

    def log_mark(self):
        """Where the front end's log files end now: {name: size}."""
        out = {}
        for name in os.listdir(self.path("log")):
            if name.startswith(LOG_STEM + "_"):
                out[name] = os.path.getsize(os.path.join(self.path("log"), name))
        return out

    def log_since(self, mark):
        """The text the front end, dispatcher and engine logged since mark."""
        parts = []
        for name in sorted(os.listdir(self.path("log"))):
            if not name.startswith(LOG_STEM + "_"):
                continue
            with open(os.path.join(self.path("log"), name), "rb") as f:
                f.seek(mark.get(name, 0))
                parts.append(f.read())
        return b"".join(parts).decode("gbk", "replace")

    # ---- trades straight through Routegate (rgdriver.exe), for the writers of the settings files ----
    def request(self, code, amount=0, trace=None, sums=None):
        raw = bytearray(REQ_SIZE)
        self.calls += 1
        values = {"tratype": code, "CashRegNo": "000012", "CasherNo": OPERATOR, "TransAmount": "%012d" % amount,
                  "BusinessDay": time.strftime("%Y%m%d"), "CashTraceNo": trace or "%06d" % self.calls}
        if code == CONSUME:
            yuan = "%d.%02d" % divmod(amount, 100)
            values["Account_sum"] = json.dumps([{"SortCode": "D01", "SortAmt": yuan}], separators=(",", ":"))
            values["Account_list"] = json.dumps([{"GoodsName": "A", "Amount": yuan}], separators=(",", ":"))
        if sums is not None:
            values.update(sums)
        for name, value in values.items():
            off, width = REQ[name]
            data = value.encode("gbk")
            raw[off:off + len(data)] = data[:width]
        return bytes(raw)

    def dispatch(self, code, card=CARDS[0], amount=0):
        """One call of Routegate by rgdriver.exe with its dialogs answered: (result, response fields)."""
        n = self.calls + 1
        stem = "calls\\t%05d" % n
        with open(self.path(stem + ".req"), "wb") as f:
            f.write(self.request(code, amount))
        call = {"code": code, "card": card, "amount": amount, "voucher": None, "dialogs": [], "handled": set(),
                "serial": "%06d" % n}
        proc = subprocess.Popen(
            [WINE, self.program("rgdriver.exe"), "--out=" + self.win + stem + ".res", self.program("routegate.dll"),
             "Routegate", self.win + stem + ".req", self.win + stem + ".rsp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env, cwd=self.dir)
        deadline = time.monotonic() + 300
        while proc.poll() is None and time.monotonic() < deadline:
            self.step(call)
        if proc.poll() is None:
            proc.kill()
            proc.wait()
            raise AssertionError("%s: the call %s did not end within 300 s" % (self.name, code))
        rsp = self.read(stem + ".rsp") or b""
        response = {name: field_text(rsp, off, w) for name, (off, w) in RSP.items()} if len(rsp) == RSP_SIZE else {}
        line = (self.read(stem + ".res") or b"").decode("ascii", "replace")
        result = next((int(p[7:]) for p in line.split() if p.startswith("result=")), None)
        return result, response

    # ---- what the terminal keeps ----
    def journal(self, raw=None):
        raw = self.read("tradelog") if raw is None else raw
        if not raw:
            return []
        return [ef.record_fields(raw[i:i + ef.DYN_SIZE], ef.DYN) for i in range(0, len(raw) - ef.DYN_SIZE + 1,
                                                                                ef.DYN_SIZE)]

    def pending(self):
        """The trade held in tmplog, as (trace, amount, internal type), or None."""
        raw = self.read("tmplog")
        if raw is None:
            return None
        rec = ef.record_fields(raw[ef.TERMP_SIZE:], ef.IN)
        return rec

    def files(self, rel=""):
        """(relative path, bytes) of every file below the folder rel of the program folder."""
        out = []
        for root, _, files in os.walk(self.path(rel) if rel else self.dir):
            for f in sorted(files):
                full = os.path.join(root, f)
                with open(full, "rb") as fh:
                    out.append((os.path.relpath(full, self.dir), fh.read()))
        return out

    # ---- ending ----
    def close(self):
        """Ends what start() started, each step even when an earlier one failed."""
        steps = [self.stop_desk, self._close_ui, self._close_service, self._close_peer, self.host.stop,
                 self._close_display]
        failures = []
        for step in steps:
            try:
                step()
            except Exception as e:  # the rest must still end
                failures.append("%s: %s" % (step.__name__, e))
        assert not failures, "%s: %s" % (self.name, failures)

    def _close_ui(self):
        # What the boxes said stays beside the folder for the secrets scan.
        with open(os.path.join(self.root, "boxes.txt"), "wb") as f:
            f.write("".join("%s\t%s\r\n" % b for b in self.box_texts).encode("gbk", "replace"))
        if self.ui is not None:
            self.ui, ui = None, self.ui
            ui.close()

    def _close_service(self):
        if self.env is None or not os.path.isdir(self.prefix):
            return
        try:
            info = self.probe(SERVICE)
            if info.get("state") not in (None, "MISSING", "STOPPED"):
                self.wine("sc", "stop", SERVICE)
                self.probe("wait", SERVICE, "STOPPED", "15")
            for name in SECRETS:
                self.wine(self.program("kivosecret.exe"), "delete", name)
        finally:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _close_peer(self):
        if self.peer is not None:
            self.peer, peer = None, self.peer
            peer.terminate()
            peer.wait(30)
            peer.stdout.close()

    def _close_display(self):
        if self.xvfb is not None:
            self.xvfb, xvfb = None, self.xvfb
            xvfb.terminate()
            xvfb.wait(10)

    def remove_prefix(self):
        """The prefix is big; its program folder is kept for the reports."""
        keep = os.path.join(self.root, "kivo")
        if os.path.isdir(self.dir) and not os.path.exists(keep):
            shutil.move(self.dir, keep)
            self.dir = keep
        shutil.rmtree(self.prefix, ignore_errors=True)


def start_all(terms):
    """Starts the terminals side by side; the failures, each with its terminal's name (empty: all started)."""
    errors = []

    def start(term):
        try:
            term.start()
        except Exception as e:  # reported by the caller, with the terminal's name
            errors.append("%s: start: %s: %s" % (term.name, type(e).__name__, e))

    threads = [threading.Thread(target=start, args=(t,)) for t in terms]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    return errors


def read_ini_lines(path):
    with open(path, "rb") as f:
        return [line for line in f.read().decode("gbk").split("\r\n") if line]


def merge_ini(lines, changes):
    """The lines with the values of changes ({section: {key: value}}) put in; keys a section lacks are added at
    its end."""
    out, section, left = [], None, {s: dict(v) for s, v in changes.items()}

    def flush():
        for k, v in left.pop(section, {}).items():
            out.append("%s=%s" % (k, v))

    for line in lines:
        if line.startswith("["):
            flush()
            section = line.strip("[]")
            out.append(line)
            continue
        k = line.split("=", 1)[0]
        if section in left and k in left[section]:
            out.append("%s=%s" % (k, left[section].pop(k)))
        else:
            out.append(line)
    flush()
    for s, pairs in left.items():
        out.append("[%s]" % s)
        out.extend("%s=%s" % kv for kv in pairs.items())
    return ("\r\n".join(out) + "\r\n").encode("gbk")
