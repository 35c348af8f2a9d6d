"""The agent's self-checks through the scripted dispatcher: the default one before the first report, the
ordered one in the next report only, the flag that bars trades while it runs, the wait while a trade runs,
and a dispatcher that cannot be loaded."""

import os
import time
import unittest

import agentkit as ak
from agentkit import Agent, canonical, members

MESSAGE = "自检" * 10  # 40 bytes of GBK: the stub writes them without a terminator


class SelfCheckTest(unittest.TestCase):
    def agent(self, name, **kw):
        a = Agent(name, **kw)
        self.addCleanup(a.close)
        return a

    def test_the_default_self_check_goes_out_in_the_first_report(self):
        a = self.agent("defcheck", script={"default": canonical("0")})
        a.write_welocfg({"DEFAULT_SELFCHECK_TIME": "0"})
        a.stub({"selfcheck": "0,00," + MESSAGE, "hold_ms": "1000"})
        a.start()
        reports = a.wait_reports(3)
        self.assertTrue(reports, a.log())
        self.assertTrue(a.stop())
        first = dict(members(reports[0]))
        self.assertEqual(first["responseCode"], "00")
        self.assertEqual(first["responseMsg"], MESSAGE, "the 40 bytes, in UTF-8")
        self.assertEqual(list(dict(members(reports[0])).keys())[-3:], ["responseCode", "responseMsg", "osVersion"])
        for later in reports[1:]:
            self.assertNotIn("responseCode", dict(members(later)), "cleared after a good reply")
        calls = a.stub_calls("SelfCheck")
        self.assertEqual(len(calls), 1, "once per call of syncwellRun")
        self.assertEqual(calls[0]["KIVO_STATE"], "1", "trades barred while it runs")
        self.assertEqual(a.setting("setbench.ini", "KIVO_STATE"), "0")
        self.assertIn("welo defalut self check end.", a.log())

    def test_an_ordered_self_check_goes_out_in_the_next_report_only(self):
        a = self.agent("rtcheck", script={"replies": [canonical("0", isCheck=True)], "default": canonical("0")})
        a.stub({"selfcheck": "-1,A0,MAC错"})
        a.start()
        reports = a.wait_reports(3)
        self.assertTrue(reports, a.log())
        self.assertTrue(a.stop())
        got = [dict(members(r)) for r in reports[:3]]
        self.assertNotIn("responseCode", got[0])
        self.assertEqual((got[1]["responseCode"], got[1]["responseMsg"]), ("A0", "MAC错"))
        self.assertNotIn("responseCode", got[2])
        self.assertEqual(len(a.stub_calls("SelfCheck")), 1)
        self.assertIn("welo real time self check end.", a.log())

    def test_no_self_check_while_a_trade_runs(self):
        a = self.agent("busycheck", script={"default": canonical("0")})
        a.write_welocfg({"DEFAULT_SELFCHECK_TIME": "0"})
        a.hold("holdlib.exe", "dealcore.dll")
        a.start()
        self.assertTrue(ak.wait_until(lambda: "kivo dealcore.dll is running" in a.log(), ak.WAIT), a.log())
        time.sleep(3)
        self.assertEqual(a.stub_calls(), [])
        self.assertEqual(a.reports(), [], "the loop waits for the trade")
        self.assertEqual(a.setting("setbench.ini", "KIVO_STATE"), "1", "set before the wait")
        a.release("holdlib.exe")
        reports = a.wait_reports(1)
        self.assertTrue(reports, a.log())
        self.assertEqual(dict(members(reports[0]))["responseCode"], "00")
        self.assertEqual(len(a.stub_calls("SelfCheck")), 1)
        self.assertTrue(a.stop())
        self.assertEqual(a.setting("setbench.ini", "KIVO_STATE"), "0")

    def test_a_stop_during_the_wait_ends_the_agent_and_lifts_the_bar(self):
        a = self.agent("stopcheck")
        a.write_welocfg({"DEFAULT_SELFCHECK_TIME": "0"})
        a.hold("holdlib.exe", "dealcore.dll")
        a.start()
        self.assertTrue(ak.wait_until(lambda: "kivo dealcore.dll is running" in a.log(), ak.WAIT), a.log())
        start = time.monotonic()
        self.assertTrue(a.stop())
        self.assertLess(time.monotonic() - start, 5.0)
        self.assertEqual(a.calls(), [{"call": "1", "result": "1", "status": "0", "libthreads": "0"}])
        self.assertEqual(a.setting("setbench.ini", "KIVO_STATE"), "0")
        self.assertEqual(a.stub_calls(), [])

    def test_without_the_engine_beside_the_dispatcher_no_flag_is_set(self):
        a = self.agent("nolib", script={"default": canonical("0")})
        a.write_welocfg({"DEFAULT_SELFCHECK_TIME": "0"})
        a.stub({"selfcheck": "0,00,ok", "watch": "setbench.ini"})
        os.remove(a.path("dealcore.dll"))
        a.start()
        reports = a.wait_reports(2)
        self.assertTrue(reports, a.log())
        self.assertTrue(a.stop())
        self.assertNotIn("responseCode", dict(members(reports[0])))
        self.assertEqual(a.stub_calls(), [])
        self.assertIn("缺少dealcore.dll文件", a.log())
        self.assertNotIn("KIVO_STATE=1", a.read("setbench.ini").decode("gbk"))
        self.assertGreaterEqual(a.log().count("welo defalut self check begin."), 2, "tried again next cycle")


if __name__ == "__main__":
    unittest.main()
