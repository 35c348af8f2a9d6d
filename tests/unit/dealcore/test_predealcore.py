"""PreDealcore as the dispatcher calls it: the Wine driver loads dealcore.dll from a scratch program folder
with the real PIN pad and printer libraries, the test acquirer host answers on loopback, and the engine's
dialogs are driven on the test display. Each test starts from an empty journal and fresh settings."""

import os
import re
import shutil
import socket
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

    def finish(self, call, retry="Esc"):
        """Waits for the call; a failed sale's retry prompt that comes up meanwhile is answered."""
        deadline = time.monotonic() + ef.CALL_WAIT
        while call.proc.poll() is None and time.monotonic() < deadline:
            try:
                dlg = self.ui.wait_window(cls="#32770", caption="提示", timeout=0.3)
            except Exception:
                continue
            if dlg:
                self.ui.key(dlg, 0, retry)
                self.ui.wait_gone(dlg, timeout=WAIT)
        return call.finish()

    def sale_call(self, **fields):
        """A sale that may fail: its retry prompt is turned down."""
        return self.finish(self.engine.start(0, **fields))

    def assertNoTraffic(self):
        self.assertEqual(self.new_requests(), [])

    def today_flags(self, *names):
        for name in names:
            with open(self.engine.path(name), "wb") as f:
                f.write(time.strftime("%Y%m%d").encode())

    def reversal_reason(self, req):
        self.assertEqual((req["kind"], req["mti"]), ("reversal", "0400"))
        return req["fields"].get("39")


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

    def test_run_mode_decides_the_dialogs(self):
        # 1: every dialog whatever its key
        self.engine.reset(self.host.port, giRunMode="1")
        call = self.engine.start(0, amount="000000099999")
        self.swipe(TRACK2)
        self.amount("300", "3.00")
        r = call.finish()
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        [req] = self.new_requests()
        self.assertEqual((req["fields"]["4"], req["track2"]), ("000000000300", TRACK2))
        # any other mode: none, whatever the keys, but the refund's amount
        self.engine.reset(self.host.port, giRunMode="0", NEED_CARD_DLG="1", NEEDAMOUNTDLG="1", NEEDREFUNDDLG="1")
        r = self.engine.start(0).finish(timeout=30)
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        [req] = self.new_requests()
        self.assertEqual(req["fields"]["4"], "000000012345", "the dispatcher's amount")
        self.assertNotIn("35", req["fields"])
        call = self.engine.start(2)
        self.amount("500", "5.00")
        r = call.finish(timeout=30)
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        [req] = self.new_requests()
        self.assertEqual((req["kind"], req["fields"]["4"]), ("refund", "000000000500"))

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


