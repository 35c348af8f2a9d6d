"""The engine's codec against the test acquirer host. The codec probe (a Windows program under Wine, with the
real keyshield.dll and tallyroll.dll beside it) builds each request; this test sends it to the host over
loopback, where the host's own decoder, MAC, PIN-block and track checks judge it, and feeds the host's reply
back to the probe's parser. The record offsets below are written from the record tables, apart from the
C++ header, so the probe's records are checked too."""

import os
import shutil
import socket
import subprocess
import unittest

import acquirer_host as ah

PROBE = os.environ.get("DEALCORE_PROBE", "")
PROGRAM = os.environ.get("KIVO_PROGRAM_DIR", "")
DATA = os.environ.get("KIVO_TEST_DATA", "/tmp/kivo-testdata")

STORE_KEY = "0123456789ABCDEFFEDCBA9876543210"
MASTER = "1C587F1C13924FEF6D0E1D3A4B5C6F70"
PIN_KEY = "3132333435363738FEDCBA9876543210"
MAC_KEY = "0F1E2D3C4B5A69788796A5B4C3D2E1F0"
TRACK_KEY = "89ABCDEF01234567A1B2C3D4E5F60718"
NEW_PIN_KEY = "A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8"
NEW_MAC_KEY = "C1C2C3C4C5C6C7C8D1D2D3D4D5D6D7D8"
TERM = "12345678"
MERCHANT = "898440100000001"
CARD = "6222021234567890123"
TRACK2 = CARD + "=4912101"
PIN = "123456"
WAIT = 20.0

# offsets and widths of the fields used here (InData, TermParams, DynData)
IN = {"tratype": (0, "i"), "pin_flag": (4, "i"), "rspcode": (8, 3), "track2_len": (12, "i"),
      "track3_len": (16, "i"), "track2": (20, 38), "track3": (58, 105), "amount": (163, 13), "casher": (209, 16),
      "counter": (225, 16), "counter_trace": (241, 7), "orgno": (248, 7), "cardno": (268, 20),
      "old_reference": (295, 13), "old_date": (308, 12), "reprint_no": (320, 7), "Account_sumlen": (396, "i"),
      "Account_listlen": (400, "i"), "Account_sum": (439, 1000), "Account_list": (1439, 4001)}
TERMP = {"sbatchno": (1097, 7), "stan": (1104, 7), "pinblock": (1111, 9), "encrypt_method": (1232, "i"),
         "pin_format": (1228, "i")}
DYN = {"resF000": (4, 2), "resF001": (6, 6), "lenF002": (12, "i"), "resF002": (16, 20), "resF003": (36, 6),
       "resF004": (42, 12), "resF011": (54, 6), "resF012": (60, 6), "resF013": (66, 4), "resF014": (70, 4),
       "resF037": (264, 12), "resF038": (276, 6), "resF039": (282, 2), "resF041": (284, 8), "resF042": (292, 16),
       "lenF044": (308, "i"), "resF044": (312, 28), "lenF046": (340, "i"), "resF046": (344, 1000),
       "lenF047": (1344, "i"), "resF047": (1348, 4000), "lenF048": (5348, "i"), "resF048": (5352, 62),
       "resF049": (5414, 3), "resF054": (5449, 23), "lenF060": (6476, "i"), "resF060": (6480, 12),
       "lenF061": (6492, "i"), "resF061": (6496, 32), "lenF062": (6528, "i"), "resF062": (6532, 1000),
       "lenF063": (7532, "i"), "resF063": (7536, 1016)}
ORIG_F037, ORIG_F038 = 264, 276
DYN_SIZE = 9092
EXPIRY_MASK = 0x5A


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wrapped(key_hex, under=MASTER):
    return ah.wrap_working_key(bytes.fromhex(under), bytes.fromhex(key_hex)).hex().upper()


