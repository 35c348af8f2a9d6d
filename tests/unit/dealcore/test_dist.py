"""The engine's shipped files in dist/: GBK with CR LF, a text of at most 40 bytes for every result
code the engine and the dispatcher set, receipt templates the printer reads as text only, the
trade names, the bank list, every setting the engine, the PIN pad and the printer read, and no
key file. The lists below are written from the documents, apart from the files."""

import os
import re
import unittest

DIST = os.path.join(os.path.dirname(__file__), "..", "..", "..", "dist")

# Codes the engine's entry and trade flow set, the dispatcher's own, and the host codes the engine
# acts on (forced sign-in) or the test host sends (its default decline).
ENGINE_CODES = ["00", "13", "14", "A0", "M6", "MA", "MB", "MD", "N1", "N2", "N3", "W1", "W2", "W3", "W4", "X1",
                "X5", "Y1", "Y3", "Y4", "Y5", "Y6", "Y7", "Y8", "Z0", "Z1", "Z2", "Z3", "Z4", "Z5", "ZA", "ZB",
                "ZZ"]
DISPATCHER_CODES = ["G5", "G6", "G7", "G8", "G9", "X1", "Y3"]
HOST_CODES = ["58", "77", "94", "99", "51", "96"]

ENGINE_KEYS = [
    "PIN_COM", "HOST_IP", "HOST_PORT", "TERM_ID", "MCHT_ID", "ENABLEWK", "BATCH_NO", "STANS", "CASHER", "PAPER",
    "CUST_NAME", "TIME_OUT", "MCHT_NAME", "MCHT_E_NAME", "PIN_FORMAT_USED", "ENCRYPTION_METHOD_USED", "TPDU",
    "giPrintFormat", "giPrintOneRows", "giPrintTwoRows", "giPrintThreeRows", "giPrintLeft", "PrntEnglishFlag",
    "VER", "MAX_RVS", "CUR_RVS", "giRunMode", "NEEDAMOUNTDLG", "NEEDUNDODLG", "NEEDREFUNDDLG", "NEED_CARD_DLG",
    "NEED_CONFIRMCARD_DLG", "nCardMinLength", "nCardMaxLength", "NEEDHEAD", "IsNeddInqueryPrint",
    "SWIPE_VIEW_DLG", "STAR_CARD", "LEFT_STAR_CARD", "RIGHT_STAR_CARD", "NEEDAUTOLOGIN", "NEEDAUTOSETTLE",
    "LOG_LEVEL", "LOG_FILE_NAME", "DUMP_FILE_NAME", "PIN_KEY", "MAC_KEY"]
PINPAD_KEYS = [
    "PIN_COM", "PIN_TYPE", "MK_INDEX", "PIN_INDEX", "MAC_INDEX", "PRT_DEV", "HOST_IP", "HOST_PORT", "TERM_ID",
    "MCHT_NAME", "MCHT_ID", "PRINT_TITLE", "BATCH_NO", "TRANS", "RPT_TRAN", "PAPER", "TPDU", "TRACK2",
    "CARD_PWD", "TIME_OUT", "MAX_RVS", "CUR_RVS", "RSP_LINE", "APP_TITLE", "WORK_DIR", "LOGIN_DATE",
    "SETTLE_DATE", "PIN_KEY", "MAC_KEY", "NEED_PASSWD_DLG"]
PRINTER_KEYS = ["giPrintMode", "giPrintLPT", "giPrintCOM", "giPrintNameUSB", "giSleepSec", "giSleepROWS"]
# Text limits of the PIN pad's settings (shorter than the number given) and the engine's.
PINPAD_TEXT_LIMIT = {"PRT_DEV": 6, "HOST_IP": 17, "TERM_ID": 9, "MCHT_NAME": 512, "MCHT_ID": 16,
                     "PRINT_TITLE": 41, "BATCH_NO": 7, "TRANS": 7, "RPT_TRAN": 7, "TPDU": 11, "CARD_PWD": 7,
                     "APP_TITLE": 51, "WORK_DIR": 260, "LOGIN_DATE": 9, "SETTLE_DATE": 9, "PIN_KEY": 33,
                     "MAC_KEY": 33}
PINPAD_INTEGERS = ["PIN_COM", "PIN_TYPE", "MK_INDEX", "PIN_INDEX", "MAC_INDEX", "HOST_PORT", "PAPER", "TIME_OUT",
                   "MAX_RVS", "CUR_RVS", "RSP_LINE"]
TRADE_TYPES = ["00", "01", "02", "03", "04", "05", "10", "26", "28", "30", "32"]
PRINTER_CONTROL = re.compile(r"^(P|C0[1-4]|E0[1-5])")