class VoidRefundBalanceReprint(EngineTest):

    def test_void_by_voucher_marks_the_original_and_a_second_void_is_refused(self):
        self.sale(amount="000000002000")
        self.sale(amount="000000003000", counter_trace="000778")
        orig = self.engine.journal()[0]
        self.new_requests()
        self.engine.settings(self.host.port, NEEDUNDODLG="1")
        call = self.engine.start(1)
        self.voucher("100")
        r = call.finish()
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        self.assertEqual(r.inp["tratype"], 32)
        [req] = self.new_requests()
        self.assertEqual((req["kind"], req["fields"]["3"]), ("void_sale", "200000"))
        self.assertEqual(req["fields"]["37"], text(orig["resF037"]))
        self.assertEqual(req["fields"]["38"], text(orig["resF038"]))
        self.assertEqual(req["fields"]["61"], "000001" + "000100")
        self.assertEqual(req["fields"]["4"], "000000002000", "the original's amount")
        first, second, void = self.engine.journal()
        self.assertEqual((first["void_flag"], second["void_flag"], void["void_flag"]), (1, 0, 0))
        self.assertEqual(void["resF000"], b"32")
        self.assertEqual(void["resF061"][:6], b"000100")
        call = self.engine.start(1)
        self.voucher("100")
        r = call.finish()
        self.assertEqual((r.code, r.message), ("X5", "原交易已撤销"))
        self.assertNoTraffic()

    def test_void_without_the_dialog_takes_the_requests_original_or_refuses(self):
        self.sale()
        self.new_requests()
        r = self.engine.call(1)
        self.assertEqual(r.code, "Y4", "no original trace number: no void, above all no debit")
        r = self.engine.call(1, orgno="000555")
        self.assertEqual(r.code, "Y4")
        self.assertNoTraffic()
        r = self.engine.call(1, orgno="000100")
        self.assertEqual((r.code, r.inp["tratype"]), ("00", 32))
        self.assertEqual(self.kinds(self.new_requests()), ["void_sale"])

    def test_voucher_dialog_cancel_empty_and_unknown(self):
        self.engine.settings(self.host.port, NEEDUNDODLG="1")
        for keys, code in (("Esc", "M6"), ("Enter", "Y4"), ("42", "Y4")):
            with self.subTest(keys):
                call = self.engine.start(1)
                dlg = self.dialog("凭证号")
                if keys.isdigit():
                    self.ui.type(dlg, 1011, keys)
                    self.assertTrue(self.ui.wait_text(dlg, 1011, keys))
                    keys = "Enter"
                self.ui.key(dlg, 1011, keys)
                self.assertEqual(call.finish().code, code)
        self.assertNoTraffic()

    def test_refund_asks_its_data_and_always_the_amount(self):
        self.engine.settings(self.host.port, NEEDREFUNDDLG="1", NEEDAMOUNTDLG="0")
        call = self.engine.start(2)
        dlg = self.dialog("请输入退货信息")
        self.ui.type(dlg, 1021, "0315")
        self.assertTrue(self.ui.wait_text(dlg, 1021, "0315"))
        self.ui.key(dlg, 1021, "Enter")
        self.assertTrue(wait_until(lambda: self.ui.state(dlg, 1022)["focused"], WAIT))
        self.ui.type(dlg, 1022, "123456789012")
        self.assertTrue(self.ui.wait_text(dlg, 1022, "123456789012"))
        self.shot(dlg, "dealcore_e2e_refund")
        self.ui.key(dlg, 1022, "Enter")
        self.amount("500", "5.00")
        r = call.finish()
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        [req] = self.new_requests()
        self.assertEqual((req["kind"], req["mti"]), ("refund", "0220"))
        self.assertEqual(req["fields"]["4"], "000000000500")
        self.assertEqual(req["fields"]["37"], "123456789012")
        self.assertEqual(req["fields"]["61"], "000001" + "000000" + "0315")
        [rec] = self.engine.journal()
        self.assertEqual(rec["resF000"], b"10")
        self.assertEqual(rec["resF061"][:16], b"1234567890120315")
        self.assertFalse(self.engine.exists("tmplog"), "a refund keeps no pending reversal")

    def test_refund_and_amount_refusals(self):
        self.engine.settings(self.host.port, NEEDREFUNDDLG="1")
        cases = [("Esc on the refund data", "Esc", None, None, "MA"),
                 ("a short date", "03", "123456789012", None, "MB"),
                 ("a short reference", "0315", "12345", None, "MD"),
                 ("the amount cancelled", "0315", "123456789012", "Esc", "W2"),
                 ("no amount typed", "0315", "123456789012", "Enter", "13")]
        for what, date, refer, amount_key, code in cases:
            with self.subTest(what):
                call = self.engine.start(2)
                dlg = self.dialog("请输入退货信息")
                if date == "Esc":
                    self.ui.key(dlg, 1021, "Esc")
                else:
                    self.ui.type(dlg, 1021, date)
                    self.assertTrue(self.ui.wait_text(dlg, 1021, date))
                    self.ui.key(dlg, 1021, "Enter")
                    self.assertTrue(wait_until(lambda: self.ui.state(dlg, 1022)["focused"], WAIT))
                    self.ui.type(dlg, 1022, refer)
                    self.assertTrue(self.ui.wait_text(dlg, 1022, refer))
                    self.ui.key(dlg, 1022, "Enter")
                if amount_key:
                    adlg = self.dialog("输入金额")
                    self.ui.key(adlg, 1014, amount_key)
                r = call.finish()
                self.assertEqual(r.code, code)
                self.assertEqual(r.message, {"MA": "输入退货信息取消", "MB": "交易日期应为4位(MMDD)",
                                             "MD": "交易参考号应为12位", "W2": "输入金额取消",
                                             "13": "金额无效"}[code])
        self.assertNoTraffic()

    def test_balance_inquiry_returns_the_balances_and_journals_only_when_printed(self):
        for printed in ("0", "1"):
            with self.subTest(IsNeddInqueryPrint=printed):
                self.engine.reset(self.host.port, IsNeddInqueryPrint=printed)
                r = self.engine.call(3)
                self.assertEqual((r.result, r.code, r.inp["tratype"]), (0, "00", 3))
                self.assertEqual(text(r.inp["balance_drug"]), "000012345")
                self.assertEqual(text(r.inp["balance_nodrug"]), "000000055")
                self.assertEqual(text(r.inp["account_credit"]), "00000000100000")
                self.assertIn('"SortCode":"D01"', text(r.inp["Account_sum"]))
                [req] = self.new_requests()
                self.assertEqual((req["mti"], req["fields"]["3"]), ("0200", "310000"))
                self.assertEqual(len(self.engine.journal()), int(printed))
                self.assertEqual(self.engine.exists("receipt.txt"), printed == "1")

    def test_reprint_of_the_last_and_of_a_numbered_receipt(self):
        self.sale(amount="000000001000")
        self.sale(amount="000000002000", counter_trace="000778")
        self.new_requests()
        r = self.engine.call(4)
        self.assertEqual((r.result, r.code), (0, "00"))
        receipt = self.engine.read("receipt.txt").decode("gbk")
        self.assertIn("金额:RMB 20.00", receipt)
        self.assertIn("备注:重打印", receipt)
        self.engine.settings(self.host.port, NEEDUNDODLG="1")
        for typed, expect in (("100", "金额:RMB 10.00"), ("", "金额:RMB 20.00")):
            with self.subTest(typed=typed):
                call = self.engine.start(4)
                if typed:
                    self.voucher(typed)
                else:
                    self.ui.key(self.dialog("凭证号"), 1011, "Enter")
                r = call.finish()
                self.assertEqual(r.code, "00")
                self.assertIn(expect, self.engine.read("receipt.txt").decode("gbk"))
        call = self.engine.start(4)
        self.voucher("555")
        r = call.finish()
        self.assertEqual((r.result, r.code), (-1, "Y4"))
        self.assertNoTraffic()

    def test_settlement_uploads_copies_raises_the_batch_and_forces_a_sign_in(self):
        self.engine.reset(self.host.port, NEEDAUTOLOGIN="1")
        self.today_flags("loginflg.dat")
        self.sale(amount="000000001000")
        self.sale(amount="000000002000", counter_trace="000778")
        old_journal = self.engine.read("tradelog")
        self.new_requests()
        r = self.engine.call(7)
        self.assertEqual((r.result, r.code), (0, "Y4"), "no settlement receipt to reprint yet")
        self.host.script({"action": "approve", "match": {"kind": "settlement"}, "balanced": False})
        r = self.engine.call(6)
        self.assertEqual((r.result, r.code, r.inp["tratype"]), (0, "00", 4))
        reqs = self.new_requests()
        self.assertEqual(self.kinds(reqs), ["settlement", "batch_upload", "batch_end"])
        self.assertEqual(reqs[0]["settle_totals"]["debit_amount"], "000000003000")
        self.assertEqual(reqs[0]["settle_totals"]["debit_count"], "002")
        self.assertEqual(reqs[1]["upload"]["count"], "02")
        self.assertEqual(reqs[2]["upload"]["total"], "0002")
        self.assertFalse(self.engine.exists("tradelog"))
        day = time.strftime("%Y%m%d")
        self.assertEqual(self.engine.read(os.path.join("settle", day + "_tradelog")), old_journal)
        self.assertEqual(self.engine.setting("BATCH_NO"), "000002")
        self.assertEqual(self.engine.read("checkdata.prt"), self.engine.read("receipt.txt"))
        self.assertIn("结算单", self.engine.read(os.path.join("settle", day + "_settle.txt")).decode("gbk"))
        self.assertEqual(self.engine.read("loginflg.dat"), b"A0A0A0A0")
        # the settlement receipt again, from checkdata.prt
        os.remove(self.engine.path("receipt.txt"))
        self.host.script({"action": "approve", "match": {"kind": "sign_in"}})
        r = self.engine.call(7)
        self.assertEqual((r.result, r.code), (0, "00"))
        self.assertEqual(self.engine.read("receipt.txt"), self.engine.read("checkdata.prt"))
        self.assertEqual(self.kinds(self.new_requests()), ["sign_in"], "the forced sign-in comes first")

    def test_a_balanced_settlement_sends_no_upload(self):
        self.sale()
        self.new_requests()
        r = self.engine.call(6)
        self.assertEqual(r.code, "00")
        self.assertEqual(self.kinds(self.new_requests()), ["settlement"])


