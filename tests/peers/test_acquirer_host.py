"""Self-test of the test acquirer host: its ciphers against published vectors, its decoder against frames built
here from readable field lists, and every scripted action over a real loopback socket."""

import json
import os
import queue
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

import acquirer_host as ah

MASTER = "0123456789ABCDEFFEDCBA9876543210"
PIN_KEY = "13579BDF02468ACE0F1E2D3C4B5A6978"
MAC_KEY = "2B7E151628AED2A6ABF7158809CF4F3C"
TRACK_KEY = "00112233445566778899AABBCCDDEEFF"
KEYS = {"master_key": MASTER, "pin_key": PIN_KEY, "mac_key": MAC_KEY, "track_key": TRACK_KEY}

CARD = "6222021234567890123"
TRACK2 = CARD + "=49121011234"
SESSION_DIGITS = "31415926535897932384626433832795"
HEAD = b"0808" + b"10020" + b"REG00001" + b"0300400500" + bytes(3)

WAIT = 10.0   # upper bound of every wait in these tests


# -- the request side, built here from readable field lists ---------------------------------------------------------

def bcd(digits):
    digits = digits.replace("=", "D")
    return bytes.fromhex(digits + ("0" if len(digits) % 2 else ""))


def encode(kind, value):
    if kind == "n":
        return bcd(value)
    if kind == "nv1":
        return bytes.fromhex("%02d" % len(value)) + bcd(value)
    if kind == "nv2":
        return bytes.fromhex("%04d" % len(value)) + bcd(value)
    raw = value.encode("gbk") if isinstance(value, str) else value
    if kind in ("a", "b"):
        return raw
    if kind == "av1":
        return bytes.fromhex("%02d" % len(raw)) + raw
    if kind == "av2":
        return bytes.fromhex("%04d" % len(raw)) + raw
    raise ValueError(kind)


