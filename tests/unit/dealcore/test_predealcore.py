"""PreDealcore as the dispatcher calls it: the Wine driver loads dealcore.dll from a scratch program folder
with the real PIN pad and printer libraries, the test acquirer host answers on loopback, and the engine's
dialogs are driven on the test display. Each test starts from an empty journal and fresh settings."""

import os
import re
import time
import unittest

import acquirer_host as ah
import engine_fixture as ef
from engine_fixture import CARD, MERCHANT, PIN, TERM, TRACK2, text
from uidriver import UiDriver, wait_until

UIDRIVER = os.environ.get("KIVO_UIDRIVER_EXE", "")
SWIPE = "请输入卡号/扫描条码"
WAIT = 20.0


def skip_unless_ready():
    if not (ef.DRIVER and ef.PROGRAM and UIDRIVER):
        raise unittest.SkipTest("DEALCORE_DRIVER, KIVO_PROGRAM_DIR and KIVO_UIDRIVER_EXE name the programs")


class EngineTest(unittest.TestCase):
    """The program folder, the host and the UI driver shared by the tests of a class."""

    @classmethod
    def setUpClass(cls):
        skip_unless_ready()
        cls.engine = ef.Engine("dce_" + cls.__name__.lower()[:12])
        cls.host = ah.AcquirerHost(keys={"master_key": ef.MASTER, "pin_key": ef.PIN_KEY, "mac_key": ef.MAC_KEY,
                                         "track_key": ef.TRACK_KEY},
                                   log_path=os.path.join(cls.engine.dir, "host.jsonl"), hold_limit=30)
        cls.host.start()
        cls.ui = UiDriver(UIDRIVER)

    @classmethod
    def tearDownClass(cls):
        cls.ui.close()
        cls.host.stop()
        cls.engine.close()

    def setUp(self):
        self.host.clear_script()
        self.host.set_default("approve")
        self.host.set_keys(pin_key=ef.PIN_KEY, mac_key=ef.MAC_KEY)
        self.engine.reset(self.host.port)
        self.seen = len(self.host.requests())

    # -- helpers ---------------------------------------------------------------------------------------------------
    def new_requests(self):
        reqs = self.host.requests()[self.seen:]
        self.seen += len(reqs)
        return reqs

    def kinds(self, reqs):
        return [r["kind"] for r in reqs]

    def dialog(self, caption, timeout=WAIT):
        return self.ui.wait_window(cls="#32770", caption=caption, timeout=timeout)

    def shot(self, dlg, name):
        os.makedirs(os.path.join(ef.DATA, "shots"), exist_ok=True)
        self.ui.screenshot(os.path.join(ef.DATA, "shots", name + ".png"), dlg)

    def swipe(self, entry, shown=None, shot=None):
        dlg = self.dialog(SWIPE)
        self.ui.type(dlg, 1015, entry)
        if shown is not None:
            self.assertTrue(self.ui.wait_text(dlg, 1015, shown), self.ui.text(dlg, 1015))
        else:
            time.sleep(0.3)
        if shot:
            self.shot(dlg, shot)
        self.ui.key(dlg, 1015, "Enter")
        return dlg

    def amount(self, keys, shown):
        dlg = self.dialog("输入金额")
        self.ui.type(dlg, 1014, keys)
        self.assertTrue(self.ui.wait_text(dlg, 1014, shown), self.ui.text(dlg, 1014))
        self.ui.key(dlg, 1014, "Enter")

    def pin(self, digits):
        dlg = self.dialog("请输入密码")
        self.ui.type(dlg, 1000, digits)
        # a password edit does not give its text to another process: its caret shows the digits are in
        n = len(digits)
        self.assertTrue(wait_until(lambda: self.ui.state(dlg, 1000)["sel"] == (n, n), WAIT))
        self.ui.key(dlg, 1000, "Enter")

    def voucher(self, digits):
        dlg = self.dialog("凭证号")
        self.ui.type(dlg, 1011, digits)
        self.assertTrue(self.ui.wait_text(dlg, 1011, digits))
        self.ui.key(dlg, 1011, "Enter")

    def sale(self, amount="000000012345", **fields):
        """An approved sale through the engine without dialogs; its journal record."""
        r = self.engine.call(0, amount=amount, counter_trace=fields.pop("counter_trace", "000777"), **fields)
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        return r

    def assertNoTraffic(self):
        self.assertEqual(self.new_requests(), [])


