"""Fixture of the engine's end-to-end tests: a scratch program folder with the real dealcore.dll,
keyshield.dll and tallyroll.dll, the shipped files, key.ini under the test key-store key and a
setbench.ini pointed at the test acquirer host; the Wine driver that calls PreDealcore as the
dispatcher does; the engine's records read back by the offsets of their tables (written apart
from the C++ header)."""

import os
import shutil
import subprocess
import time

import acquirer_host as ah

DRIVER = os.environ.get("DEALCORE_DRIVER", "")
PROGRAM = os.environ.get("KIVO_PROGRAM_DIR", "")
DATA = os.environ.get("KIVO_TEST_DATA", "/tmp/kivo-testdata")
STUBS = os.environ.get("DEALCORE_STUB_DIR", "")
DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "dist")
WINE = os.environ.get("WINE", "wine")

# the test keys, terminal and card of the codec's host test
from test_codec_host import CARD, MAC_KEY, MASTER, MERCHANT, PIN, PIN_KEY, STORE_KEY, TERM, TRACK2, TRACK_KEY  # noqa: F401
CALL_WAIT = 120.0

# offset, width ("i" a 32-bit integer)
IN = {"tratype": (0, "i"), "pin_flag": (4, "i"), "rspcode": (8, 3), "track2_len": (12, "i"),
      "track3_len": (16, "i"), "track2": (20, 38), "track3": (58, 105), "amount": (163, 13), "platno": (176, 3),
      "storeno": (179, 21), "businessday": (200, 9), "casher": (209, 16), "counter": (225, 16),
      "counter_trace": (241, 7), "orgno": (248, 7), "cardno": (268, 20), "voucher_no": (288, 7),
      "old_reference": (295, 13), "old_date": (308, 12), "reprint_no": (320, 7), "res_bankcode": (327, 5),
      "res_merchant": (332, 16), "res_terminal": (348, 9), "res_batch": (357, 7), "res_trace": (364, 7),
      "res_reference": (371, 13), "res_date": (384, 5), "res_time": (389, 7), "Account_sumlen": (396, "i"),
      "Account_listlen": (400, "i"), "balance_drug": (404, 10), "balance_nodrug": (414, 10),
      "account_credit": (424, 15), "Account_sum": (439, 1000), "Account_list": (1439, 4001)}
IN_SIZE = 5440
DYN = {"void_flag": (0, "i"), "resF000": (4, 2), "resF001": (6, 6), "lenF002": (12, "i"), "resF002": (16, 20),
       "resF003": (36, 6), "resF004": (42, 12), "resF011": (54, 6), "resF012": (60, 6), "resF013": (66, 4),
       "resF037": (264, 12), "resF038": (276, 6), "resF039": (282, 2), "resF041": (284, 8), "resF042": (292, 16),
       "resF044": (312, 28), "lenF056": (5472, "i"), "resF056": (5476, 1000), "resF060": (6480, 12),
       "resF061": (6496, 32), "resF063": (7536, 1016), "counter_trace": (8552, 6), "casher": (8558, 15),
       "platno": (8573, 2), "storeno": (8575, 21), "businessday": (8596, 8), "counter": (8604, 15),
       "track_cardno": (9051, 20), "acct_count": (9087, 5)}
DYN_SIZE = 9092
TERMP_SIZE = 1316
PENDING_SIZE = TERMP_SIZE + IN_SIZE


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wrapped(key_hex):
    return ah.wrap_working_key(bytes.fromhex(MASTER), bytes.fromhex(key_hex)).hex().upper()


def record_fields(raw, table):
    out = {}
    for name, (off, kind) in table.items():
        if kind == "i":
            out[name] = int.from_bytes(raw[off:off + 4], "little", signed=True)
        else:
            out[name] = raw[off:off + kind]
    return out


def text(b):
    """A text field's content up to its first zero byte."""
    return b.split(b"\0", 1)[0].decode("gbk", errors="replace")


def make_in(**fields):
    raw = bytearray(IN_SIZE)
    for name, value in fields.items():
        off, kind = IN[name]
        if kind == "i":
            raw[off:off + 4] = int(value).to_bytes(4, "little", signed=True)
        else:
            data = value.encode("gbk") if isinstance(value, str) else bytes(value)
            if len(data) > kind:
                raise ValueError("%s: %d bytes do not fit %d" % (name, len(data), kind))
            raw[off:off + len(data)] = data
    return bytes(raw)


