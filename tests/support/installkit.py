"""A terminal installed in a Wine prefix, for the demo (scripts/demo.sh) and the end-to-end tests: a program
folder with the build's programs and the shipped files, the installation secrets set by kivosecret.exe,
key.ini (the acquirer host's master and track keys under the key-store key), oper.ini (operators and
supervisors, their password blocks under the operator key), setbench.ini pointed at the acquirer host
(tests/peers/acquirer_host.py, started here), and the service Hostkeep registered, started and running.
Then cashdesk.exe on the prefix's display, signed in by the UI driver when asked. A prefix draws its
windows on the display it was made on: set DISPLAY before the prefix's first program runs.

The keys, passwords and the card below are demo values, known to everyone: never for a real installation.
Not shipped; standard library only.

    python3 tests/support/installkit.py --build build --folder 'C:\\kivo' [--shots DIR]

runs the front end on $DISPLAY until it is closed; with --shots the UI driver signs operator 01 in,
saves screenshots into DIR and closes it. scripts/demo.sh makes the prefix and the display first."""

import argparse
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DIST = os.path.join(ROOT, "dist")
sys.path.insert(0, os.path.join(ROOT, "tests", "peers"))
sys.path.insert(0, HERE)

import acquirer_host as ah  # noqa: E402

# Demo-only installation secrets and host keys (hex, clear).
OPER_KEY = "2468ACE013579BDF"
STORE_KEY = "00112233445566778899AABBCCDDEEFF"
INITIAL_OPER_PASSWORD = "000000"
HOST_KEYS = {"master_key": "7A1C3E5F092B4D6F8193A5C7E9F10325", "pin_key": "4B5A69788796A5B4C3D2E1F00F1E2D3C",
             "mac_key": "13579BDF2468ACE0FEDCBA9876543210", "track_key": "A1B2C3D4E5F60718293A4B5C6D7E8F90"}
TERM_ID = "10000001"
MCHT_ID = "898440100000001"
# Demo logins: the operator and the supervisor, number -> password.
OPERATORS = {"01": "1111"}
SUPERVISORS = {"00": "0000"}
# The test card: any PIN is taken; the acquirer host approves every request.
CARD = "6222021234567890123"
TRACK2 = CARD + "=4912101"

SERVICE = "Hostkeep"
MAIN_CLASS = "CRudIriDlg"
# Controls of the main window.
OPERATOR, PASSWORD, STATUS, FUNCTION = 1000, 1001, 1021, 1022
SIGN_IN_CODE = "3"


# ---- the files

def oper_block(number, password, key_hex):
    """The password block of oper.ini: number and password (digits), padded with F to 16, under the key."""
    text = (number.strip() + password.strip() + "F" * 16)[:16]
    return ah.des_encrypt(bytes.fromhex(key_hex), bytes.fromhex(text)).hex().upper()


def oper_ini(key_hex, operators, supervisors, run_mode="1"):
    lines = ["[APP]", "giRunMode=" + run_mode, "[OPER]"]
    lines += ["%s=%s" % (n, oper_block(n, p, key_hex)) for n, p in operators.items()]
    lines.append("[MANAGEOPER]")
    lines += ["%s=%s" % (n, oper_block(n, p, key_hex)) for n, p in supervisors.items()]
    return "\r\n".join(lines) + "\r\n"


def key_ini(term, store_hex, master_hex, track_hex):
    """key.ini: the terminal's master key and track-protect key, each under the key-store key."""
    store = bytes.fromhex(store_hex)
    wrap = lambda k: ah.ecb_encrypt(store, bytes.fromhex(k)).hex().upper()  # noqa: E731
    return "[MASTER_KEY]\r\n%s=%s\r\n[TRK_PROTECT_KEY]\r\n%s=%s\r\n" % (term, wrap(master_hex), term, wrap(track_hex))


def change_ini(text, changes):
    """An ini text (CR LF) with the values of changes {section: {key: value}}; a key a section lacks is added
    at the section's end. Order and every other line stay."""
    out, section, seen = [], None, set()

    def close_section():
        for k, v in changes.get(section, {}).items():
            if k not in seen:
                out.append("%s=%s" % (k, v))

    for line in text.split("\r\n"):
        if line.startswith("["):
            close_section()
            section, seen = line.strip("[]"), set()
        elif "=" in line and section in changes:
            k = line.split("=", 1)[0]
            if k in changes[section]:
                seen.add(k)
                line = "%s=%s" % (k, changes[section][k])
        out.append(line)
    while out and out[-1] == "":
        out.pop()
    close_section()
    return "\r\n".join(out) + "\r\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unix_path(prefix, win):
    """C:\\kivo\\x -> <prefix>/drive_c/kivo/x"""
    drive, rest = win[0].lower(), win[2:].replace("\\", "/").lstrip("/")
    return os.path.join(prefix, "drive_%s" % drive, rest)


# ---- the terminal