class LocalCodes(EngineTest):

    def test_parameter_report_unknown_codes_and_the_self_check(self):
        r = self.engine.call(13)
        self.assertEqual((r.result, r.code), (0, "00"))
        report = self.engine.read("receipt.txt").decode("gbk")
        self.assertIn("核心参数报告", report)
        self.assertIn("终 端 号： " + TERM, report)
        for code in (8, 99, -1):
            with self.subTest(code=code):
                r = self.engine.call(code)
                self.assertEqual((r.code, r.message), ("X1", "不支持的交易类型"))
                self.assertEqual(r.inp["tratype"], code)
        self.assertNoTraffic()

    def test_a_missing_record_gives_minus_one_and_writes_nothing(self):
        prefix = os.path.join(self.engine.dir, "calls", "norecord")
        self.engine.run_driver("norecord", ef.win(prefix))
        with open(prefix + ".txt", encoding="ascii") as f:
            report = dict(line.split("=", 1) for line in f.read().split())
        self.assertEqual(report, {"no_in": "-1", "no_dyn": "-1", "dyn_kept": "1", "in_kept": "1"})
        self.assertNoTraffic()

    def test_self_check_from_the_stored_card_and_pin_opens_no_window(self):
        self.engine.reset(self.host.port, welo={"giSwipePass": "802611", "giSwipeTrack2": TRACK2},
                          NEED_CARD_DLG="1")
        r = self.engine.start(30, nodesktop=True).finish()
        self.assertEqual((r.result, r.code, r.inp["tratype"]), (0, "00", 3))
        self.assertEqual(r.report["station"], "own")
        [req] = self.new_requests()
        self.assertEqual((req["kind"], req["fields"]["22"]), ("balance", "021"))
        self.assertEqual(req["track2"], TRACK2)
        self.assertEqual(req["pin"], "802611")

    def test_pin_of_the_self_check(self):
        for pin, result, code in (("12345", -4, "W1"), ("", 0, "00")):
            with self.subTest(pin=pin):
                self.engine.reset(self.host.port, welo={"giSwipePass": pin, "giSwipeTrack2": TRACK2})
                r = self.engine.start(30, nodesktop=True).finish()
                self.assertEqual((r.result, r.code), (result, code))
        [req] = self.new_requests()
        self.assertEqual(req["kind"], "balance")
        self.assertNotIn("52", req["fields"], "an empty PIN sends no PIN block")

    def test_self_check_with_an_eleven_digit_card_opens_no_choice(self):
        # in the service the host's list of two cards cannot be offered: the choice counts as cancelled
        self.engine.reset(self.host.port, welo={"giSwipePass": "802611", "giSwipeTrack2": "13800138000=4912"})
        self.host.script({"action": "approve", "match": {"kind": "card_inquiry"},
                          "cards": ["6222021111111111111", "6222022222222222222"]})
        r = self.engine.start(30, nodesktop=True).finish()
        self.assertEqual((r.code, r.message), ("W4", "选择卡号取消"))
        self.assertEqual(self.kinds(self.new_requests()), ["card_inquiry"])

    def test_self_check_settings_missing_or_unreadable(self):
        cases = [({"giSwipeTrack2": TRACK2}, ("giSwipePass",), "Y3"),
                 ({"giSwipePass": "802611"}, ("giSwipeTrack2",), "Y3"),
                 ({"giSwipePass": "802611", "giSwipeTrack2": "62220212345678901"}, (), "N3"),
                 ({"giSwipePass": "802611", "giSwipeTrack2": ""}, (), "N1")]
        for welo, drop, code in cases:
            with self.subTest(welo=welo, drop=drop):
                self.engine.reset(self.host.port, welo=welo)
                if drop:
                    ini = self.engine.read("setbench.ini").decode("gbk")
                    ini = "\r\n".join(l for l in ini.split("\r\n") if not l.startswith(drop[0] + "="))
                    with open(self.engine.path("setbench.ini"), "wb") as f:
                        f.write(ini.encode("gbk"))
                r = self.engine.start(30, nodesktop=True).finish()
                self.assertEqual(r.code, code)
        self.assertNoTraffic()