def frame(mti, fields, tpdu="6000030000", head=None, mac_key=MAC_KEY):
    """fields: (number, kind, value); kind "mac" appends the MAC over everything before it."""
    bitmap = bytearray(8)
    for num, _, _ in fields:
        bitmap[(num - 1) // 8] |= 0x80 >> ((num - 1) % 8)
    body = bytearray(bytes.fromhex(mti)) + bitmap
    for num, kind, value in sorted(fields, key=lambda f: f[0]):
        body += ah.mac(bytes.fromhex(mac_key), bytes(body)) if kind == "mac" else encode(kind, value)
    msg = bytes.fromhex(tpdu) + b"\x60\x21" + bytes(24) + body
    out = len(msg).to_bytes(2, "big") + msg
    return head + out if head else out


def track_fields(track=TRACK2, digits=SESSION_DIGITS):
    skey = bytes.fromhex(digits)
    packed = bytes.fromhex((track + "F" * (48 - len(track))).replace("=", "D"))
    f35 = b"".join(ah.tdes_encrypt(skey, packed[i:i + 8]) for i in range(0, 24, 8))
    tk = bytes.fromhex(TRACK_KEY)
    f62 = ah.tdes_encrypt(tk, skey[:8]) + ah.tdes_encrypt(tk, skey[8:])
    return [(35, "nv1", f35.hex().upper()), (62, "av2", f62)]


def pin_block(pin="123456", card=CARD, key=PIN_KEY):
    pin_field = bytes.fromhex("06" + pin + "FFFFFFFF")
    pan = bytes.fromhex("0000" + card[-13:-1])
    return ah.tdes_encrypt(bytes.fromhex(key), bytes(a ^ b for a, b in zip(pin_field, pan)))


def sale(stan="000123", amount="000000001234", pin=True, mac_key=MAC_KEY, head=HEAD, f60="22000001"):
    fields = [(3, "n", "000000"), (4, "n", amount), (11, "n", stan), (22, "n", "021" if pin else "022"),
              (25, "n", "00"), (41, "a", "12345678"), (42, "a", "123456789012345"),
              (46, "av2", '[{"SortCode":"D01","SortAmount":"12.34"}]'), (47, "av2", '[{"name":"药品"}]'),
              (49, "a", "156"), (53, "n", "2610000000000000"), (56, "av2", "000001"), (60, "nv2", f60),
              (64, "mac", None)] + track_fields()
    if pin:
        fields += [(26, "n", "06"), (52, "b", pin_block())]
    return frame("0200", fields, head=head, mac_key=mac_key)


def sign_in(method=6, stan="000123", head=None):
    net = "004" if method == 6 else "001"
    return frame("0800", [(11, "n", stan), (41, "a", "12345678"), (42, "a", "123456789012345"),
                          (60, "nv2", "00000001" + net), (63, "av2", "001")], head=head)


def reversal(reason="98", stan="000123"):
    return frame("0400", [(3, "n", "000000"), (4, "n", "000000001234"), (11, "n", stan), (22, "n", "022"),
                          (25, "n", "00"), (39, "a", reason), (41, "a", "12345678"), (42, "a", "123456789012345"),
                          (49, "a", "156"), (53, "n", "2610000000000000"), (60, "nv2", "22000001"),
                          (64, "mac", None)], head=HEAD)


def read_reply(sock, timeout=WAIT):
    """Read one reply as the terminal does (2-byte length, then that many bytes). Returns (bytes, complete)."""
    sock.settimeout(timeout)
    data = b""
    need = 2
    while len(data) < need:
        chunk = sock.recv(need - len(data))
        if not chunk:
            return data, False
        data += chunk
        if len(data) == 2 and need == 2:
            need = 2 + int.from_bytes(data, "big")
    return data, True


def fields_of(reply):
    dec = ah.decode_message(reply[2:])
    return dec["mti"], dec["fields"]


def reply_mac_ok(reply, key=MAC_KEY):
    dec = ah.decode_message(reply[2:])
    start = dec["spans"][64][0]
    return ah.mac(bytes.fromhex(key), reply[2 + 31:2 + start]).hex().upper() == dec["fields"]["64"]


# -- ciphers and schemes -------------------------------------------------------------------------------------------

class CipherTest(unittest.TestCase):

    def test_des_known_answers(self):
        cases = [  # key, plaintext, ciphertext (published DES vectors)
            ("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"),
            ("0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"),
            ("0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"),
            ("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"),
            ("3000000000000000", "1000000000000001", "958E6E627A05557B"),
        ]
        for key, pt, ct in cases:
            with self.subTest(key=key):
                k, p = bytes.fromhex(key), bytes.fromhex(pt)
                self.assertEqual(ah.des_encrypt(k, p).hex().upper(), ct)
                self.assertEqual(ah.des_decrypt(k, bytes.fromhex(ct)), p)

    def test_two_key_triple_des(self):
        k1 = bytes.fromhex("133457799BBCDFF1")
        block = bytes.fromhex("0123456789ABCDEF")
        self.assertEqual(ah.tdes_encrypt(k1 + k1, block), ah.des_encrypt(k1, block))
        self.assertEqual(ah.tdes_decrypt(k1 + k1, block), ah.des_decrypt(k1, block))
        key = bytes.fromhex("0123456789ABCDEFFEDCBA9876543210")
        self.assertEqual(ah.tdes_encrypt(key, block).hex().upper(), "1A4D672DCA6CB335")
        self.assertEqual(ah.tdes_decrypt(key, bytes.fromhex("1A4D672DCA6CB335")), block)

    def test_mac(self):
        key = bytes.fromhex("0123456789ABCDEFFEDCBA9876543210")
        cases = [  # message type 0200 with fields 3, 11 and 64 / 11 and 64 (13 bytes: short last block)
            ("02002020000000000001310000000123", b"831DEFEB"),
            ("02000020000000000001000123", b"154A67B8"),
        ]
        for msg, want in cases:
            with self.subTest(msg=msg):
                self.assertEqual(ah.mac(key, bytes.fromhex(msg)), want)
        # the field-64 bit is set before the MAC is computed, so a message without it gives the same MAC
        self.assertEqual(ah.mac(key, bytes.fromhex("02000020000000000000000123")), b"154A67B8")

    def test_pin_block(self):
        key = bytes.fromhex("0123456789ABCDEFFEDCBA9876543210")
        self.assertEqual(ah.pan_field(CARD), "0000123456789012")
        block = ah.pin_block(key, "123456", CARD)
        self.assertEqual(block.hex().upper(), "2A084C604973D4AE")
        self.assertEqual(ah.decode_pin_block(key, block, CARD), ("123456", None))
        not_format_0 = ah.tdes_encrypt(key, bytes.fromhex("16123456FFFFFFFF"))
        pin, err = ah.decode_pin_block(key, not_format_0, "0" * 13)
        self.assertIsNone(pin)
        self.assertIn("format", err)

    def test_track_and_session_key(self):
        skey = bytes.fromhex(SESSION_DIGITS)
        f35, f62 = track_fields()
        session = ah.ecb_decrypt(bytes.fromhex(TRACK_KEY), f62[2])
        self.assertEqual(session, skey)
        self.assertEqual(ah.decrypt_track2(session, bytes.fromhex(f35[2])), TRACK2)
        # 27 characters are followed by 21 'F' and the separator packs as D
        track = "622202123456789=4912101123"[:27].ljust(27, "0")
        packed = ah.ecb_decrypt(skey, ah.encrypt_track2(skey, track)).hex().upper()
        self.assertEqual(packed, track.replace("=", "D") + "F" * 21)

    def test_working_key_wrap(self):
        master, clear = bytes.fromhex(MASTER), bytes.fromhex(PIN_KEY)
        wrapped = ah.wrap_working_key(master, clear)
        self.assertEqual(ah.tdes_decrypt(master, wrapped[:8]) + ah.tdes_decrypt(master, wrapped[8:]), clear)


# -- decoder -------------------------------------------------------------------------------------------------------

class CodecTest(unittest.TestCase):

    def test_sign_in_frame_bytes(self):
        golden = bytes.fromhex("0050" "6000030000" "6021" + "00" * 24 + "0800" "0020000000C00012" "000123"
                               + b"12345678".hex() + b"123456789012345".hex() + "0011000000010040" "0003303031")
        built = sign_in(method=6)
        self.assertEqual(built, golden)
        dec = ah.decode_message(golden[2:])
        self.assertEqual((dec["mti"], dec["error"], dec["problems"]), ("0800", None, []))
        self.assertEqual(dec["fields"], {"11": "000123", "41": "12345678", "42": "123456789012345",
                                         "60": "00000001004", "63": "001"})

    def test_each_field_kind(self):
        cases = [  # field, kind for the builder here, value sent, value the host records
            (2, "nv1", CARD, CARD),
            (22, "n", "021", "021"),
            (24, "a", "000", "000"),
            (32, "nv1", "48020000", "48020000"),
            (35, "nv1", "AB" * 24, "AB" * 24),
            (36, "nv2", "1234567890", "1234567890"),
            (44, "av1", "01020000".ljust(25), "01020000".ljust(25)),
            (47, "av2", '[{"name":"药品"}]', '[{"name":"药品"}]'),
            (48, "nv2", "0" * 62, "0" * 62),
            (52, "b", bytes.fromhex("0102030405060708"), "0102030405060708"),
            (53, "n", "2610000000000000", "2610000000000000"),
            (60, "nv2", "00000001201", "00000001201"),
            (62, "av2", bytes(range(16)), bytes(range(16)).hex().upper()),
            (63, "av2", "", ""),
        ]
        for num, kind, value, want in cases:
            with self.subTest(field=num):
                dec = ah.decode_message(frame("0200", [(num, kind, value)])[2:])
                self.assertEqual((dec["error"], dec["problems"]), (None, []))
                self.assertEqual(dec["fields"], {str(num): want})

    def test_faults_are_reported(self):
        base = bytes.fromhex("6000030000" "6021") + bytes(24)
        bitmap2 = bytes.fromhex("4000000000000000")     # field 2 only
        bitmap11 = bytes.fromhex("0020000000000000")    # field 11 only
        cases = [  # body, expected error text (or None), expected problem text (or None)
            (base[:20], "shorter than its fixed parts", None),
            (base + b"\x02\x00" + bitmap2 + b"\x21" + bytes(11), "above its maximum", None),
            (base + b"\x02\x00" + bitmap2 + b"\x1A" + bytes(10), "not decimal", None),
            (base + b"\x02\x00" + bitmap2 + b"\x19" + bytes(5), "needs 10 bytes", None),
            (base + b"\x02\x00" + bitmap2 + b"\x03\x12\x34", None, "pad half-byte 4"),
            (base + b"\x02\x00" + bitmap11 + b"\x12\x3A\x00", None, "non-decimal"),
            (base + b"\x02\x00" + bitmap11 + b"\x00\x01\x23\xFF", None, "after the last field"),
            (bytes.fromhex("6000030000") + b"\x61" + bytes(25) + b"\x02\x00" + bytes(8), None, "header"),
        ]
        for body, error, problem in cases:
            with self.subTest(error=error, problem=problem):
                dec = ah.decode_message(body)
                if error:
                    self.assertIn(error, dec["error"] or "")
                else:
                    self.assertIsNone(dec["error"])
                    self.assertTrue(any(problem in p for p in dec["problems"]), dec["problems"])

    def test_expected_fields_and_bitmap(self):
        fields = ah.expected_fields(28, track2=True)
        bitmap = bytearray(8)
        for n in fields:
            bitmap[(n - 1) // 8] |= 0x80 >> ((n - 1) % 8)
        self.assertEqual(bitmap.hex().upper(), "30200480 20C68915".replace(" ", ""))
        self.assertTrue({2, 26, 52} <= set(ah.expected_fields(28, pin=True, keyed19=True)))
        track3 = ah.expected_fields(3, track3=True)
        self.assertIn(36, track3)
        self.assertNotIn(62, track3)
        self.assertEqual(ah.expected_fields(29, pin=True, track2=True), list(ah.TEMPLATES[29][2]))

    def test_classify(self):
        cases = [
            ("0200", {"3": "000000", "46": ""}, ("sale", 28)),
            ("0200", {"3": "000000"}, ("exchange", 1)),
            ("0200", {"3": "200000"}, ("void_sale", 32)),
            ("0200", {"3": "310000"}, ("balance", 3)),
            ("0200", {"3": "311000"}, ("card_inquiry", 35)),
            ("0220", {"3": "200000"}, ("refund", 10)),
            ("0400", {"3": "000000"}, ("reversal", 29)),
            ("0400", {"3": "200000"}, ("reversal", 33)),
            ("0500", {}, ("settlement", 4)),
            ("0320", {"60": "00000001201"}, ("batch_upload", 8)),
            ("0320", {"60": "00000001202"}, ("batch_end", 9)),
            ("0800", {}, ("sign_in", 0)),
            ("5555", {}, ("unknown", None)),
        ]
        for mti, fields, want in cases:
            with self.subTest(mti=mti, fields=fields):
                self.assertEqual(ah.classify(mti, fields), want)


# -- the host over loopback ----------------------------------------------------------------------------------------

class HostTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.tmp.name, "host.jsonl")
        self.host = ah.AcquirerHost(keys=KEYS, log_path=self.log, read_timeout=5.0, hold_limit=WAIT)
        self.port = self.host.start()

    def tearDown(self):
        self.host.stop()
        self.tmp.cleanup()

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=WAIT)

    def send(self, data):
        with self.connect() as s:
            s.sendall(data)
            return read_reply(s)

    def test_sale_is_checked_and_approved(self):
        reply, complete = self.send(sale())
        self.assertTrue(complete)
        req = self.host.wait_for_request(WAIT)
        self.assertEqual((req["kind"], req["trade_type"], req["mac"], req["problems"]), ("sale", 28, "ok", []))
        self.assertEqual(req["head_fields"], {"ver": "0808", "casher": "100200300400500", "counter": "REG00001",
                                              "tail": "000000"})
        self.assertEqual((req["pin"], req["track2"], req["card"]), ("123456", TRACK2, CARD))
        self.assertEqual(req["fields"]["47"], '[{"name":"药品"}]')
        mti, f = fields_of(reply)
        self.assertEqual(mti, "0210")
        for num, want in (("2", CARD), ("3", "000000"), ("4", "000000001234"), ("11", "000123"), ("14", "4912"),
                          ("39", "00"), ("41", "12345678"), ("42", "123456789012345"), ("60", "22000001"),
                          ("63", "CUP")):
            self.assertEqual(f.get(num), want, "field %s" % num)
        self.assertEqual((len(f["37"]), len(f["38"]), f["44"][:8]), (12, 6, "01020000"))
        self.assertTrue(reply_mac_ok(reply))
        self.assertEqual(reply[2:7].hex().upper(), "6000000003")   # TPDU addresses swapped

    def test_request_faults_are_recorded(self):
        self.send(sale(mac_key="00" * 16))
        self.assertEqual(self.host.wait_for_request(WAIT)["mac"], "mismatch")
        wrong_pin = sale().replace(pin_block(), pin_block(key="11" * 16))
        self.send(wrong_pin)
        req = self.host.wait_for_request(WAIT)
        self.assertIsNone(req["pin"])
        self.assertTrue(req["pin_error"])
        with self.connect() as s:
            data = sale()
            s.sendall(data[:60])
            s.shutdown(socket.SHUT_WR)
            got, _ = read_reply(s)
        self.assertEqual(got, b"")
        ex = self.host.wait_for_exchange(WAIT)
        while ex["request"]["complete"]:
            ex = self.host.wait_for_exchange(WAIT)
        self.assertFalse(ex["reply"]["sent"])
        self.assertTrue(any("ended after" in p for p in ex["request"]["problems"]))

    def test_head_is_optional(self):
        for head in (HEAD, None):
            with self.subTest(head=head is not None):
                reply, complete = self.send(sale(head=head))
                req = self.host.wait_for_request(WAIT)
                self.assertEqual((req["head"] is not None, req["kind"], req["mac"]), (head is not None, "sale", "ok"))
                self.assertTrue(complete)

    def test_sign_in_hands_over_working_keys(self):
        master = bytes.fromhex(MASTER)
        for method, size in ((6, 38), (0, 24)):
            with self.subTest(method=method):
                self.host.script({"action": "approve", "batch": "000007"})
                reply, _ = self.send(sign_in(method))
                mti, f = fields_of(reply)
                self.assertEqual((mti, f["39"], f["60"]), ("0810", "00", "00000007" + ("004" if method else "001")))
                self.assertNotIn("64", f)
                keys = bytes.fromhex(f["62"])
                self.assertEqual(len(keys), size)
                if method == 6:
                    pin, mac_key = ah.ecb_decrypt(master, keys[0:16]), ah.ecb_decrypt(master, keys[19:35])
                    self.assertEqual((pin.hex().upper(), mac_key.hex().upper()), (PIN_KEY, MAC_KEY))
                    self.assertEqual(keys[16:19], ah.key_check_value(pin, 3))
                    self.assertEqual(keys[35:38], ah.key_check_value(mac_key, 3))
                else:
                    pin, mac_key = ah.tdes_decrypt(master, keys[0:8]), ah.tdes_decrypt(master, keys[12:20])
                    self.assertEqual((pin.hex().upper(), mac_key.hex().upper()), (PIN_KEY[:16], MAC_KEY[:16]))
                    self.assertEqual(keys[8:12], ah.key_check_value(pin))
                    # after a single-length sign-in the host checks with the first half as K1 = K2
                    self.send(sale(mac_key=MAC_KEY[:16] * 2, pin=False))
                    self.assertEqual(self.host.requests()[-1]["mac"], "ok")

    def test_scripted_replies(self):
        def check_decline(r):
            mti, f = fields_of(r)
            self.assertEqual((mti, f["39"], f["56"]), ("0210", "05", "余额不足"))
            self.assertNotIn("38", f)
            self.assertTrue(reply_mac_ok(r))

        def check_code(code):
            return lambda r: self.assertEqual(fields_of(r)[1]["39"], code)

        def check_mac(first_same, last_same):
            def check(r):
                f = fields_of(r)[1]
                dec = ah.decode_message(r[2:])
                good = ah.mac(bytes.fromhex(MAC_KEY), r[33:2 + dec["spans"][64][0]]).hex().upper()
                self.assertEqual((f["64"][:8] == good[:8], f["64"][8:] == good[8:]), (first_same, last_same))
            return check

        def check_no_mac(r):
            f = fields_of(r)[1]
            self.assertEqual(f["39"], "00")
            self.assertNotIn("64", f)

        def check_overrides(r):
            mti, f = fields_of(r)
            self.assertEqual((mti, f["11"], f["63"]), ("0230", "999999", "CUP001"))
            self.assertNotIn("38", f)

        cases = [  # action, whether the reply is complete, check of what arrived
            ({"action": "decline", "code": "05", "text": "余额不足"}, True, check_decline),
            ({"action": "decline"}, True, check_code("51")),
            ({"action": "settle_request"}, True, check_code("ZA")),
            ({"action": "bad_mac"}, True, check_mac(False, True)),
            ({"action": "bad_mac", "which": "tail"}, True, check_mac(True, False)),
            ({"action": "no_mac"}, True, check_no_mac),
            ({"action": "approve", "fields": {"11": "999999", "63": "CUP001"}, "omit": [38], "mti": "0230"}, True,
             check_overrides),
            ({"action": "approve", "pieces": 3, "gap": 0.05}, True, check_code("00")),
            ({"action": "approve", "chunks": [1, 1, 40], "gap": 0.05}, True, check_code("00")),
            ({"action": "cut", "cut_at": 50}, False, lambda r: self.assertEqual(len(r), 50)),
            ({"action": "garbage"}, True, lambda r: self.assertEqual(r, b"\x00\x30" + b"\xEE" * 48)),
            ({"action": "garbage", "length": 1}, True, lambda r: self.assertEqual(r, b"\x00\x01\xEE")),
            ({"action": "garbage", "bytes": "0001"}, False, lambda r: self.assertEqual(r, b"\x00\x01")),
            ({"action": "close"}, False, lambda r: self.assertEqual(r, b"")),
        ]
        for action, complete, check in cases:
            with self.subTest(action=action):
                self.host.script(action)
                reply, got_all = self.send(sale())
                self.assertEqual(got_all, complete)
                check(reply)
                ex = self.host.wait_for_exchange(WAIT)
                self.assertEqual(ex["reply"]["action"], action["action"])
                if "pieces" in action or "chunks" in action:
                    self.assertGreater(len(ex["reply"]["chunks"]), 2)

    def test_delay_holds_the_reply_back(self):
        self.host.script({"action": "delay", "seconds": 1.5})
        with self.connect() as s:
            s.sendall(sale())
            s.settimeout(0.3)
            with self.assertRaises(socket.timeout):
                s.recv(1)
            reply, complete = read_reply(s)
        self.assertTrue(complete)
        self.assertEqual(fields_of(reply)[1]["39"], "00")

    def test_no_answer_keeps_the_connection_open(self):
        self.host.script("no_answer")
        with self.connect() as s:
            s.sendall(sale())
            s.settimeout(0.5)
            with self.assertRaises(socket.timeout):
                s.recv(1)
        ex = self.host.wait_for_exchange(WAIT)
        self.assertEqual((ex["reply"]["sent"], ex["reply"]["client_closed"]), (False, True))

    def test_queue_matches_and_counts(self):
        self.host.script({"match": {"kind": "reversal"}, "action": "decline", "code": "12"},
                         {"action": "decline", "count": 2})
        codes = []
        for data in (sale(), reversal(), sale(), sale()):
            codes.append(fields_of(self.send(data)[0])[1]["39"])
        self.assertEqual(codes, ["51", "12", "51", "00"])
        self.assertEqual(self.host.pending_actions(), [])
        self.assertEqual(self.host.wait_for_request(WAIT, kind="reversal")["fields"]["39"], "98")
        with self.assertRaises(ValueError):
            self.host.script({"action": "aprove"})

    def test_reversal_is_answered(self):
        reply, _ = self.send(reversal("06"))
        mti, f = fields_of(reply)
        self.assertEqual((mti, f["39"], f["11"], f["4"]), ("0410", "00", "000123", "000000001234"))
        self.assertNotIn("38", f)
        # an empty variable field of a request is not echoed: the terminal refuses zero-length reply fields
        reply, _ = self.send(sale(f60=""))
        f = fields_of(reply)[1]
        self.assertNotIn("60", f)
        self.assertEqual(f["39"], "00")
        req = self.host.wait_for_request(WAIT)
        self.assertEqual((req["kind"], req["trade_type"], req["mac"]), ("reversal", 29, "ok"))

    def test_balance_reply(self):
        self.host.script({"action": "approve", "balances": {"drug": 12345, "nodrug": 55, "credit": 987654}})
        data = frame("0200", [(3, "n", "310000"), (11, "n", "000200"), (22, "n", "022"), (25, "n", "00"),
                              (41, "a", "12345678"), (42, "a", "123456789012345"), (49, "a", "156"),
                              (53, "n", "2610000000000000"), (60, "nv2", "01000001"), (64, "mac", None)]
                     + track_fields(), head=HEAD)
        reply, _ = self.send(data)
        mti, f = fields_of(reply)
        self.assertEqual((mti, f["3"], f["39"]), ("0210", "310000", "00"))
        self.assertEqual((f["54"][2:11], f["54"][11:20]), ("000012345", "000000055"))
        self.assertEqual(f["61"][2:16], "00000000987654")
        cats = json.loads(f["46"])
        self.assertEqual([c["SortCode"] for c in cats], ["D01", "D02", "D03", "D04", "D05", "D06"])
        self.assertTrue(json.loads(f["47"]))
        self.assertIn("62", f)
        self.assertLessEqual(len(reply), ah.MAX_REPLY_TOTAL)
        self.assertTrue(reply_mac_ok(reply))

    def test_settlement_and_batch_upload(self):
        totals = "000000001234" "001" "000000000000" "000" + "0" * 32
        settle = frame("0500", [(11, "n", "000300"), (41, "a", "12345678"), (42, "a", "123456789012345"),
                                (48, "nv2", totals), (49, "a", "156"), (60, "nv2", "00000001201"),
                                (63, "av2", "001")], head=HEAD)
        for balanced, digit in ((True, "1"), (False, "2")):
            with self.subTest(balanced=balanced):
                self.host.script({"action": "approve", "balanced": balanced})
                mti, f = fields_of(self.send(settle)[0])
                self.assertEqual((mti, f["39"], f["48"][30], f["48"][:30]), ("0510", "00", digit, totals[:30]))
                self.assertEqual(f["60"], "00000001201")
                self.assertNotIn("64", f)
                req = self.host.wait_for_request(WAIT)
                self.assertEqual(req["settle_totals"]["debit_amount"], "000000001234")
        entries = "02" + "00" + "000123" + CARD.rjust(20, "0") + "000000001234" \
                       + "00" + "000124" + CARD.rjust(20, "0") + "000000000500"
        upload = frame("0320", [(11, "n", "000301"), (41, "a", "12345678"), (42, "a", "123456789012345"),
                                (48, "nv2", entries), (60, "nv2", "00000001201")])
        mti, f = fields_of(self.send(upload)[0])
        self.assertEqual((mti, f["39"], f["41"]), ("0330", "00", "12345678"))
        req = self.host.wait_for_request(WAIT)
        self.assertEqual(req["kind"], "batch_upload")
        self.assertEqual([(e["trace"], e["card"], e["amount"]) for e in req["upload"]["entries"]],
                         [("000123", CARD, "000000001234"), ("000124", CARD, "000000000500")])
        end = frame("0320", [(11, "n", "000302"), (41, "a", "12345678"), (42, "a", "123456789012345"),
                             (48, "nv2", "0017"), (60, "nv2", "00000001202")])
        self.send(end)
        self.assertEqual(self.host.wait_for_request(WAIT)["upload"], {"total": "0017"})

    def test_card_number_inquiry(self):
        data = frame("0200", [(2, "nv1", "13800138000"), (3, "n", "311000"), (11, "n", "000400"), (25, "n", "00"),
                              (41, "a", "12345678"), (42, "a", "123456789012345"), (49, "a", "156"),
                              (60, "nv2", "01000001"), (64, "mac", None)], head=HEAD)
        cases = [(None, "6222021380013800000"), (["6222020000000000001", "6222020000000000002"],
                                                 "6222020000000000001|6222020000000000002"), ([], None)]
        for cards, want in cases:
            with self.subTest(cards=cards):
                self.host.script({"action": "approve"} if cards is None else {"action": "approve", "cards": cards})
                f = fields_of(self.send(data)[0])[1]
                self.assertEqual((f["39"], f.get("47"), f["2"]), ("00", want, "13800138000"))

    def test_log_file_holds_every_exchange(self):
        self.send(sale())
        self.host.script("close")
        self.send(sale(stan="000124"))
        self.host.wait_for_exchange(WAIT)
        self.host.wait_for_exchange(WAIT)
        with open(self.log, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f]
        self.assertEqual([(r["seq"], r["dir"]) for r in lines], [(1, "request"), (1, "reply"), (2, "request"),
                                                                 (2, "reply")])
        self.assertEqual(lines[0]["fields"]["11"], "000123")
        self.assertEqual(lines[0]["pin"], "******")
        self.assertEqual(self.host.requests()[0]["pin"], "123456")
        self.assertEqual((lines[3]["action"], lines[3]["sent"]), ("close", False))
        self.assertEqual(lines[1]["fields"]["39"], "00")

    def test_waits_are_bounded(self):
        with self.assertRaises(TimeoutError):
            self.host.wait_for_request(0.3)
        with self.assertRaises(TimeoutError):
            self.host.wait_for_exchange(0.3)


