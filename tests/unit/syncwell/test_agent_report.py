"""The agent's status report against the test management server, with the agent run by the harness from
its base folder: the exact request, the status and open-flag sequences, the download version, the stored
poll interval, the answers it refuses and the settings it needs."""

import json
import os
import struct
import unittest

import agentkit as ak
from agentkit import Agent, canonical, members

HEADER = ("POST /terminal/status HTTP/1.1\r\nContent-Length: %d\r\nHost:127.0.0.1\r\nAccept:*/*\r\n"
          "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection:Keep-Alive\r\n\r\n")


def export_names(path):
    """The names in a PE file's export directory."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    opt = pe + 24
    export_rva = struct.unpack_from("<I", data, opt + 96)[0]
    table = opt + struct.unpack_from("<H", data, pe + 20)[0]

    def offset(rva):
        for i in range(sections):
            size, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if va <= rva < va + max(size, raw_size):
                return rva - va + raw
        raise ValueError(rva)

    d = offset(export_rva)
    count, names = struct.unpack_from("<I", data, d + 24)[0], offset(struct.unpack_from("<I", data, d + 32)[0])
    out = []
    for i in range(count):
        n = offset(struct.unpack_from("<I", data, names + 4 * i)[0])
        out.append(data[n:data.index(b"\0", n)].decode("ascii"))
    return out


class ReportTest(unittest.TestCase):
    def test_syncwellRun_undecorated_and_the_http_client_class(self):
        names = export_names(os.path.join(ak.PROGRAM, "syncwell.dll"))
        self.assertIn("syncwellRun", names)
        self.assertNotIn("syncwellRun@4", names)
        members = {n for n in names if "CHttpSocket" in n}
        for member in ("SetTimeout", "CloseSocket", "SendRequest", "lReadDataFrom", "GetServerState",
                       "nInitialTcpEnv", "GetResponseLine", "GetResponseHeader", "FormatRequestHeader", "Socket",
                       "Connect", "Receive", "GetField", "nCloseTcp", "GetRequestHeader", "aSERKS_", "C1Ev", "C1ERKS_",
                       "D0Ev", "_ZTV11"):
            self.assertTrue(any(member in n for n in members), member)
        self.assertFalse([n for n in names if n.startswith("cJSON")], "no library's functions beside them")
        self.assertEqual(len(names), len(members) + 1, names)

    def agent(self, name, **kw):
        a = Agent(name, **kw)
        self.addCleanup(a.close)
        return a

    def test_exact_request_then_status_two_and_the_open_flag_once(self):
        a = self.agent("report", setbench={"KIVO_ISOPEN": "1"})
        a.start()
        reports = a.wait_reports(3)
        self.assertTrue(reports, a.log())
        first = reports[0]
        self.assertEqual(first["header"], HEADER % len(first["body"].encode("latin-1")))
        got = members(first)
        self.assertEqual([k for k, _ in got], ["merchantNo", "terminalNo", "version", "weloStatus", "kivoStatus",
                                               "osVersion"])
        self.assertEqual(dict(got)["merchantNo"], ak.MERCHANT)
        self.assertEqual(dict(got)["terminalNo"], ak.TERMINAL)
        self.assertEqual(dict(got)["version"], "1.9")
        self.assertEqual(dict(got)["weloStatus"], "1")
        self.assertEqual(dict(got)["kivoStatus"], "1")
        self.assertRegex(dict(got)["osVersion"], r"^win\S+ \d+ ")
        self.assertEqual(first["body"].encode("latin-1").decode("utf-8"),
                         json.dumps(dict(got), separators=(",", ":"), ensure_ascii=False), "printed without whitespace")
        for later in reports[1:3]:
            m = dict(members(later))
            self.assertEqual(m["weloStatus"], "2")
            self.assertNotIn("kivoStatus", m, "reported once, then emptied")
        self.assertEqual(a.setting("setbench.ini", "KIVO_ISOPEN"), "")
        self.assertEqual(a.setting("setbench.ini", "KIVO_STATE"), "0")
        self.assertEqual(a.setting("welocfg.ini", "IMMEDIATE_FLG"), "0")
        self.assertTrue(a.stop())
        self.assertEqual(a.calls(), [{"call": "1", "result": "1", "status": "0", "libthreads": "0"}])

    def test_download_version_by_the_stored_versions(self):
        cases = [("1.4", "1.4.1", None), ("1.4", "1.5", "1.5"), ("1.4", "", "")]
        for ver, will, sent in cases:
            with self.subTest(ver=ver, will=will):
                a = self.agent("dlver")
                a.write_setbench({"VER": ver})
                a.write_welocfg({"WILL_VERSION_NO": will})
                a.start()
                self.assertTrue(a.wait_reports(1), a.log())
                self.assertTrue(a.stop())
                self.assertEqual(dict(members(a.reports()[0])).get("downloadVersion"), sent)
                a.close()

    def test_the_poll_interval_is_stored_by_the_prefix_rule(self):
        # The stored text is kept when it begins with the reply's; a shorter value is padded with blanks.
        cases = (("105", "0", b"\r\nFREQUENCY=0  \r\n"), ("05", "0", b"\r\nFREQUENCY=05\r\n"),
                 ("05", "123456789", b"\r\nFREQUENCY=05\r\n"))  # over 8 characters: read as empty
        for stored, reply, line in cases:
            with self.subTest(stored=stored, reply=reply):
                a = self.agent("freq", script={"default": canonical(reply)})
                a.write_welocfg({"FREQUENCY": stored})
                a.start()
                self.assertTrue(a.wait_reports(2), a.log())
                self.assertTrue(a.stop())
                self.assertIn(line, a.read("welocfg.ini"))
                self.assertIn("szFrequencyOld: = [%s], szFrequency:=[%s]" % (stored, reply if len(reply) <= 8 else ""),
                              a.log())
                a.close()

    def test_upper_case_booleans_pass_but_read_empty(self):
        raw = '{"frequency":"10","isCheck":TRUE,"isUpgrade":TRUE,"url":"http://127.0.0.1/p.zip","versionInfo":"9"}'
        a = self.agent("upper", script={"replies": [{"raw": raw}], "default": {"action": "stall"}})
        a.start()
        self.assertTrue(a.wait_reports(2), "no wait: the frequency read empty")
        self.assertTrue(a.stop())
        self.assertEqual(dict(members(a.reports()[1]))["weloStatus"], "2", "the reply counted as good")
        self.assertEqual(a.requests("GET"), [])
        self.assertEqual(a.stub_calls(), [])

    def test_required_settings_end_the_agent_with_minus_one(self):
        cases = [("setbench.ini", "MCHT_ID"), ("welocfg.ini", "URL"), ("setbench.ini", "TERM_ID"),
                 ("setbench.ini", "VER"), ("welocfg.ini", "WILL_VERSION_NO"), ("welocfg.ini", "DEFAULT_SELFCHECK_TIME"),
                 ("setbench.ini", "KIVO_STATE")]
        for rel, key in cases:
            with self.subTest(key=key):
                a = self.agent("need")
                if rel == "setbench.ini":
                    a.write_setbench({}, drop=(key,))
                    if key == "KIVO_STATE":  # the last section: the key cannot be added, so not written
                        a.write("setbench.ini", a.read("setbench.ini").split(b"[WELO]")[0])
                else:
                    a.write_welocfg({}, drop=(key,))
                a.start()
                self.assertTrue(a.wait_end(), "the harness ends by itself")
                self.assertEqual(a.calls(), [{"call": "1", "result": "-1", "status": "1", "libthreads": "0"}])
                self.assertEqual(a.reports(), [])
                if key != "KIVO_STATE":
                    self.assertIn("配置参数%s失败" % key, a.log())
                else:
                    self.assertIn("SetCfgItem error: iRet = [-3]", a.log())
                a.close()


class RefusedReplyTest(unittest.TestCase):
    """Each refused answer is one poll cycle: logged, a 5 s pause, the next report without the interval's wait."""

    def agent(self, name, **kw):
        a = Agent(name, **kw)
        self.addCleanup(a.close)
        return a

    def test_refused_answers_bring_the_next_report_five_seconds_later(self):
        bad = [
            {"json": {"frequency": 10, "isCheck": False, "isUpgrade": False, "url": "", "versionInfo": ""}},
            {"raw": "not json"},
            {"raw": "{}"},
            {"raw": " " + '{"frequency":"0","isCheck":false,"isUpgrade":false,"url":"","versionInfo":""}'},
            {"raw": '{"frequency":"0","isCheck":false,"isUpgrade":true,"url":"http://h/a,b.zip","versionInfo":"2"}'},
            dict(canonical(), content_length=None),
            dict(canonical(), blank=False),
            dict(canonical(), content_length="-5"),
            dict(canonical(), content_length="6000"),
            dict(canonical(), content_length="300"),
            dict(canonical(), header_pad=1100),
            dict(canonical(), cut=10),
            {"action": "close"},
        ]
        a = self.agent("badreply", script={"replies": bad, "default": canonical("0")})
        a.start()
        reports = a.wait_reports(len(bad) + 1, 300)
        self.assertTrue(reports, a.log())
        times = [r["time"] for r in reports]
        for i in range(len(bad)):
            with self.subTest(answer=i):
                self.assertGreaterEqual(times[i + 1] - times[i], 5.0, "the 5 s pause after a refused reply")
                self.assertEqual(dict(members(reports[i + 1]))["weloStatus"], "1", "no good exchange yet")
        self.assertTrue(a.stop())
        log = a.log()
        self.assertIn("recv frequency of json data format error.", log)
        self.assertIn("recv json data is null.", log)
        self.assertIn("recv url of json data format error.", log)
        self.assertIn("Content-Length [-5] is not 0 to 5119", log)
        self.assertIn("Content-Length [6000] is not 0 to 5119", log)
        self.assertIn("the reply ended after", log)


if __name__ == "__main__":
    unittest.main()