class Terminal:
    """A program folder of the prefix (a short Windows path such as C:\\kivo) installed from the build."""

    def __init__(self, build, folder, prefix=None, wine=None, env=None, log=print, terminf=None):
        self.build = os.path.abspath(build)
        self.program = os.path.join(self.build, "program")
        self.folder = folder.rstrip("\\") + "\\"
        self.env = dict(env if env is not None else os.environ)
        self.prefix = prefix or self.env["WINEPREFIX"]
        self.env["WINEPREFIX"] = self.prefix
        self.env.setdefault("WINEDEBUG", "-all")
        self.env.setdefault("WINEDLLOVERRIDES", "winemenubuilder.exe=d;mscoree=d;mshtml=d")
        self.wine = wine or self.env.get("WINE", "wine")
        self.dir = unix_path(self.prefix, self.folder)
        self.log = log
        self.terminf = dict(terminf or {})  # setbench.ini values of the caller, over the installation's
        self.host = None
        self.service_started = False
        self.secrets_set = []

    def run(self, *args, timeout=120, check=True, stdin=None):
        p = subprocess.run([self.wine] + list(args), env=self.env, input=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=timeout)
        if check and p.returncode != 0:
            raise RuntimeError("%s ended with %d" % (" ".join(args), p.returncode))
        return p.stdout.decode("gbk", errors="replace")

    def path(self, name):
        return os.path.join(self.dir, name.replace("\\", "/"))

    def write(self, name, text):
        with open(self.path(name), "wb") as f:
            f.write(text.encode("gbk") if isinstance(text, str) else text)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read().decode("gbk", errors="replace")

    def setting(self, name, key, section="TERMINF"):
        current = None
        for line in self.read(name).split("\r\n"):
            if line.startswith("["):
                current = line.strip("[]")
            elif current == section and line.startswith(key + "="):
                return line.split("=", 1)[1]
        return None

    def install(self):
        """The program folder: the build's program directory, then the terminal's own files."""
        import shutil
        if os.path.isdir(self.dir):
            shutil.rmtree(self.dir)
        shutil.copytree(self.program, self.dir)
        for sub in ("log", "settle", "record"):
            os.makedirs(self.path(sub), exist_ok=True)
        self.log("program folder %s (%s)" % (self.folder, self.dir))

    def set_secrets(self):
        """The installation secrets, through the one program that writes them (the value on stdin)."""
        for name, value in (("OperKey", OPER_KEY), ("KeyStoreKey", STORE_KEY),
                            ("InitialOperPassword", INITIAL_OPER_PASSWORD)):
            self.run(self.folder + "kivosecret.exe", "set", name, "-", stdin=(value + "\n").encode())
            self.secrets_set.append(name)
        self.log("installation secrets set (demo values)")

    def write_settings(self, host_port):
        self.write("key.ini", key_ini(TERM_ID, STORE_KEY, HOST_KEYS["master_key"], HOST_KEYS["track_key"]))
        self.write("oper.ini", oper_ini(OPER_KEY, OPERATORS, SUPERVISORS))
        with open(os.path.join(DIST, "setbench.ini"), "rb") as f:
            setbench = f.read().decode("gbk")
        self.write("setbench.ini", change_ini(setbench, {
            "TERMINF": {"HOST_IP": "127.0.0.1", "HOST_PORT": str(host_port), "TERM_ID": TERM_ID,
                        "MCHT_ID": MCHT_ID, "MCHT_NAME": "演示药房", "TIME_OUT": "30", "WORK_DIR": self.folder[:-1],
                        "NEEDAUTOLOGIN": "0", "NEEDAUTOSETTLE": "0", "giPrintMode": "0", "LOG_LEVEL": "DEBUG",
                        "KIVO_ISOPEN": "0", "KIVO_STATE": "0", "gsaOper": "", "gbIssignon": "2",
                        **self.terminf},
            "WELO": {"giSwipePass": "123456", "giSwipeTrack2": TRACK2}}))
        # No management server in the demo: the agent's reports go to a port nobody listens on.
        with open(os.path.join(DIST, "welocfg.ini"), "rb") as f:
            welocfg = f.read().decode("gbk")
        self.write("welocfg.ini", change_ini(welocfg, {"TERMINF": {
            "URL": "http://127.0.0.1:%d/terminal/status" % free_port(), "IMMEDIATE_FLG": "0"}}))
        self.log("key.ini, oper.ini, setbench.ini (host 127.0.0.1:%d), welocfg.ini written" % host_port)

    def start_host(self):
        self.host = ah.AcquirerHost(keys=HOST_KEYS, log_path=self.path("log/acquirer_host.jsonl"))
        port = self.host.start()
        self.log("acquirer host on 127.0.0.1:%d" % port)
        return port

    def service_state(self):
        out = self.run("sc", "query", SERVICE, check=False, timeout=60)
        for word in ("RUNNING", "STOPPED", "START_PENDING", "STOP_PENDING"):
            if word in out:
                return word
        return "MISSING"

    def start_service(self, timeout=60):
        """Hostkeep registered as the service, started, and awaited RUNNING."""
        self.run(self.folder + "hostkeep.exe", "/Service")
        self.run("sc", "start", SERVICE, check=False)
        self.service_started = True
        deadline = time.monotonic() + timeout
        while self.service_state() != "RUNNING":
            if time.monotonic() > deadline:
                raise RuntimeError("the service %s is not RUNNING" % SERVICE)
            time.sleep(0.5)
        self.log("service %s RUNNING" % SERVICE)

    def stop_service(self):
        if not self.service_started:
            return
        self.run("sc", "stop", SERVICE, check=False)
        deadline = time.monotonic() + 30
        while self.service_state() not in ("STOPPED", "MISSING") and time.monotonic() < deadline:
            time.sleep(0.5)
        self.run(self.folder + "hostkeep.exe", "/UnregServer", check=False)
        self.run("sc", "delete", SERVICE, check=False)
        self.service_started = False

    def setup(self):
        self.install()
        self.set_secrets()
        self.write_settings(self.start_host())
        self.start_service()

    def start_front_end(self, display=None):
        env = dict(self.env)
        if display:
            env["DISPLAY"] = display
        return subprocess.Popen([self.wine, self.folder + "cashdesk.exe"], cwd=self.dir, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        """Stops what setup started: the service, the host; deletes the secrets it set."""
        try:
            self.stop_service()
        finally:
            for name in self.secrets_set:
                self.run(self.folder + "kivosecret.exe", "delete", name, check=False)
            self.secrets_set = []
            if self.host:
                self.host.stop()
                self.host = None


# ---- the front end through the UI driver

def main_window(ui, timeout=60.0):
    """The main window once its title carries the terminal number (the grid is then built)."""
    def found():
        hwnd = ui.wait_window(cls=MAIN_CLASS, timeout=1)
        return hwnd if hwnd and ui.text(hwnd).endswith("[%s]" % TERM_ID) else None
    return ui.wait_until(found, timeout)


def sign_in(ui, main, number, password, timeout=60.0):
    """The sign-in code in the function box, then number and password: the status line's answer."""
    ui.type(main, FUNCTION, SIGN_IN_CODE)
    ui.wait_text(main, FUNCTION, SIGN_IN_CODE)
    ui.key(main, FUNCTION, "Enter")
    if not ui.wait_until(lambda: ui.state(main, OPERATOR).get("enabled"), 10):
        raise RuntimeError("the operator box was not enabled: " + ui.text(main, STATUS))
    ui.type(main, OPERATOR, number)
    ui.wait_text(main, OPERATOR, number)
    ui.key(main, OPERATOR, "Enter")
    ui.wait_until(lambda: ui.focus(main) == ui.control(main, PASSWORD), 10)
    ui.type(main, PASSWORD, password)
    ui.wait_until(lambda: len(ui.text(main, PASSWORD)) == len(password), 10)
    ui.key(main, PASSWORD, "Enter")
    return ui.wait_until(lambda: (lambda t: t if t.startswith("签到返回:") else None)(ui.text(main, STATUS)), timeout)


def drive(term, display, shots):
    """The front end on display: operator 01 signs in; screenshots before and after; Esc closes it."""
    from uidriver import UiDriver
    os.makedirs(shots, exist_ok=True)
    env = dict(term.env, DISPLAY=display)
    front = term.start_front_end(display)
    try:
        with UiDriver(exe=os.path.join(term.build, "tests", "uidriver.exe"), wine=term.wine, env=env) as ui:
            main = main_window(ui)
            if not main:
                raise RuntimeError("the main window did not come; see %slog\\" % term.folder)
            time.sleep(1)
            ui.screenshot(os.path.join(shots, "cashdesk_start.png"))
            number, password = next(iter(OPERATORS.items()))
            answer = sign_in(ui, main, number, password)
            term.log("sign-in of operator %s: %s" % (number, answer))
            time.sleep(0.5)
            ui.screenshot(os.path.join(shots, "cashdesk_signed_in.png"))
            ui.key(main, FUNCTION, "Esc")
            front.wait(60)
            return answer
    finally:
        if front.poll() is None:
            front.kill()


def main(argv=None):
    p = argparse.ArgumentParser(description="Installs the demo terminal in $WINEPREFIX and runs the front end "
                                            "on $DISPLAY (the display the prefix was made on).")
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--folder", default="C:\\kivo")
    p.add_argument("--shots", help="sign operator 01 in by the UI driver, save screenshots here, close")
    a = p.parse_args(argv)
    term = Terminal(a.build, a.folder, log=lambda m: print("[demo] " + m, flush=True))
    display = term.env.get("DISPLAY")
    try:
        term.setup()
        if a.shots:
            term.log("front end on %s, driven by the UI driver" % display)
            answer = drive(term, display, a.shots)
            term.log("screenshots in %s" % a.shots)
            return 0 if answer and answer.startswith("签到返回:00=") else 1
        term.log("front end on %s: close it to end the demo" % display)
        number, password = next(iter(OPERATORS.items()))
        term.log("sign in: function code %s, operator %s, password %s (demo only)" % (SIGN_IN_CODE, number, password))
        term.start_front_end().wait()
        return 0
    finally:
        term.close()


if __name__ == "__main__":
    sys.exit(main())