# -- the program form ----------------------------------------------------------------------------------------------

class ProgramTest(unittest.TestCase):

    def read_line(self, lines):
        try:
            return lines.get(timeout=WAIT).strip()
        except queue.Empty:
            self.fail("no output from the host program")

    def test_program_serves_scripts_and_stops(self):
        with tempfile.TemporaryDirectory() as tmp:
            paths = {name: os.path.join(tmp, name) for name in ("keys.json", "script.json", "log.jsonl", "port",
                                                                 "control")}
            with open(paths["keys.json"], "w") as f:
                json.dump(KEYS, f)
            with open(paths["script.json"], "w") as f:
                json.dump({"actions": ["decline"]}, f)
            here = os.path.dirname(os.path.abspath(__file__))
            proc = subprocess.Popen([sys.executable, os.path.join(here, "acquirer_host.py"), "--port", "0",
                                     "--keys", paths["keys.json"], "--log", paths["log.jsonl"],
                                     "--script", paths["script.json"], "--control-port", "0",
                                     "--port-file", paths["port"], "--control-port-file", paths["control"]],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            lines = queue.Queue()
            threading.Thread(target=lambda: [lines.put(x) for x in proc.stdout], daemon=True).start()
            try:
                port = int(self.read_line(lines))
                control = int(self.read_line(lines).split()[1])
                with open(paths["port"]) as f:
                    self.assertEqual(int(f.read()), port)
                with open(paths["control"]) as f:
                    self.assertEqual(int(f.read()), control)

                def trade():
                    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as s:
                        s.sendall(sale())
                        return fields_of(read_reply(s)[0])[1]["39"]

                def command(cmd):
                    with socket.create_connection(("127.0.0.1", control), timeout=WAIT) as s:
                        s.sendall((json.dumps(cmd) + "\n").encode())
                        return json.loads(s.makefile("rb").readline())

                self.assertEqual([trade(), trade()], ["51", "00"])
                self.assertTrue(command({"cmd": "script", "actions": ["settle_request"]})["ok"])
                self.assertEqual(trade(), "ZA")
                reqs = command({"cmd": "requests"})["requests"]
                self.assertEqual([r["kind"] for r in reqs], ["sale"] * 3)
                self.assertFalse(command({"cmd": "nonsense"})["ok"])
                proc.send_signal(signal.SIGTERM)
                self.assertEqual(proc.wait(WAIT), 0)
                with open(paths["log.jsonl"], encoding="utf-8") as f:
                    self.assertEqual(len(f.readlines()), 6)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait(WAIT)
                proc.stdout.close()
                proc.stderr.close()

    def test_bad_keys_file_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "keys.json")
            with open(path, "w") as f:
                json.dump({"master_key": "ABC"}, f)
            here = os.path.dirname(os.path.abspath(__file__))
            done = subprocess.run([sys.executable, os.path.join(here, "acquirer_host.py"), "--keys", path],
                                  capture_output=True, text=True, timeout=WAIT)
            self.assertEqual(done.returncode, 2)
            self.assertIn("master_key", done.stderr)


if __name__ == "__main__":
    unittest.main()