DEFAULT_SETTINGS = {
    "HOST_IP": "127.0.0.1", "TERM_ID": TERM, "MCHT_ID": MERCHANT, "MCHT_NAME": "测试药房", "BATCH_NO": "000001",
    "STANS": "000100", "PAPER": "2", "TIME_OUT": "5", "MAX_RVS": "3", "CUR_RVS": "0", "ENCRYPTION_METHOD_USED": "6",
    "PIN_FORMAT_USED": "1", "PIN_KEY": wrapped(PIN_KEY), "MAC_KEY": wrapped(MAC_KEY), "NEED_PASSWD_DLG": "0",
    "giRunMode": "2", "NEEDAMOUNTDLG": "0", "NEEDUNDODLG": "0", "NEEDREFUNDDLG": "0", "NEED_CARD_DLG": "0",
    "NEED_CONFIRMCARD_DLG": "0", "nCardMinLength": "13", "nCardMaxLength": "19", "NEEDAUTOLOGIN": "0",
    "NEEDAUTOSETTLE": "0", "LOG_LEVEL": "DEBUG", "LOG_FILE_NAME": "dc", "DUMP_FILE_NAME": "dcdump",
    "giPrintMode": "0", "IsNeddInqueryPrint": "0", "SWIPE_VIEW_DLG": "0",
}