class SignInAndSale(EngineTest):

    def test_sign_in_stores_the_keys_and_the_next_mac_verifies(self):
        self.engine.reset(self.host.port, NEEDAUTOLOGIN="1")
        self.host.script({"action": "approve", "new_keys": {"pin_key": "A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8",
                                                             "mac_key": "C1C2C3C4C5C6C7C8D1D2D3D4D5D6D7D8"}})
        r = self.engine.call(5)
        self.assertEqual((r.result, r.code, r.message), (0, "00", "交易成功"))
        self.assertEqual(r.inp["tratype"], 0)
        [req] = self.new_requests()
        self.assertEqual((req["kind"], req["mti"]), ("sign_in", "0800"))
        self.assertEqual(self.engine.setting("PIN_KEY"), ef.wrapped("A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8"))
        self.assertEqual(self.engine.setting("MAC_KEY"), ef.wrapped("C1C2C3C4C5C6C7C8D1D2D3D4D5D6D7D8"))
        self.assertEqual(self.engine.read("loginflg.dat"), time.strftime("%Y%m%d").encode())
        self.assertEqual(self.engine.setting("STANS"), "000101")
        # the next message carries a MAC under the new key, and a reply under it verifies
        self.sale()
        [sale] = self.new_requests()
        self.assertEqual(sale["mac"], "ok", sale["problems"])

    def test_sign_in_without_keys_is_not_the_days(self):
        self.engine.reset(self.host.port, NEEDAUTOLOGIN="1")
        self.host.script({"action": "approve", "omit": [62]})
        r = self.engine.call(5)
        self.assertEqual(r.code, "Y5")
        self.assertFalse(self.engine.exists("loginflg.dat"))
        self.assertEqual(self.engine.setting("PIN_KEY"), ef.wrapped(ef.PIN_KEY), "the stored keys stay")

    def test_consume_through_the_card_reader_amount_and_pin_dialogs(self):
        self.engine.reset(self.host.port, NEED_CARD_DLG="1", NEEDAMOUNTDLG="1", NEED_PASSWD_DLG="1")
        self.host.script({"action": "approve", "card": "6222021234567890"})
        items = '[{"SortCode":"D01","SortAmt":"12.50"}]'
        call = self.engine.start(0, counter_trace="000777", Account_sum=items,
                                 Account_sumlen=len(items), Account_list="[]", Account_listlen=2)
        # a reader sends the sentinels around the track; they never reach the entry
        self.swipe(";" + TRACK2 + "?", CARD + "*" * 8, shot="dealcore_e2e_swipe")
        self.amount("1250", "12.50")
        self.pin(PIN)
        r = call.finish()
        self.assertEqual((r.result, r.code, r.message), (0, "00", "交易成功"))
        [req] = self.new_requests()
        self.assertEqual((req["mti"], req["kind"]), ("0200", "sale"))
        fields = sorted(int(n) for n in req["fields"])
        self.assertEqual(fields, ah.expected_fields(28, pin=True, track2=True))
        self.assertTrue({35, 26, 52, 56} <= set(fields))
        self.assertEqual(req["track2"], TRACK2)
        self.assertEqual(req["pin"], PIN)
        self.assertEqual(req["fields"]["4"], "000000001250")
        self.assertEqual(req["fields"]["56"], "000777")
        self.assertEqual(req["fields"]["22"], "021")
        self.assertEqual(req["mac"], "ok", req["problems"])
        # journal, pending reversal, trace counter
        [rec] = self.engine.journal()
        self.assertEqual(rec["void_flag"], 0)
        self.assertEqual(rec["resF000"], b"28")
        self.assertEqual(rec["counter_trace"], b"000777")
        self.assertEqual(text(rec["track_cardno"]), CARD)
        self.assertFalse(self.engine.exists("tmplog"))
        self.assertEqual(self.engine.setting("STANS"), "000101")
        # the returned record: the reply's 16-digit card blank-filled to 19
        self.assertEqual(r.inp["cardno"], b"6222021234567890   \0")
        self.assertEqual(r.inp["amount"][:12], b"000000001250")
        self.assertEqual(text(r.inp["res_trace"]), "000100")
        self.assertEqual(text(r.inp["res_terminal"]), TERM)
        self.assertEqual(r.report["keyshield_loaded"], "0")
        self.assertEqual(r.report["tallyroll_loaded"], "0")
        self.assertEqual(self.engine.read("receipt.txt"), self.expected_receipt(rec, "消费"))

    def expected_receipt(self, rec, trade_name):
        """receipt.fmt of dist expanded by hand for a sale (PAPER 2: both copies)."""
        with open(os.path.join(ef.DIST, "receipt.fmt"), "rb") as f:
            lines = f.read().decode("gbk").split("\r\n")[:-1]
        amount = int(rec["resF004"])
        values = {
            1: "测试药房", 2: text(rec["resF042"]), 3: text(rec["resF041"]), 4: text(rec["casher"][:14]),
            5: text(rec["resF002"]), 6: trade_name,
            7: "%s-%s-%s %s:%s:%s" % (time.strftime("%Y"), text(rec["resF013"])[:2], text(rec["resF013"])[2:],
                                       text(rec["resF012"])[:2], text(rec["resF012"])[2:4], text(rec["resF012"])[4:]),
            8: "000001", 9: text(rec["resF011"]), 10: text(rec["resF037"]), 11: text(rec["counter_trace"]),
            12: "%d.%02d" % (amount // 100, amount % 100)}
        out = []
        for line in lines:
            if line == "##":
                break
            if line == "@@":
                continue
            codes = [int(c) for c in re.findall(r"%(\d+)", line)]
            if any(c in (14, 15, 16, 17) for c in codes):
                continue
            out.append(re.sub(r"%(\d+)", lambda m: values[int(m.group(1))], line))
        return "".join(l + "\n" for l in out).encode("gbk")


if __name__ == "__main__":
    unittest.main()