def settings(**changes):
    items = [("PIN_COM", "1"), ("PIN_TYPE", "0"), ("MK_INDEX", "1"), ("PIN_INDEX", "1"), ("MAC_INDEX", "2"),
             ("PRT_DEV", "LPT1"), ("HOST_IP", "127.0.0.1"), ("HOST_PORT", "6000"), ("TERM_ID", TERM),
             ("MCHT_NAME", "测试药房"), ("MCHT_ID", MERCHANT), ("PRINT_TITLE", "购物凭单"), ("BATCH_NO", "000001"),
             ("TRANS", "000017"), ("RPT_TRAN", "000016"), ("PAPER", "1"), ("TPDU", "6000030000"),
             ("TRACK2", "0000000000000000000"), ("CARD_PWD", "000000"), ("TIME_OUT", "60"), ("MAX_RVS", "3"),
             ("CUR_RVS", "0"), ("RSP_LINE", "1"), ("APP_TITLE", "收银台"), ("WORK_DIR", "C:\\kivo"),
             ("LOGIN_DATE", "20240301"), ("SETTLE_DATE", "20240301"), ("PIN_KEY", wrapped(PIN_KEY)),
             ("MAC_KEY", wrapped(MAC_KEY)), ("NEED_PASSWD_DLG", "0"), ("STANS", "000123"),
             ("ENCRYPTION_METHOD_USED", "6"), ("PIN_FORMAT_USED", "1"), ("VER", "0808"), ("LOG_LEVEL", "DEBUG"),
             ("LOG_FILE_NAME", "dc"), ("DUMP_FILE_NAME", "dcdump")]
    d = dict(items)
    d.update(changes)
    text = "[TERMINF]\r\n" + "".join("%s=%s\r\n" % kv for kv in d.items()) + "[WELO]\r\ngiSwipePass=\r\n"
    return text.encode("gbk")