class UnusableReplies(EngineTest):

    def test_each_unusable_reply_is_reversed_with_its_reason(self):
        cases = [
            ("no answer", {"action": "close"}, "Z1", "98"),
            ("garbage", {"action": "garbage"}, "Z2", "06"),
            ("another processing code", {"action": "approve", "fields": {3: "310000"}}, "Z3", "06"),
            ("another trace number", {"action": "approve", "fields": {11: "999999"}}, "Z4", "06"),
            ("another terminal", {"action": "approve", "fields": {41: "87654321"}}, "Z4", "06"),
            ("a bad MAC", {"action": "bad_mac"}, "A0", "A0"),
            ("approved without the MAC its request carried", {"action": "no_mac"}, "A0", "A0"),
        ]
        for what, action, code, reason in cases:
            with self.subTest(what):
                self.engine.reset(self.host.port)
                self.host.script(dict(action, match={"kind": "sale"}))
                r = self.sale_call(counter_trace="000777")
                self.assertEqual((r.result, r.code), (-11, code))
                sale, rev = self.new_requests()
                self.assertEqual(sale["kind"], "sale")
                self.assertEqual(self.reversal_reason(rev), reason)
                self.assertEqual(rev["fields"]["11"], sale["fields"]["11"], "the sale's trace number again")
                self.assertEqual(self.engine.journal(), [])
                self.assertFalse(self.engine.exists("tmplog"), "the reversal was answered")

    def test_full_width_fields_without_terminators(self):
        r = self.sale_call(cardno="62220212345678901234", amount="0000000012345", counter_trace="1234567",
                           orgno="7654321", reprint_no="9999999", rspcode="ZZZ", casher="C" * 16, counter="R" * 16,
                           businessday="202403011")
        self.assertEqual((r.result, r.code), (0, "00"), r.message)
        [req] = self.new_requests()
        self.assertEqual(req["fields"]["4"], "000000001234", "the amount's 12 digits")
        self.assertNotIn("2", req["fields"], "a card number of 20 is not keyed as 19")
        self.assertEqual(req["head_fields"]["counter"], "R" * 8)
        [rec] = self.engine.journal()
        self.assertEqual(rec["counter_trace"], b"123456")
        self.assertEqual(rec["casher"], b"C" * 15)
        self.assertEqual(rec["businessday"], b"20240301")

    def test_lengths_and_flags_out_of_range(self):
        # a negative length carries nothing; one beyond its field stops the request before it is sent
        track3 = "1234567890"
        carried = [("track 2 length -1", {"track2": TRACK2, "track2_len": -1}),
                   ("track 3 length -5", {"track3": track3, "track3_len": -5}),
                   ("PIN flag -7", {"pin_flag": -7})]
        for what, fields in carried:
            with self.subTest(what):
                r = self.sale_call(**fields)
                self.assertEqual((r.result, r.code), (0, "00"), r.message)
                [req] = self.new_requests()
                self.assertEqual(sorted(int(n) for n in req["fields"]), ah.expected_fields(28))
                self.assertEqual(req["fields"]["22"], "000", "no track, no PIN")
        refused = [("track 2 length 38", {"track2": TRACK2, "track2_len": 38}),
                   ("track 3 length 105", {"track3": track3, "track3_len": 105}),
                   ("field 46 length -1", {"Account_sumlen": -1}),
                   ("field 47 length beyond its field", {"Account_listlen": 4002})]
        for what, fields in refused:
            with self.subTest(what):
                self.engine.reset(self.host.port)
                r = self.sale_call(**fields)
                self.assertEqual((r.result, r.code, r.message), (-3, "Y6", "组包失败"))
                self.assertFalse(self.engine.exists("tmplog"), "nothing was sent, nothing is pending")
                self.assertEqual(self.engine.setting("STANS"), "000100")
        self.assertNoTraffic()

    def test_a_host_that_refuses_the_connection(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            closed = s.getsockname()[1]
        self.engine.reset(closed)
        r = self.sale_call()
        self.assertEqual((r.result, r.code, r.message), (-10, "Y8", "通讯失败,请检查网络"))
        self.assertTrue(self.engine.exists("tmplog"), "the sale stays pending")
        self.assertEqual(self.engine.setting("STANS"), "000101")
        # the next trade cannot send the pending reversal: it stops, and the refusal is no attempt
        r = self.engine.call(3)
        self.assertEqual((r.result, r.code), (-12, "Y8"))
        self.assertTrue(self.engine.exists("tmplog"))
        self.assertEqual(self.engine.setting("CUR_RVS"), "0")
        self.assertNoTraffic()
    def test_a_refund_whose_reply_is_unusable_is_reversed_as_a_refund(self):
        self.host.script({"action": "garbage", "match": {"kind": "refund"}})
        call = self.engine.start(2)
        self.amount("500", "5.00")
        r = self.finish(call)
        self.assertEqual((r.result, r.code), (-11, "Z2"))
        refund, rev = self.new_requests()
        self.assertEqual(refund["kind"], "refund")
        self.assertEqual(self.reversal_reason(rev), "06")
        self.assertEqual((rev["fields"]["11"], rev["fields"]["4"]), (refund["fields"]["11"], "000000000500"))
        self.assertEqual(self.engine.journal(), [])
        self.assertFalse(self.engine.exists("tmplog"), "the reversal was answered")

    def test_a_receipt_that_cannot_be_written_reverses_an_approved_sale(self):
        os.makedirs(self.engine.path("receipt.txt"))
        r = self.sale_call()
        self.assertEqual((r.result, r.code), (-11, "Z5"))
        sale, rev = self.new_requests()
        self.assertEqual(self.reversal_reason(rev), "96")
        self.assertEqual(self.engine.journal(), [])

    def test_a_decline_keeps_nothing_pending(self):
        self.host.script({"action": "decline", "code": "51", "match": {"kind": "sale"}})
        r = self.sale_call()
        self.assertEqual((r.result, r.code, r.message), (3, "51", "余额不足"))
        self.assertEqual(self.kinds(self.new_requests()), ["sale"])
        self.assertFalse(self.engine.exists("tmplog"))
        self.assertEqual(self.engine.journal(), [])
        self.assertEqual(r.raw_dyn[8552:8619], bytes(67), "a declined trade's copied fields stay zero")

    def test_after_a_mac_failure_or_a_key_decline_the_next_trade_signs_in_first(self):
        self.engine.reset(self.host.port, NEEDAUTOLOGIN="1")
        self.today_flags("loginflg.dat")
        day = time.strftime("%Y%m%d").encode()
        for code, forced in (("A0", True), ("94", True), ("58", True), ("77", True), ("99", True), ("51", False)):
            with self.subTest(code=code):
                self.today_flags("loginflg.dat")
                action = {"action": "bad_mac"} if code == "A0" else {"action": "decline", "code": code}
                self.host.script(dict(action, match={"kind": "sale"}))
                self.assertEqual(self.sale_call().code, code)
                self.assertEqual(self.engine.read("loginflg.dat"), b"A0A0A0A0" if forced else day)
                self.new_requests()
                self.assertEqual(self.engine.call(3).code, "00")
                self.assertEqual(self.kinds(self.new_requests()), ["sign_in", "balance"] if forced else ["balance"])

    def test_after_a_settlement_request_the_next_call_reverses_settles_then_trades(self):
        self.engine.reset(self.host.port, NEEDAUTOSETTLE="1")
        self.today_flags("settleflg.dat")
        self.host.script({"action": "settle_request", "match": {"kind": "sale"}})
        r = self.sale_call()
        self.assertEqual((r.result, r.code), (-11, "ZA"))
        self.assertEqual(self.kinds(self.new_requests()), ["sale"])
        self.assertEqual(self.engine.read("settleflg.dat"), b"A0A0A0A0")
        self.assertTrue(self.engine.exists("tmplog"), "the trade the host did not take stays pending")
        r = self.engine.call(3)
        self.assertEqual(r.code, "00")
        reqs = self.new_requests()
        self.assertEqual(self.kinds(reqs), ["reversal", "settlement", "balance"])
        self.assertEqual(self.reversal_reason(reqs[0]), "06")
        self.assertEqual(self.engine.read("settleflg.dat"), time.strftime("%Y%m%d").encode())

    def test_after_a_start_of_trade_reversal_the_trade_goes_to_the_current_host(self):
        self.host.script({"action": "close", "match": {"kind": "sale"}},
                         {"action": "close", "match": {"kind": "reversal"}})
        r = self.sale_call()
        self.assertEqual(r.code, "Z1")
        self.assertTrue(self.engine.exists("tmplog"))
        self.assertEqual(self.engine.setting("CUR_RVS"), "1")
        with ah.AcquirerHost(keys={"master_key": ef.MASTER, "pin_key": ef.PIN_KEY, "mac_key": ef.MAC_KEY,
                                   "track_key": ef.TRACK_KEY}) as other:
            ini = self.engine.read("setbench.ini").decode("gbk")
            ini = ini.replace("HOST_PORT=%d\r\n" % self.host.port, "HOST_PORT=%d\r\n" % other.port)
            with open(self.engine.path("setbench.ini"), "wb") as f:
                f.write(ini.encode("gbk"))
            r = self.engine.call(3)
            self.assertEqual(r.code, "00")
            old = self.new_requests()
            self.assertEqual(self.kinds(old), ["sale", "reversal", "reversal"])
            self.assertEqual(self.reversal_reason(old[2]), "06")
            self.assertEqual([q["kind"] for q in other.requests()], ["balance"])
            # the trace counter moved on past the reversal's, not back to the stored trade's
            self.assertEqual(other.requests()[0]["fields"]["11"], "000103")
        self.assertFalse(self.engine.exists("tmplog"))

    def test_binding_and_settings_failures_send_nothing(self):
        shutil.copy(os.path.join(ef.STUBS, "stub_EncryptTrk2Key.dll"), self.engine.path("keyshield.dll"))
        try:
            r = self.sale_call()
            self.assertEqual((r.result, r.code, r.message), (-10, "ZB", "加载密码键盘或打印模块失败"))
        finally:
            shutil.copy(os.path.join(ef.PROGRAM, "keyshield.dll"), self.engine.path("keyshield.dll"))
        keys = ["CUR_RVS", "MAX_RVS", "STANS", "HOST_IP", "giRunMode", "NEEDAMOUNTDLG", "NEEDUNDODLG",
                "NEEDREFUNDDLG", "NEED_CARD_DLG", "NEED_CONFIRMCARD_DLG", "nCardMinLength", "nCardMaxLength"]
        for key in keys:
            with self.subTest(missing=key):
                self.engine.reset(self.host.port, **{key: None})
                r = self.sale_call()
                self.assertEqual((r.code, r.message), ("Y3", "读取配置参数失败"))
        self.assertNoTraffic()
        self.assertEqual(r.report["keyshield_loaded"], "0")

    def test_result_texts_from_rspcode_ini(self):
        path = self.engine.path("rspcode.ini")
        with open(path, "rb") as f:
            shipped = f.read()
        try:
            lines = shipped.decode("gbk").split("\r\n")
            edited = [l for l in lines if not l.startswith(("X1=", "00="))]
            edited = [("51=" + "余" * 25) if l.startswith("51=") else l for l in edited]
            with open(path, "wb") as f:
                f.write("\r\n".join(edited).encode("gbk"))
            r = self.engine.call(8)
            self.assertEqual((r.result, r.code, r.message), (-17, "X1", "交易失败"))
            r = self.engine.call(3)
            self.assertEqual((r.result, r.code, r.message), (0, "00", ""), "approved stays approved")
            self.host.script({"action": "decline", "code": "51", "match": {"kind": "balance"}})
            r = self.engine.call(3)
            self.assertEqual((r.result, r.code, r.message.encode("gbk")), (3, "51", ("余" * 20).encode("gbk")))
            self.host.script({"action": "decline", "code": "ZZ", "text": "主机自己的说明", "match": {"kind": "balance"}})
            r = self.engine.call(3)
            self.assertEqual((r.code, r.message), ("ZZ", "主机自己的说明"))
        finally:
            with open(path, "wb") as f:
                f.write(shipped)


class CardStep(EngineTest):

    def setUp(self):
        super().setUp()
        self.engine.settings(self.host.port, NEED_CARD_DLG="1")

    def test_card_dialog_cancels_and_refusals(self):
        cases = [("Esc", None, "W3"), ("62220212345678", None, "14"), ("622202123456789012345", None, "14"),
                 ("1234", None, "14"), ("1234=5678", None, "Y1"), ("", None, "14"),
                 (TRACK2, "Esc", "14")]
        for entry, confirm, code in cases:
            with self.subTest(entry=entry, confirm=confirm):
                self.engine.settings(self.host.port, NEED_CARD_DLG="1", NEED_CONFIRMCARD_DLG="1" if confirm else "0",
                                     nCardMinLength="16", nCardMaxLength="37")
                call = self.engine.start(0)
                if entry == "Esc":
                    self.ui.key(self.dialog(SWIPE), 1015, "Esc")
                else:
                    self.swipe(entry, entry if "=" not in entry else None)
                if confirm:
                    dlg = self.dialog("确认卡号/条码")
                    self.assertTrue(self.ui.wait_text(dlg, 1016, CARD))
                    self.ui.key(dlg, 1016, confirm)
                r = self.finish(call)
                self.assertEqual(r.code, code)
        self.assertNoTraffic()

    def test_ten_digits_travel_as_track_3(self):
        call = self.engine.start(0)
        self.swipe("1234567890", "1234567890")
        r = call.finish()
        self.assertEqual(r.code, "00", r.message)
        [req] = self.new_requests()
        self.assertEqual(req["fields"]["36"], "1234567890")
        self.assertEqual(req["fields"]["22"], "820")
        self.assertEqual(req["fields"]["60"], "22" + "000001" + "0009")
        self.assertNotIn("62", req["fields"])
        self.assertNotIn("52", req["fields"], "no card number, no PIN")

    def test_eleven_digits_ask_the_host_for_the_card(self):
        n1, n2 = "6222021111111111111", "6222022222222222222"
        cases = [("empty list", [], "14", None), ("one card", [n1], "00", n1), ("two cards", [n1, n2], "00", n2),
                 ("a number longer than a card number", [n1 + "123456"], "14", None)]
        for what, cards, code, used in cases:
            with self.subTest(what):
                self.host.script({"action": "approve", "match": {"kind": "card_inquiry"}, "cards": cards})
                call = self.engine.start(0)
                self.swipe("13800138000", "13800138000")
                if len(cards) > 1:
                    dlg = self.dialog("账户列表")
                    self.assertTrue(wait_until(lambda: self.ui.rows(dlg, 7003) == 2, WAIT))
                    self.assertEqual(self.ui.table(dlg, 7003), [["1", "622202*********1111"],
                                                                 ["2", "622202*********2222"]])
                    self.shot(dlg, "dealcore_e2e_accounts")
                    left, top, right, bottom = self.ui.cell_rect(dlg, 7003, 1, 1)
                    self.ui.double_click(dlg, 7003, (left + right) // 2, (top + bottom) // 2)
                r = self.finish(call)
                self.assertEqual(r.code, code, r.message)
                reqs = self.new_requests()
                self.assertEqual(reqs[0]["kind"], "card_inquiry")
                self.assertEqual((reqs[0]["mti"], reqs[0]["fields"]["3"], reqs[0]["fields"]["2"]),
                                 ("0200", "311000", "13800138000"))
                self.assertEqual(reqs[0]["head_fields"]["tail"], "000000")
                if used:
                    self.assertEqual(reqs[1]["kind"], "sale")
                    self.assertEqual(reqs[1]["fields"]["2"], used)
                else:
                    self.assertEqual(len(reqs), 1)

    def test_pin_dialog_cancelled(self):
        self.engine.settings(self.host.port, NEED_CARD_DLG="1", NEED_PASSWD_DLG="1")
        call = self.engine.start(3)
        self.swipe(TRACK2)
        self.ui.key(self.dialog("请输入密码"), 1000, "Esc")
        r = call.finish()
        self.assertEqual((r.result, r.code, r.message), (-4, "Y5", "密码键盘操作失败"))
        self.assertNoTraffic()

    def test_card_choice_cancelled(self):
        self.host.script({"action": "approve", "match": {"kind": "card_inquiry"}, "cards": ["1111111111111", "22"]})
        call = self.engine.start(3)
        self.swipe("13800138000", "13800138000")
        self.ui.key(self.dialog("账户列表"), 7003, "Esc")
        r = call.finish()
        self.assertEqual((r.result, r.code, r.message), (-11, "W4", "选择卡号取消"))
        self.assertEqual(self.kinds(self.new_requests()), ["card_inquiry"])

    def test_retry_prompt_repeats_the_sale_or_returns_its_code(self):
        for answer in ("Enter", "Esc"):
            with self.subTest(answer):
                self.engine.reset(self.host.port, NEED_CARD_DLG="1")
                self.host.script({"action": "decline", "code": "51", "match": {"kind": "sale"}})
                call = self.engine.start(0)
                self.swipe(TRACK2)
                dlg = self.dialog("提示")
                self.assertTrue(self.ui.wait_text(dlg, 1001, "余额不足"))
                self.shot(dlg, "dealcore_e2e_retry")
                self.ui.key(dlg, 0, answer)
                if answer == "Enter":
                    self.swipe(TRACK2)
                r = call.finish()
                if answer == "Enter":
                    self.assertEqual((r.result, r.code), (0, "00"))
                    self.assertEqual(self.kinds(self.new_requests()), ["sale", "sale"])
                else:
                    self.assertEqual((r.result, r.code, r.message), (3, "51", "余额不足"))
                    self.assertEqual(self.kinds(self.new_requests()), ["sale"])


class Secrets(EngineTest):

    def test_no_log_holds_the_card_the_pin_or_a_key(self):
        self.engine.reset(self.host.port, NEED_CARD_DLG="1", NEED_PASSWD_DLG="1",
                          welo={"giSwipePass": "802611", "giSwipeTrack2": TRACK2})
        self.host.script({"action": "approve", "match": {"kind": "sign_in"},
                          "new_keys": {"pin_key": "A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8",
                                       "mac_key": "C1C2C3C4C5C6C7C8D1D2D3D4D5D6D7D8"}})
        self.assertEqual(self.engine.call(5).code, "00")
        call = self.engine.start(0)
        self.swipe(TRACK2)
        self.pin("802611")
        self.assertEqual(call.finish().code, "00")
        self.assertEqual(self.engine.start(30, nodesktop=True).finish().code, "00")
        logs = self.engine.logs()
        self.assertTrue(logs)
        secrets = [CARD, TRACK2, "4912101", "802611", ef.STORE_KEY, ef.MASTER, ef.PIN_KEY, ef.MAC_KEY, ef.TRACK_KEY,
                   "A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8", "C1C2C3C4C5C6C7C8D1D2D3D4D5D6D7D8",
                   ef.wrapped("A1A2A3A4A5A6A7A8B1B2B3B4B5B6B7B8"), ef.wrapped("C1C2C3C4C5C6C7C8D1D2D3D4D5D6D7D8")]
        for secret in secrets:
            with self.subTest(secret=secret[:8]):
                self.assertNotIn(secret.encode(), logs)
                self.assertNotIn(" ".join(secret[i:i + 2] for i in range(0, len(secret), 2)).encode(), logs)


if __name__ == "__main__":
    unittest.main()