class Call:
    """One PreDealcore call in the driver, running while the test drives its dialogs."""

    def __init__(self, engine, name, raw_in, nodesktop=False):
        self.engine, self.prefix = engine, os.path.join(engine.dir, "calls", name)
        with open(self.prefix + ".req", "wb") as f:
            f.write(raw_in)
        args = [WINE, os.path.join(engine.dir, "dealcore_driver.exe"), "call", win(self.prefix + ".req"),
                win(self.prefix)]
        if nodesktop:
            args.append("--nodesktop")
        self.proc = subprocess.Popen(args, cwd=engine.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def finish(self, timeout=CALL_WAIT):
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("PreDealcore did not return within %.0f s" % timeout)
        if code != 0:
            raise AssertionError("the driver ended with %d" % code)
        with open(self.prefix + ".in", "rb") as f:
            raw_in = f.read()
        with open(self.prefix + ".dyn", "rb") as f:
            raw_dyn = f.read()
        with open(self.prefix + ".txt", encoding="ascii") as f:
            report = dict(line.split("=", 1) for line in f.read().split())
        return Result(int(report["result"]), raw_in, raw_dyn, report)


class Result:
    def __init__(self, result, raw_in, raw_dyn, report):
        self.result, self.raw_in, self.raw_dyn, self.report = result, raw_in, raw_dyn, report
        self.inp = record_fields(raw_in, IN)
        self.dyn = record_fields(raw_dyn, DYN)

    @property
    def code(self):
        return text(self.dyn["resF039"])

    @property
    def message(self):
        return text(self.dyn["resF056"][:40])


class Engine:
    """The scratch program folder of one test class."""

    FILES = ("rspcode.ini", "receipt.fmt", "receipt_settle.fmt", "transTypelist.dat", "banklist.ini")
    STATE = ("tradelog", "tmplog", "receipt.txt", "loginflg.dat", "settleflg.dat", "checkdata.prt", "testtmp.dat")

    def __init__(self, name):
        self.dir = os.path.join(DATA, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        for sub in ("log", "settle", "calls"):
            os.makedirs(os.path.join(self.dir, sub))
        shutil.copy(DRIVER, os.path.join(self.dir, "dealcore_driver.exe"))
        for lib in ("dealcore.dll", "keyshield.dll", "tallyroll.dll"):
            shutil.copy(os.path.join(PROGRAM, lib), os.path.join(self.dir, lib))
        shutil.copytree(os.path.join(PROGRAM, "image"), os.path.join(self.dir, "image"))
        for name in self.FILES:
            shutil.copy(os.path.join(DIST, name), os.path.join(self.dir, name))
        store = bytes.fromhex(STORE_KEY)
        key_ini = "[MASTER_KEY]\r\n%s=%s\r\n[TRK_PROTECT_KEY]\r\n%s=%s\r\n" % (
            TERM, ah.ecb_encrypt(store, bytes.fromhex(MASTER)).hex().upper(),
            TERM, ah.ecb_encrypt(store, bytes.fromhex(TRACK_KEY)).hex().upper())
        with open(os.path.join(self.dir, "key.ini"), "wb") as f:
            f.write(key_ini.encode("ascii"))
        self._calls = 0
        self.run_driver("storekey", STORE_KEY)

    def run_driver(self, *args):
        code = subprocess.call([WINE, os.path.join(self.dir, "dealcore_driver.exe")] + list(args), cwd=self.dir,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=CALL_WAIT)
        if code != 0:
            raise AssertionError("dealcore_driver %s ended with %d" % (args[0], code))

    def close(self):
        try:
            self.run_driver("delkey")
        except AssertionError:
            pass

    def path(self, name):
        return os.path.join(self.dir, name)

    def reset(self, port, welo=None, drop=(), **changes):
        """Fresh state: no journal, pending reversal, flags or receipts; setbench.ini from dist with the
        test settings and changes (a value None leaves the key out; keys in drop are left out too)."""
        for name in self.STATE:
            p = self.path(name)
            if os.path.isdir(p):
                shutil.rmtree(p)
            elif os.path.exists(p):
                os.remove(p)
        for name in os.listdir(self.path("settle")):
            os.remove(os.path.join(self.path("settle"), name))
        self.settings(port, welo=welo, drop=drop, **changes)

    def settings(self, port, welo=None, drop=(), **changes):
        values = dict(DEFAULT_SETTINGS, HOST_PORT=str(port))
        values.update(changes)
        with open(os.path.join(DIST, "setbench.ini"), "rb") as f:
            shipped = f.read().decode("gbk").split("\r\n")
        out, section = [], None
        for line in shipped:
            if line.startswith("["):
                section = line
                if section == "[WELO]":
                    for k in sorted(set(values) - seen):
                        if values[k] is not None and k not in drop:
                            out.append("%s=%s" % (k, values[k]))
                else:
                    seen = set()
                out.append(line)
                continue
            if "=" in line:
                k, v = line.split("=", 1)
                if section == "[TERMINF]":
                    seen.add(k)
                    if k in drop or (k in values and values[k] is None):
                        continue
                    v = values.get(k, v)
                if section == "[WELO]" and welo and k in welo:
                    v = welo[k]
                out.append("%s=%s" % (k, v))
            elif line:
                out.append(line)
        with open(self.path("setbench.ini"), "wb") as f:
            f.write(("\r\n".join(out) + "\r\n").encode("gbk"))

    def setting(self, key, section="[TERMINF]"):
        with open(self.path("setbench.ini"), "rb") as f:
            lines = f.read().decode("gbk").split("\r\n")
        current = None
        for line in lines:
            if line.startswith("["):
                current = line
            elif current == section and line.startswith(key + "="):
                return line.split("=", 1)[1]
        return None

    def start(self, tratype, nodesktop=False, **fields):
        self._calls += 1
        fields.setdefault("casher", "10020OPERATOR01")
        fields.setdefault("counter", "REG00001")
        fields.setdefault("amount", "000000012345")
        fields.setdefault("businessday", time.strftime("%Y%m%d"))
        return Call(self, "c%04d" % self._calls, make_in(tratype=tratype, **fields), nodesktop=nodesktop)

    def call(self, tratype, **fields):
        return self.start(tratype, **fields).finish()

    def journal(self):
        p = self.path("tradelog")
        if not os.path.exists(p):
            return []
        with open(p, "rb") as f:
            raw = f.read()
        return [record_fields(raw[i:i + DYN_SIZE], DYN) for i in range(0, len(raw) - DYN_SIZE + 1, DYN_SIZE)]

    def exists(self, name):
        return os.path.exists(self.path(name))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def logs(self):
        """Everything the engine and its libraries logged and dumped, as bytes."""
        out = b""
        for name in sorted(os.listdir(self.path("log"))):
            with open(os.path.join(self.path("log"), name), "rb") as f:
                out += f.read()
        return out