def read(name):
    with open(os.path.join(DIST, name), "rb") as f:
        return f.read()


def lines(name):
    raw = read(name)
    return raw.decode("gbk").split("\r\n")


def sections(name):
    out, current = {}, None
    for line in lines(name):
        m = re.match(r"^\[(.+)\]$", line)
        if m:
            current = out.setdefault(m.group(1), {})
        elif "=" in line and current is not None:
            k, v = line.split("=", 1)
            current[k] = v
    return out


class TextFiles(unittest.TestCase):
    NAMES = ["rspcode.ini", "receipt.fmt", "receipt_settle.fmt", "transTypelist.dat", "banklist.ini",
             "setbench.ini"]

    def test_gbk_with_cr_lf_and_no_bom(self):
        for name in self.NAMES:
            with self.subTest(name):
                raw = read(name)
                raw.decode("gbk")
                self.assertFalse(raw.startswith(b"\xef\xbb\xbf"))
                self.assertTrue(raw.endswith(b"\r\n"))
                self.assertEqual(raw.count(b"\n"), raw.count(b"\r\n"), "every line ends in CR LF")

    def test_no_key_file_is_shipped(self):
        self.assertFalse(os.path.exists(os.path.join(DIST, "key.ini")))


class ResponseTexts(unittest.TestCase):
    def test_every_code_has_a_text_of_at_most_40_bytes(self):
        texts = sections("rspcode.ini")["RETCODE"]
        for code in ENGINE_CODES + DISPATCHER_CODES + HOST_CODES:
            with self.subTest(code):
                self.assertIn(code, texts)
                text = texts[code].encode("gbk")
                self.assertTrue(0 < len(text) <= 40, "%s: %d bytes" % (code, len(text)))


class ReceiptTemplates(unittest.TestCase):
    def check(self, name, codes):
        body = lines(name)[:-1]
        self.assertEqual(body.count("@@"), 1, "one split between the two copies")
        self.assertEqual(body[-1], "##", "the end mark is the last line")
        self.assertEqual(body.count("##"), 1)
        for line in body:
            self.assertLessEqual(len(line.encode("gbk")) + 2, 99, line)
            self.assertIsNone(PRINTER_CONTROL.match(line), "a printer control line: %r" % line)
            # a code at the start would put its value first (a merchant name "P..." is a logo path)
            self.assertFalse(line.startswith("%"), line)
        found = set(int(c) for c in re.findall(r"%(\d+)", "\n".join(body)))
        self.assertTrue(set(codes) <= found, sorted(set(codes) - found))

    def test_trade_receipt(self):
        self.check("receipt.fmt", [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17])

    def test_settlement_receipt(self):
        self.check("receipt_settle.fmt", [1, 2, 3, 7, 8, 20, 21, 22, 23, 24, 25, 26, 27])


class Lists(unittest.TestCase):
    def test_trade_names(self):
        names = sections("transTypelist.dat")["transcode"]
        for t in TRADE_TYPES:
            with self.subTest(t):
                self.assertTrue(names.get(t), t)

    def test_bank_list(self):
        banks = sections("banklist.ini")["CARDBANK"]
        self.assertTrue(banks)
        for code, name in banks.items():
            self.assertRegex(code, r"^\d{4}$")
            self.assertTrue(name)


class Settings(unittest.TestCase):
    def setUp(self):
        self.ini = sections("setbench.ini")
        self.term = self.ini["TERMINF"]

    def test_every_key_the_engine_the_pin_pad_and_the_printer_read(self):
        for key in ENGINE_KEYS + PINPAD_KEYS + PRINTER_KEYS:
            with self.subTest(key):
                self.assertIn(key, self.term)

    def test_pin_pad_values_pass_its_checks(self):
        for key in PINPAD_KEYS:
            with self.subTest(key):
                value = self.term[key].strip(" \t")
                self.assertTrue(value, "the PIN pad refuses an empty value")
                if key in PINPAD_INTEGERS:
                    self.assertTrue(value.isdigit() and int(value) <= 999999)
                if key in PINPAD_TEXT_LIMIT:
                    self.assertLess(len(value.encode("gbk")), PINPAD_TEXT_LIMIT[key])

    def test_self_check_keys_are_present_and_empty(self):
        self.assertEqual(self.ini["WELO"], {"giSwipePass": "", "giSwipeTrack2": ""})

    def test_working_keys_are_no_usable_secret(self):
        for key in ("PIN_KEY", "MAC_KEY"):
            self.assertEqual(set(self.term[key]), {"0"})


if __name__ == "__main__":
    unittest.main()
