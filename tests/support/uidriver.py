"""UI driver for Python tests: runs the uidriver.exe line probe under Wine and exposes its commands.

Windows are ints (hwnd); a control is addressed by its dialog and its id (0: the window itself,
"focus": the focus window of the dialog's thread). Texts are str, sent and read as GBK. Every call
is bounded: a probe that does not answer in time raises UiDriverError. Posted input takes effect a
little later, so read results back with wait_text / wait_until, never right after posting.

    with UiDriver() as ui:
        dlg = ui.wait_window(cls="#32770", caption="输入金额", timeout=5)
        ui.type(dlg, 1014, "0.12")
        assert ui.wait_text(dlg, 1014, "0.12")
"""

import os
import selectors
import subprocess
import time

ENCODING = "gbk"
ORIGINS = ("window", "client", "screen")


class UiDriverError(Exception):
    """The probe answered "err ...", did not answer in time, or ended."""


def _escape(text):
    return (text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
            .replace("\t", "\\t"))


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"r": "\r", "n": "\n", "t": "\t"}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _target(hwnd, control):
    return "0x%X %s" % (hwnd, control)


def wait_until(pred, timeout, interval=0.05):
    """Polls pred until it returns a true value or timeout seconds have passed; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class UiDriver:
    def __init__(self, exe=None, wine=None, answer_timeout=30.0, env=None):
        exe = exe or os.environ.get("KIVO_UIDRIVER_EXE")
        if not exe:
            raise UiDriverError("no probe: pass exe= or set KIVO_UIDRIVER_EXE")
        self.answer_timeout = answer_timeout
        self._buffer = b""
        self._proc = subprocess.Popen(
            [wine or os.environ.get("WINE", "wine"), exe],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=env if env is not None else os.environ.copy())
        self._selector = selectors.DefaultSelector()
        self._selector.register(self._proc.stdout, selectors.EVENT_READ)

    # ---- the pipe

    def command(self, line, timeout=None):
        """Sends one command line and returns the answer after "ok" ("" for a bare ok)."""
        if self._proc.poll() is not None:
            raise UiDriverError("the probe has ended (exit code %s)" % self._proc.returncode)
        self._proc.stdin.write(line.encode(ENCODING) + b"\n")
        self._proc.stdin.flush()
        answer = self._read_line(timeout if timeout is not None else self.answer_timeout)
        if answer == "ok":
            return ""
        if answer.startswith("ok "):
            return answer[3:]
        raise UiDriverError("%s -> %s" % (line, answer))

    def _read_line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not self._selector.select(left):
                raise UiDriverError("no answer from the probe within %.1f s" % timeout)
            chunk = os.read(self._proc.stdout.fileno(), 65536)
            if not chunk:
                raise UiDriverError("the probe closed its output")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode(ENCODING).rstrip("\r")

    def _wait_command(self, line, timeout):
        # The probe waits itself; the answer may take that long plus the probe's own start.
        return self.command("%s timeout=%d" % (line, int(timeout * 1000)), timeout + self.answer_timeout)

    def close(self, timeout=10.0):
        if self._proc.poll() is None:
            try:
                self.command("quit", timeout)
            except (UiDriverError, OSError):
                pass
            try:
                self._proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait(timeout)
        for f in (self._proc.stdin, self._proc.stdout):
            try:
                f.close()
            except OSError:
                pass
        self._selector.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- finding

    def wait_window(self, cls=None, caption=None, timeout=5.0):
        """The first visible top-level window of that class and/or whole caption, or None after timeout."""
        line = "wait timeout=%d" % int(timeout * 1000)
        if cls:
            line += " class=" + cls
        if caption:
            line += " caption=" + _escape(caption)
        try:
            return int(self.command(line, timeout + self.answer_timeout), 16)
        except UiDriverError as e:
            if str(e).endswith("err timeout"):
                return None
            raise

    def wait_gone(self, hwnd, timeout=5.0):
        try:
            self._wait_command("gone 0x%X" % hwnd, timeout)
            return True
        except UiDriverError as e:
            if str(e).endswith("err timeout"):
                return False
            raise

    def control(self, hwnd, control):
        return int(self.command("find " + _target(hwnd, control)), 16)

    def focus(self, hwnd):
        """The focus window of hwnd's thread (0: none)."""
        return int(self.command("focus 0x%X" % hwnd), 16)

    # ---- keys and mouse: via="post" posts messages to the window; via="input" sends real input
    # (SendInput), which the system routes like a person's keyboard and mouse: real keys then need the
    # target to hold (or contain) the focus of the foreground window.

    def key(self, hwnd, control, *keys, via="post"):
        """Presses each key (down, up; the target translates the character): names such as "Enter",
        "Esc", "Backspace", "Tab", "VK_F5"."""
        self.command("key %s%s %s" % (self._via(via), _target(hwnd, control), " ".join(keys)))

    def key_down(self, hwnd, control, key):
        self.command("keydown %s %s" % (_target(hwnd, control), key))

    def key_up(self, hwnd, control, key):
        self.command("keyup %s %s" % (_target(hwnd, control), key))

    def char(self, hwnd, control, ch):
        self.command("char %s %d" % (_target(hwnd, control), ord(ch)))

    def type(self, hwnd, control, text, via="post"):
        """Types text; posted keys that follow may overtake it: wait_text before pressing Enter."""
        if text:
            self.command("type %s%s %s" % (self._via(via), _target(hwnd, control), _escape(text)))

    def click(self, hwnd, control=0, via="post"):
        self.command("click %s%s" % (self._via(via), _target(hwnd, control)))

    def press(self, hwnd, control=0):
        """BM_CLICK."""
        self.command("press " + _target(hwnd, control))

    def hover(self, hwnd, control=0, via="post"):
        self.command("hover %s%s" % (self._via(via), _target(hwnd, control)))

    def click_at(self, hwnd, x, y, origin="client", via="post"):
        self.command("clickat %s0x%X %s %d %d" % (self._via(via), hwnd, self._origin(origin), x, y))

    def move_to(self, hwnd, x, y, origin="client", via="post"):
        self.command("moveto %s0x%X %s %d %d" % (self._via(via), hwnd, self._origin(origin), x, y))

    @staticmethod
    def _via(via):
        if via not in ("post", "input"):
            raise ValueError('via must be "post" or "input"')
        return "input " if via == "input" else ""

    @staticmethod
    def _origin(origin):
        if origin not in ORIGINS:
            raise ValueError("origin must be one of %s" % (ORIGINS,))
        return origin

    # ---- reading

    def text(self, hwnd, control=0):
        return _unescape(self.command("text " + _target(hwnd, control)))

    def wait_text(self, hwnd, control, text, timeout=5.0):
        return wait_until(lambda: self.text(hwnd, control) == text, timeout)

    def select(self, hwnd, control, index):
        """Selects a list's entry (-1: none) and posts its selection-change notification."""
        self.command("select %s %d" % (_target(hwnd, control), index))

    def list_items(self, hwnd, control):
        """(selected index or -1, [entries]) of a combo box or list box."""
        fields = self.command("list " + _target(hwnd, control)).split("\t")
        return int(fields[0]), [_unescape(f) for f in fields[1:]]

    def state(self, hwnd, control=0):
        """dict: enabled, visible, focused (bool), check (-1 when not a button), sel (start, end) or None,
        rect (left, top, right, bottom) on the screen."""
        fields = dict(item.split("=", 1) for item in self.command("state " + _target(hwnd, control)).split())
        sel = tuple(int(v) for v in fields["sel"].split(","))
        return {
            "enabled": fields["enabled"] == "1",
            "visible": fields["visible"] == "1",
            "focused": fields["focused"] == "1",
            "check": int(fields["check"]),
            "sel": None if sel == (-1, -1) else sel,
            "rect": tuple(int(v) for v in fields["rect"].split(",")),
        }

    # ---- list views (report view), of any process; rows and columns count from 0

    def rows(self, hwnd, control=0):
        return int(self.command("rows " + _target(hwnd, control)))

    def columns(self, hwnd, control=0):
        return int(self.command("columns " + _target(hwnd, control)))

    def cell(self, hwnd, control, row, column):
        return _unescape(self.command("cell %s %d %d" % (_target(hwnd, control), row, column)))

    def table(self, hwnd, control=0):
        """Every row as a list of its cells' texts."""
        n, cols = self.rows(hwnd, control), self.columns(hwnd, control)
        return [[self.cell(hwnd, control, r, c) for c in range(cols)] for r in range(n)]

    def selected(self, hwnd, control=0):
        """The selected rows, in order."""
        return [int(v) for v in self.command("selected " + _target(hwnd, control)).split()]

    def cell_rect(self, hwnd, control, row, column):
        """(left, top, right, bottom) of the cell in the list's client coordinates."""
        return tuple(int(v) for v in self.command("cellrect %s %d %d" % (_target(hwnd, control), row, column)).split(","))

    def double_click(self, hwnd, control, x, y):
        """A posted double click at a client point of the control."""
        self.command("dblclick %s %d %d" % (_target(hwnd, control), x, y))

    def column(self, hwnd, control, column):
        """dict: width (int), align ("left", "right", "center"), heading (str)."""
        answer = self.command("column %s %d" % (_target(hwnd, control), column))
        head, heading = answer.split(" heading=", 1)
        fields = dict(item.split("=", 1) for item in head.split())
        return {"width": int(fields["width"]), "align": fields["align"], "heading": _unescape(heading)}

    # ---- date-time pickers

    def set_date(self, hwnd, control, date, time=None):
        """Sets a picker's value (its parent is not told): date "YYYY-MM-DD", time "hh:mm:ss"."""
        self.command("setdate %s %s%s" % (_target(hwnd, control), date, " " + time if time else ""))

    def date(self, hwnd, control=0):
        """A picker's value as "YYYY-MM-DD hh:mm:ss"; None when it has none."""
        try:
            return self.command("date " + _target(hwnd, control))
        except UiDriverError as e:
            if str(e).endswith("err no date"):
                return None
            raise

    def pixel(self, hwnd, x, y, origin="client"):
        """(red, green, blue) of the screen at the point."""
        v = int(self.command("pixel 0x%X %s %d %d" % (hwnd, self._origin(origin), x, y)), 16)
        return (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF

    def wait_pixel(self, hwnd, x, y, rgb, origin="client", timeout=5.0):
        """A window counts as visible a moment before the display shows it: wait for a known colour."""
        return wait_until(lambda: self.pixel(hwnd, x, y, origin) == tuple(rgb), timeout)

    def screenshot(self, path, hwnd=None):
        """Saves a PNG of the display (or of one window); a Unix path or a Windows one."""
        where = "0x%X " % hwnd if hwnd else ""
        self.command("shot " + where + _escape(os.fspath(path)))
        return path

    wait_until = staticmethod(wait_until)


def shot_path(name):
    """<KIVO_TEST_DATA>/shots/<name>.png as a Unix path (folder made when missing)."""
    folder = os.path.join(os.environ.get("KIVO_TEST_DATA", "/tmp/kivo-testdata"), "shots")
    os.makedirs(folder, exist_ok=True)
    if not name.lower().endswith(".png"):
        name += ".png"
    return os.path.join(folder, name)
