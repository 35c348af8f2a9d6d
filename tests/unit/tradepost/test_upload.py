"""tradepost.dll end to end: the UpTrade harness under Wine, one program folder per case, against the back office
on loopback with the certificate set made for this run. Every waiting line costs a connection and a 10 s pause,
so the cases of one class run side by side, each with its own folder and back office."""

import concurrent.futures
import time
import unittest

import uptradekit as kit
from uidriver import UiDriver, shot_path
from uptradekit import record_line

def run_all(cases):
    """Runs (terminal, ...) cases' UpTrade calls at once; {name: harness result}."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
        futures = {name: pool.submit(t.run) for name, t in cases.items()}
        return {name: f.result() for name, f in futures.items()}


class Case:
    """One terminal with its own back office (None: no office, the address given instead)."""

    def __init__(self, test, name, lines, actions=(), server="server", url=None, **terminal):
        self.office = None
        if url is None:
            self.office = kit.office(*actions, server=server)
            test.addCleanup(self.office.stop)
            url = "https://127.0.0.1:%d/services/HostkeepImpl" % self.office.port
        self.before = b"".join(lines) if lines is not None else None
        self.terminal = kit.Terminal(name, url, record=self.before, **terminal)


class WireTest(unittest.TestCase):
    """What reaches the back office, and what the record file holds afterwards."""

    def test_lines_are_sent_marked_kept_and_dropped(self):
        mixed = ("D02", "维生素C \"泡腾片\" 'x' & <特价>", "3.50", "1")
        big = ("D01", "&" * 1200, "1.00", "1")                      # 6,000 bytes once escaped
        a = [record_line("0", 1), record_line("1", 2), record_line("0", 3, [mixed]), record_line("9", 16)]
        b = [record_line("0", 4), record_line("0", 5)]
        c = [record_line("0", 6, [mixed]), b"ab\r\n", record_line("0", 7), record_line("1", 8)]
        long_line = b"0" + kit.key(10).encode() + b"|" + b"x" * 5200 + b"\r\n"
        d = [record_line("0", 9, [big]), long_line, record_line("0", 11)]
        e = [record_line("0", n) for n in (12, 13, 14, 15)]
        late = {"action": "reply", "reply": "HTTP/1.1 200 OK\r\n\r\n" + "x" * 5200 + "respcode000000"}
        early = {"action": "reply", "reply": "HTTP/1.1 200 OK\r\n\r\nrespcode000000" + "x" * 6000}
        no_200 = {"action": "reply", "reply": "HTTP/1.1 500 Server Error\r\nContent-Length: 14\r\n\r\nrespcode000000"}
        cases = {
            "pass": Case(self, "pass", a, ["accept", "reject"]),
            "answers": Case(self, "answers", b, ["tagged", "split"]),
            "empty": Case(self, "empty", []),
            "short": Case(self, "short", c, ["accept"]),
            "oversize": Case(self, "oversize", d, ["accept"]),
            "replies": Case(self, "replies", e, ["close", no_200, late, early]),
        }
        results = run_all({n: c.terminal for n, c in cases.items()})
        for name, res in results.items():
            with self.subTest(case=name):
                self.assertEqual(res["result"], 0, res)
                self.assertEqual(cases[name].terminal.leftovers(), [])

        with self.subTest("two requests, byte for byte, for lines 0, 1, 0; a line of another state is dropped"):
            office, port = cases["pass"].office, cases["pass"].office.port
            recs = office.wait_records(2, 5)
            self.assertEqual(len(recs), 2)
            for rec, line in zip(recs, (a[0], a[2])):
                self.assertEqual(bytes.fromhex(rec["raw"]), kit.request_for(line, port))
                self.assertEqual(rec["arg0"], kit.arg0_of(line))
                self.assertEqual(rec["problems"], [])
            self.assertIn("&amp;", recs[1]["body"])
            self.assertEqual(cases["pass"].terminal.record(), b"1" + a[0][1:] + a[2])

        with self.subTest("a tagged code is no acceptance, a reply in two records is one"):
            self.assertEqual(len(cases["answers"].office.wait_records(2, 5)), 2)
            self.assertEqual(cases["answers"].terminal.record(), b[0] + b"1" + b[1][1:])

        with self.subTest("an empty file: no request"):
            self.assertEqual(cases["empty"].office.records(), [])
            self.assertEqual(cases["empty"].terminal.record(), b"")

        with self.subTest("a short line before the end keeps it and the rest as they are"):
            recs = cases["short"].office.records()
            self.assertEqual([r["arg0"] for r in recs], [kit.arg0_of(c[0])])
            self.assertEqual(cases["short"].terminal.record(), b"1" + c[0][1:] + b"".join(c[1:]))

        with self.subTest("too big to send or over-long: not sent, kept, logged"):
            recs = cases["oversize"].office.records()
            self.assertEqual([r["arg0"] for r in recs], [kit.arg0_of(d[2])])
            self.assertEqual(cases["oversize"].terminal.record(), d[0] + d[1] + b"1" + d[2][1:])
            log = cases["oversize"].terminal.log()
            self.assertIn("Data index 1: its request would pass 5119 bytes", log)
            self.assertIn("Data index 2: over 5119 characters", log)
            self.assertIn("Renamed ", log)

        with self.subTest("no reply, no 200, the code past 5,119 bytes: kept; the code within them: accepted"):
            self.assertEqual(len(cases["replies"].office.wait_records(4, 5)), 4)
            self.assertEqual(cases["replies"].terminal.record(), e[0] + e[1] + e[2] + b"1" + e[3][1:])
            self.assertIn("SSL_read error, Data:[len=0]", cases["replies"].terminal.log())


class FailureTest(unittest.TestCase):
    """Every failure leaves the record file as it was and no temporary file behind."""

    def assertUnchanged(self, case):
        self.assertEqual(case.terminal.record(), case.before)
        self.assertEqual(case.terminal.leftovers(), [])

    def test_no_default_address_gives_minus_2(self):
        kit.set_default_url(None)
        case = Case(self, "nodefault", [record_line("0", 1)])
        case.terminal.write("welocfg.ini", b"[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=uptrade\r\n")
        res = case.terminal.run()
        self.assertEqual(res["result"], -2)
        self.assertNotIn(b"UPTRADEURL", case.terminal.read("welocfg.ini"))
        self.assertIn("add UPTRADEURL parameter fail!", case.terminal.log())
        self.assertUnchanged(case)
        self.assertEqual(case.office.records(), [])

    def test_connection_and_setting_failures(self):
        lines = [record_line("0", 1), record_line("0", 2)]
        default = kit.office("accept")
        self.addCleanup(default.stop)
        default_url = "https://127.0.0.1:%d/" % default.port
        kit.set_default_url(default_url)
        self.addCleanup(kit.set_default_url, None)
        no_url = Case(self, "nourl", [record_line("0", 1)], url=None)
        no_url.terminal.write("welocfg.ini", b"[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=uptrade\r\n")
        no_term = dict(kit.SETBENCH)
        del no_term["TERM_ID"]
        cases = {
            "wrongca": (Case(self, "wrongca", lines, server="other"), -3),
            "otherip": (Case(self, "otherip", lines, server="server2"), -3),
            "noca": (Case(self, "noca", lines, ca=None), -3),
            "hostname": (Case(self, "hostname", lines, url="https://localhost:%d/" % kit.free_port()), -3),
            "refused": (Case(self, "refused", lines, url="https://127.0.0.1:%d/" % kit.free_port()), -3),
            "stall": (Case(self, "stall", lines, ["stall"]), -3),
            "noterm": (Case(self, "noterm", lines, setbench=no_term), -2),
            "nourl": (no_url, -3),
            "emptyurl": (Case(self, "emptyurl", lines, url=""), -3),
        }
        results = run_all({n: c.terminal for n, (c, _) in cases.items()})
        for name, (case, want) in cases.items():
            with self.subTest(case=name):
                res = results[name]
                self.assertEqual(res["result"], want, res)
                self.assertUnchanged(case)
                if case.office is not None:
                    self.assertFalse(any(r["complete"] for r in case.office.records()), "a request arrived")
        with self.subTest("bounds"):
            self.assertLess(results["noterm"]["elapsed_ms"], 10000)   # -2 at once, the dialog gone with it
            self.assertLess(results["hostname"]["elapsed_ms"], 10000)
            self.assertLess(results["emptyurl"]["elapsed_ms"], 10000)
            self.assertLess(results["stall"]["elapsed_ms"], 100000)   # 10 s pause, 60 s for the hello's answer
            self.assertGreater(results["stall"]["elapsed_ms"], 60000)
        with self.subTest("a stalled handshake got the hello and nothing else"):
            self.assertEqual([r["handshake"] for r in cases["stall"][0].office.records()], [False])
        with self.subTest("no UPTRADEURL: the default is added and used by the next call"):
            self.assertIn(("UPTRADEURL=" + default_url).encode(), no_url.terminal.read("welocfg.ini"))
            self.assertIn("add UPTRADEURL parameter = [%s]" % default_url, no_url.terminal.log())
            self.assertEqual(no_url.terminal.run()["result"], 0)
            self.assertEqual(len(default.wait_records(1, 5)), 1)
            self.assertEqual(no_url.terminal.record(), b"1" + no_url.before[1:])
        with self.subTest("logs name the failures"):
            self.assertIn("SSL_Set error", cases["wrongca"][0].terminal.log())
            self.assertIn("InitCTX error", cases["noca"][0].terminal.log())
            self.assertIn("socket Connect error", cases["hostname"][0].terminal.log())
            self.assertIn("socket Connect error", cases["emptyurl"][0].terminal.log())
            self.assertIn("Read ConfigFile Segment failed[读取kivoconfig.ini配置文件配置参数TERM_ID失败]",
                          cases["noterm"][0].terminal.log())
        with self.subTest("an empty UPTRADEURL is there: nothing is added"):
            self.assertIn(b"UPTRADEURL=\r\n", cases["emptyurl"][0].terminal.read("welocfg.ini"))
            self.assertNotIn(default_url.encode(), cases["emptyurl"][0].terminal.read("welocfg.ini"))


class DialogTest(unittest.TestCase):
    """The progress dialog as the cashier sees it."""

    @classmethod
    def setUpClass(cls):
        cls.ui = UiDriver()

    @classmethod
    def tearDownClass(cls):
        cls.ui.close()

    def test_the_bar_runs_over_the_whole_file(self):
        filler = []
        size = 0
        n = 100
        while True:
            line = record_line("1", n)
            if size + len(line) > 100000 - 200:
                break
            filler.append(line)
            size += len(line)
            n += 1
        last = record_line("0", 1)
        pad = 100000 - size - len(last)
        lines = filler + [b"1" + kit.key(99).encode() + b"|" + b"x" * (pad - 42) + b"\r\n", last]
        self.assertEqual(len(b"".join(lines)), 100000)
        case = Case(self, "bar", lines, ["accept"])
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            running = pool.submit(case.terminal.run)
            dlg = self.ui.wait_window(cls="#32770", caption="正在上传", timeout=30)
            self.assertIsNotNone(dlg, "the progress dialog did not appear")
            time.sleep(1.0)   # shown a moment before it is drawn
            self.ui.screenshot(shot_path("uptrade_progress"), dlg)
            res = running.result()
        self.assertEqual(res["result"], 0)
        self.assertEqual(res["caption"], "正在上传")
        self.assertEqual(res["style"] & 0x00080000, 0, "a system menu")   # WS_SYSMENU
        self.assertEqual((res["range_low"], res["range_high"], res["pos"]), (0, 100000, 100000))
        self.assertEqual(case.terminal.record(), b"1" + last[1:])

    def test_esc_closes_the_dialog_and_the_upload_still_ends(self):
        case = Case(self, "esc", [record_line("0", 1)], ["accept"])
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            running = pool.submit(case.terminal.run)
            dlg = self.ui.wait_window(cls="#32770", caption="正在上传", timeout=30)
            self.assertIsNotNone(dlg, "the progress dialog did not appear")
            self.ui.key(dlg, 0, "Esc")
            self.assertTrue(self.ui.wait_gone(dlg, 5))
            res = running.result()
        self.assertEqual(res["result"], 0)
        self.assertLess(res["closed_ms"] + 3000, res["elapsed_ms"], "UpTrade waited for the worker")
        self.assertEqual(len(case.office.records()), 1)
        self.assertEqual(case.terminal.record(), b"1" + case.before[1:])


if __name__ == "__main__":
    unittest.main()