class Probe:
    """The codec probe under Wine: one command line in, one result line out."""

    def __init__(self, folder):
        self.proc = subprocess.Popen(["wine", os.path.join(folder, "dealcore_probe.exe")], cwd=folder,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def cmd(self, line):
        self.proc.stdin.write((line + "\n").encode("ascii"))
        self.proc.stdin.flush()
        out = self.proc.stdout.readline().decode("latin-1").strip()
        if not out:
            raise RuntimeError("the probe ended on %r" % line)
        if out.startswith("error"):
            raise RuntimeError("probe: %s (%s)" % (out, line))
        return out

    def close(self):
        try:
            self.cmd("delkey")
            self.proc.stdin.write(b"quit\n")
            self.proc.stdin.flush()
        except (OSError, RuntimeError):
            pass
        try:
            self.proc.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def _value(width, value):
    raw = value.encode("gbk") if isinstance(value, str) else bytes(value)
    if len(raw) > width:
        raise ValueError("%r is wider than %d" % (value, width))
    return raw.ljust(width, b"\0")


class CodecAgainstHost(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        if not PROBE or not PROGRAM:
            raise unittest.SkipTest("DEALCORE_PROBE and KIVO_PROGRAM_DIR name the probe and the program folder")
        cls.dir = os.path.join(DATA, "dealcore_codec_host")
        shutil.rmtree(cls.dir, ignore_errors=True)
        os.makedirs(os.path.join(cls.dir, "log"))
        shutil.copy(PROBE, os.path.join(cls.dir, "dealcore_probe.exe"))
        for lib in ("keyshield.dll", "tallyroll.dll"):
            shutil.copy(os.path.join(PROGRAM, lib), os.path.join(cls.dir, lib))
        store = bytes.fromhex(STORE_KEY)
        key_ini = "[MASTER_KEY]\r\n%s=%s\r\n[TRK_PROTECT_KEY]\r\n%s=%s\r\n" % (
            TERM, ah.ecb_encrypt(store, bytes.fromhex(MASTER)).hex().upper(),
            TERM, ah.ecb_encrypt(store, bytes.fromhex(TRACK_KEY)).hex().upper())
        with open(os.path.join(cls.dir, "key.ini"), "wb") as f:
            f.write(key_ini.encode("ascii"))
        cls.write_settings()
        cls.host = ah.AcquirerHost(keys={"master_key": MASTER, "pin_key": PIN_KEY, "mac_key": MAC_KEY,
                                         "track_key": TRACK_KEY}, log_path=os.path.join(cls.dir, "host.jsonl"))
        cls.host.start()
        cls.probe = Probe(cls.dir)
        paths = cls.probe.cmd("paths").split()
        assert paths[1] == win(os.path.join(cls.dir, "setbench.ini")), paths
        assert cls.probe.cmd("storekey " + STORE_KEY) == "storekey 0"

    @classmethod
    def tearDownClass(cls):
        cls.probe.close()
        cls.host.stop()

    @classmethod
    def write_settings(cls, **changes):
        with open(os.path.join(cls.dir, "setbench.ini"), "wb") as f:
            f.write(settings(**changes))

    def setUp(self):
        self.write_settings()
        self.host.set_keys(pin_key=PIN_KEY, mac_key=MAC_KEY)
        self.host.clear_script()
        self.assertEqual(self.probe.cmd("reset"), "reset")
        self.assertEqual(self.probe.cmd("initcfg"), "initcfg 0")
        self.assertEqual(self.probe.cmd("bind"), "bind 0")

    # -- the probe's records ---------------------------------------------------------------------------------------
    def put(self, area, table, name, value):
        off, kind = table[name]
        if kind == "i":
            self.assertEqual(self.probe.cmd("pokeint %s %d %d" % (area, off, value)), "ok")
        else:
            self.assertEqual(self.probe.cmd("poke %s %d %s" % (area, off, _value(kind, value).hex())), "ok")

    def trade(self, tratype, **fields):
        self.put("in", IN, "tratype", tratype)
        self.put("in", IN, "amount", fields.pop("amount", "000000012345"))
        self.put("in", IN, "casher", fields.pop("casher", "10020OPERATOR01"))
        self.put("in", IN, "counter", fields.pop("counter", "REG00001"))
        for name, value in fields.items():
            self.put("in", IN, name, value)

    def with_track2(self, track=TRACK2):
        self.put("in", IN, "track2", track)
        self.put("in", IN, "track2_len", len(track))
        self.put("in", IN, "cardno", track.split("=")[0])

    def with_pin(self):
        self.put("in", IN, "pin_flag", 1)
        self.assertEqual(self.probe.cmd("pinauto " + PIN), "pinauto 1")

    def dyn(self):
        raw = bytes.fromhex(self.probe.cmd("peek dyn 0 %d" % DYN_SIZE).split()[1])
        self.assertEqual(len(raw), DYN_SIZE)
        out = {}
        for name, (off, kind) in DYN.items():
            if kind == "i":
                out[name] = int.from_bytes(raw[off:off + 4], "little", signed=True)
            else:
                out[name] = raw[off:off + kind]
        return out

    def term(self, name):
        off, width = TERMP[name]
        return bytes.fromhex(self.probe.cmd("peek term %d %d" % (off, width)).split()[1])

    # -- the channel: HostHead + frame to the host, its reply back --------------------------------------------------
    def exchange(self, short_head=False):
        out = self.probe.cmd("build short" if short_head else "build").split()
        self.assertEqual(len(out), 3, "build failed: %s" % out)
        wire = bytes.fromhex(out[2])
        self.assertEqual(int(out[1]), len(wire) - 30)
        with socket.create_connection(("127.0.0.1", self.host.port), timeout=WAIT) as s:
            s.sendall(wire)
            reply = b""
            need = 2
            while len(reply) < need:
                chunk = s.recv(need - len(reply))
                if not chunk:
                    break
                reply += chunk
                if len(reply) == 2:
                    need = 2 + int.from_bytes(reply, "big")
        req = self.host.wait_for_request(timeout=WAIT)
        self.assertTrue(req["complete"], req["problems"])
        return wire, req, reply

    def parse(self, reply):
        return int(self.probe.cmd("parse " + reply.hex()).split()[1])

    # -- judging a request --------------------------------------------------------------------------------------------
    def check_request(self, req, ttype, values, pin=False, track2=False, track3=False, keyed19=False, mac=True):
        want = ah.TEMPLATES[ttype]
        self.assertEqual(req["mti"], want[0])
        self.assertEqual(req["trade_type"], ttype)
        fields = sorted(int(n) for n in req["fields"])
        self.assertEqual(fields, ah.expected_fields(ttype, pin=pin, track2=track2, track3=track3, keyed19=keyed19))
        if "3" in req["fields"]:
            self.assertEqual(req["fields"]["3"], want[1])
        for num, value in values.items():
            self.assertEqual(req["fields"].get(str(num)), value, "field %s" % num)
        self.assertEqual(req["mac"], "ok" if mac else "absent", req["problems"])
        self.assertEqual(req["tpdu"], "6000030000")
        self.assertEqual(req["header"], "6021" + "0" * 48)
        bad = [p for p in req["problems"] if "MAC" in p or "PIN" in p or "non-decimal" in p or "pad" in p]
        self.assertEqual(bad, [])

    def common(self):
        return {11: "000123", 41: TERM, 42: MERCHANT}

    # -- the tests -------------------------------------------------------------------------------------------------
    def test_sale_variants_decode_to_the_text(self):
        json_sum = '[{"SortCode":"D01","SortAmount":"123.45"}]'
        json_list = '[{"name":"板蓝根","amount":"123.45"}]'
        cases = [
            ("track 2, no PIN", dict(track2=True), "022"),
            ("track 2 and PIN", dict(track2=True, pin=True), "021"),
            ("19-digit keyed card and PIN", dict(keyed19=True, pin=True), "011"),
            ("19-digit keyed card, no PIN", dict(keyed19=True), "012"),
            ("10-character entry as track 3", dict(track3=True), "820"),
        ]
        for what, opts, mode in cases:
            with self.subTest(what):
                self.setUp()
                self.trade(28, counter_trace="654321", Account_sum=json_sum,
                           Account_sumlen=len(json_sum.encode("gbk")), Account_list=json_list,
                           Account_listlen=len(json_list.encode("gbk")))
                if opts.get("track2"):
                    self.with_track2()
                if opts.get("keyed19"):
                    self.put("in", IN, "cardno", CARD)
                if opts.get("track3"):
                    self.put("in", IN, "track3", "1234567890")
                    self.put("in", IN, "track3_len", 10)
                if opts.get("pin"):
                    self.with_pin()
                wire, req, reply = self.exchange()
                self.assertEqual(req["head_fields"], {"ver": "0808", "casher": "10020OPERATOR01", "counter": "REG00001",
                                                      "tail": "000000"})
                values = {**self.common(), **{3: "000000", 4: "000000012345", 22: mode, 25: "00", 46: json_sum,
                                                47: json_list, 49: "156", 53: "1600000000000000", 56: "654321",
                                                60: "22000001" + ("0009" if opts.get("track3") else "")}}
                if opts.get("pin"):
                    values[26] = "06"
                if opts.get("keyed19"):
                    values[2] = CARD
                if opts.get("track3"):
                    values[36] = "1234567890"
                self.check_request(req, 28, values, pin=bool(opts.get("pin")), track2=bool(opts.get("track2")),
                                   track3=bool(opts.get("track3")), keyed19=bool(opts.get("keyed19")))
                if opts.get("track2"):
                    self.assertEqual(req["track2"], TRACK2)
                if opts.get("pin"):
                    self.assertEqual(req["pin"], PIN)
                # the host's reply parses into the members named
                self.assertEqual(self.parse(reply), 1)
                dec = ah.decode_message(reply[2:])["fields"]
                d = self.dyn()
                self.assertEqual(d["resF001"], b"0210\0\0")
                self.assertEqual(d["resF039"], b"00")
                self.assertEqual(d["resF011"], b"000123")
                self.assertEqual(d["resF041"], TERM.encode())
                self.assertEqual(d["resF042"], MERCHANT.encode() + b"\0")
                self.assertEqual(d["resF003"], b"000000")
                self.assertEqual(d["resF004"], b"000000012345")
                self.assertEqual(d["resF012"], dec["12"].encode())
                self.assertEqual(d["resF013"], dec["13"].encode())
                self.assertEqual(d["resF037"], dec["37"].encode())
                self.assertEqual(d["resF038"], dec["38"].encode())
                self.assertEqual(d["lenF044"], len(dec["44"]))
                self.assertEqual(d["resF044"][:d["lenF044"]], dec["44"].encode())
                self.assertEqual(d["resF060"][:d["lenF060"]], b"22000001" + (b"0009" if opts.get("track3") else b""))
                self.assertEqual(d["resF063"][:d["lenF063"]], b"CUP")
                if "2" in dec:
                    self.assertEqual(d["lenF002"], len(dec["2"]))
                    self.assertEqual(d["resF002"][:d["lenF002"]], dec["2"].encode())
                if "14" in dec:
                    self.assertEqual(bytes(c ^ EXPIRY_MASK for c in d["resF014"]), dec["14"].encode())

    def test_other_trades_decode_to_the_text(self):
        b = "000001"
        orig = ("REF000000001", "AB12CD")
        cases = [
            # (type, fields set, opts, values, MAC, short head)
            (32, dict(orgno="000045"), dict(track2=True),
             {3: "200000", 4: "000000012345", 22: "022", 37: orig[0], 38: orig[1], 60: "23" + b + "000",
              61: b + "000045"}, True, False),
            (3, {}, dict(track2=True, pin=True), {3: "310000", 22: "021", 26: "06", 60: "01" + b}, True, False),
            (10, dict(old_reference="123456789012", old_date="0301"), dict(track2=True),
             {3: "200000", 4: "000000012345", 37: "123456789012", 60: "25" + b, 61: b + "000000" + "0301",
              63: "000"}, True, False),
            (2, dict(orgno="000046"), dict(track2=True),
             {3: "200808", 24: "000", 37: orig[0], 60: "23" + b + "000", 61: b + "000046"}, True, False),
            (30, dict(orgno="000047"), dict(track2=True),
             {3: "180008", 24: "000", 37: orig[0], 60: "20" + b + "003000", 61: b + "000047"}, True, False),
            (1, {}, dict(track2=True), {3: "000000", 60: "22" + b}, True, False),
            (26, dict(cardno=CARD), {}, {2: CARD, 3: "280008", 60: "21" + b}, True, False),
            (35, dict(cardno="12345678901"), {}, {2: "12345678901", 3: "311000", 25: "00", 60: "01" + b}, True, True),
            (5, {}, {}, {60: "00" + b + "002"}, False, False),
            # reversals of each type that keeps a pending reversal (28, 32, 2, 30, 1, 26): the stored reason
            # goes as field 39, the template as it is
            (29, dict(rspcode="98"), dict(track2=True), {3: "000000", 39: "98", 22: "022", 60: "22" + b}, True, True),
            (33, dict(rspcode="06"), dict(track2=True), {3: "200000", 39: "06", 60: "23" + b + "000"}, True, True),
            (7, dict(rspcode="06"), dict(track2=True), {3: "200808", 39: "06", 60: "23" + b + "000"}, True, True),
            (31, dict(rspcode="A0", orgno="000047"), dict(track2=True),
             {3: "180008", 39: "A0", 60: "20" + b + "003000", 61: b + "000047"}, True, True),
            (6, dict(rspcode="96"), dict(track2=True), {3: "000808", 39: "96", 60: "22" + b}, True, True),
            (27, dict(rspcode="98", cardno=CARD), {}, {2: CARD, 3: "280008", 39: "98", 60: "21" + b}, True, True),
        ]
        for ttype, fields, opts, values, mac, short in cases:
            with self.subTest(trade_type=ttype):
                self.setUp()
                self.trade(ttype, **fields)
                self.assertEqual(self.probe.cmd("poke orig %d %s" % (ORIG_F037, orig[0].encode().hex())), "ok")
                self.assertEqual(self.probe.cmd("poke orig %d %s" % (ORIG_F038, orig[1].encode().hex())), "ok")
                if opts.get("track2"):
                    self.with_track2()
                if opts.get("pin"):
                    self.with_pin()
                wire, req, reply = self.exchange(short_head=short)
                self.assertEqual(req["head_fields"]["counter"], "REG00001")
                if short:
                    self.assertEqual(wire[17:30], bytes(13))
                v = {**self.common(), **values}
                if 49 in ah.TEMPLATES[ttype][2]:
                    v[49] = "156"
                if 53 in ah.TEMPLATES[ttype][2]:
                    v[53] = "1600000000000000"
                self.check_request(req, ttype, v, pin=bool(opts.get("pin")), track2=bool(opts.get("track2")),
                                   mac=mac)
                if ttype in (26, 27):
                    self.assertRegex(req["fields"]["12"], r"^[0-2]\d[0-5]\d[0-5]\d$")
                    self.assertRegex(req["fields"]["13"], r"^[01]\d[0-3]\d$")
                if opts.get("track2") and 62 in ah.expected_fields(ttype, track2=True):
                    self.assertEqual(req["track2"], TRACK2)
                if opts.get("pin"):
                    self.assertEqual(req["pin"], PIN)
                self.assertEqual(self.parse(reply), 1)
                self.assertEqual(self.dyn()["resF011"], b"000123")

    def test_settlement_and_batch_upload(self):
        totals = "000000012345" "001" "000000000500" "001" "0" + "0" * 31
        self.trade(4)
        self.assertEqual(self.probe.cmd("poke f48 0 " + totals.encode().hex()), "ok")
        wire, req, reply = self.exchange()
        self.check_request(req, 4, {**self.common(), **{48: totals, 49: "156", 60: "00000001201", 63: "001"}},
                           mac=False)
        self.assertEqual(req["settle_totals"]["debit_amount"], "000000012345")
        self.assertEqual(self.parse(reply), 1)
        d = self.dyn()
        self.assertEqual(d["resF001"], b"0510\0\0")
        self.assertEqual(d["lenF048"], 62)
        self.assertEqual(d["resF048"][30:31], b"1")      # balanced: no upload needed
        self.assertEqual(d["resF060"][8:11], b"201")

        entries = "02" + "00" + "000120" + CARD.rjust(20, "0") + "000000012345" \
                       + "00" + "000121" + "6222020000000000001".rjust(20, "0") + "000000000500"
        self.setUp()
        self.trade(8)
        self.assertEqual(self.probe.cmd("poke batch 0 " + entries.encode().hex()), "ok")
        self.assertEqual(self.probe.cmd("batchlen %d" % len(entries)), "ok")
        wire, req, reply = self.exchange(short_head=True)
        self.check_request(req, 8, {**self.common(), **{48: entries, 60: "00000001201"}}, mac=False)
        self.assertEqual([e["trace"] for e in req["upload"]["entries"]], ["000120", "000121"])
        self.assertEqual(req["upload"]["entries"][0]["card"], CARD)
        self.assertEqual(self.parse(reply), 1)
        self.assertEqual(self.dyn()["resF001"], b"0330\0\0")

        self.setUp()
        self.trade(9)
        self.assertEqual(self.probe.cmd("poke batch 0 " + b"0002".hex()), "ok")
        self.assertEqual(self.probe.cmd("batchlen 4"), "ok")
        wire, req, reply = self.exchange(short_head=True)
        self.check_request(req, 9, {**self.common(), **{48: "0002", 60: "00000001202"}}, mac=False)
        self.assertEqual(req["upload"], {"total": "0002"})

    def test_balance_reply_fills_the_balances(self):
        self.trade(3)
        self.with_track2()
        self.host.script({"action": "approve", "balances": {"drug": 12345, "nodrug": 55, "credit": 100000}})
        wire, req, reply = self.exchange()
        self.assertEqual(self.parse(reply), 1)
        dec = ah.decode_message(reply[2:])["fields"]
        d = self.dyn()
        self.assertEqual(d["resF054"][2:20], b"000012345000000055")
        self.assertEqual(d["resF061"][2:16], b"00000000100000")
        self.assertEqual(d["resF046"][:d["lenF046"]], dec["46"].encode("gbk"))
        self.assertEqual(d["resF047"][:d["lenF047"]], dec["47"].encode("gbk"))
        self.assertEqual(d["lenF062"], 14)          # kept for a balance inquiry only

    def test_card_inquiry_reply_lists_the_cards(self):
        self.trade(35, cardno="12345678901")
        self.host.script({"action": "approve", "cards": ["6222021234567890123", "6222020000000000001"]})
        wire, req, reply = self.exchange(short_head=True)
        self.assertEqual(self.parse(reply), 1)
        d = self.dyn()
        self.assertEqual(d["resF047"][:d["lenF047"]], b"6222021234567890123|6222020000000000001")

    def test_wrong_mac_takes_the_a0_path(self):
        cases = [("first four characters spoilt", {"action": "bad_mac"}, b"A0"),
                 ("only the last four spoilt", {"action": "bad_mac", "which": "tail"}, b"00"),
                 ("declined with a good MAC", {"action": "decline", "code": "51"}, b"51")]
        for what, action, code in cases:
            with self.subTest(what):
                self.setUp()
                self.trade(28, counter_trace="000001")
                self.with_track2()
                self.host.script(action)
                wire, req, reply = self.exchange()
                self.assertEqual(self.parse(reply), 1)
                self.assertEqual(self.dyn()["resF039"], code)

    def test_cut_or_garbled_replies_are_unparsable(self):
        self.trade(28, counter_trace="000001")
        self.with_track2()
        wire, req, reply = self.exchange()
        for what, bad in [("cut in the middle", reply[:len(reply) // 2]),
                          ("shorter than the fixed parts", b"\x00\x10" + reply[2:18]),
                          ("garbage", b"\x00\x30" + b"\xEE" * 48)]:
            with self.subTest(what):
                self.assertEqual(self.parse(bad), -1)
                d = self.dyn()
                for name, (off, kind) in DYN.items():
                    if name.startswith("len"):
                        self.assertLessEqual(d[name], DYN["res" + name[3:]][1])

    def test_sign_in_keys_reach_the_key_settings_and_the_next_sale(self):
        # single DES first: the host keeps the key length of the last sign-in for what follows
        for method, net in ((0, "001"), (6, "004")):
            with self.subTest(method=method):
                self.write_settings(ENCRYPTION_METHOD_USED=str(method))
                self.assertEqual(self.probe.cmd("initcfg"), "initcfg 0")
                self.host.set_keys(pin_key=PIN_KEY, mac_key=MAC_KEY)
                self.trade(0)
                self.host.script({"action": "approve", "batch": "000007",
                                  "new_keys": {"pin_key": NEW_PIN_KEY, "mac_key": NEW_MAC_KEY}})
                wire, req, reply = self.exchange()
                self.check_request(req, 0, {**self.common(), **{60: "00000001" + net, 63: "001"}}, mac=False)
                self.assertEqual(self.parse(reply), 1)
                self.assertEqual(self.dyn()["resF039"], b"00")
                # the batch of the reply replaces BATCH_NO
                self.assertEqual(self.term("sbatchno"), b"000007\0")
                with open(os.path.join(self.dir, "setbench.ini"), "rb") as f:
                    ini = f.read().decode("gbk")
                self.assertIn("BATCH_NO=000007\r\n", ini)
                # the key buffers hold the keys as the host sent them; WriteWkey stores them
                pin_buf, mac_buf = (bytes.fromhex(x) for x in self.probe.cmd("keys").split()[1:])
                if method == 6:
                    want_pin, want_mac = wrapped(NEW_PIN_KEY), wrapped(NEW_MAC_KEY)
                else:
                    single = lambda k: ah.tdes_encrypt(bytes.fromhex(MASTER), bytes.fromhex(k)[:8]).hex().upper()
                    want_pin, want_mac = single(NEW_PIN_KEY) * 2, single(NEW_MAC_KEY) * 2
                self.assertEqual(pin_buf[:16].hex().upper(), want_pin)
                self.assertEqual(mac_buf[:16].hex().upper(), want_mac)
                self.assertEqual(self.probe.cmd("wkey"), "wkey 0")
                with open(os.path.join(self.dir, "setbench.ini"), "rb") as f:
                    ini = f.read().decode("gbk")
                self.assertIn("PIN_KEY=%s\r\n" % want_pin, ini)
                self.assertIn("MAC_KEY=%s\r\n" % want_mac, ini)
                # a later sale's MAC and PIN block verify at the host with the new keys
                self.assertEqual(self.probe.cmd("initcfg"), "initcfg 0")
                self.trade(28, counter_trace="000002")
                self.with_track2()
                self.with_pin()
                wire, req, reply = self.exchange()
                self.assertEqual(req["mac"], "ok", req["problems"])
                self.assertEqual(req["pin"], PIN)
                self.assertEqual(req["fields"]["60"], "22000007")
                self.assertEqual(self.parse(reply), 1)
                self.assertEqual(self.dyn()["resF039"], b"00")

    def test_logs_hold_no_card_number_or_track(self):
        self.trade(28, counter_trace="000001")
        self.put("in", IN, "cardno", CARD)
        self.with_pin()
        wire, req, reply = self.exchange()
        self.assertEqual(self.parse(reply), 1)
        logs = ""
        for name in os.listdir(os.path.join(self.dir, "log")):
            with open(os.path.join(self.dir, "log", name), "rb") as f:
                logs += f.read().decode("gbk", errors="replace")
        self.assertIn("ISO8583_BuildFrame", logs)
        packed = "".join(logs.split())
        self.assertNotIn(CARD, logs)
        self.assertNotIn(ah.pack_digits(CARD).hex().upper(), packed)
        self.assertNotIn(req["fields"]["52"], packed)


if __name__ == "__main__":
    unittest.main()
