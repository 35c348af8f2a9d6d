"""The agent's version update through the management server and the scripted dispatcher: an order that
brings a download, the unpacking with the agent library staged, the swap by the host, the install after the
forced settlement that spares the terminal's own data, and the orders, packages and gates that stop it."""

import io
import os
import unittest
import zipfile

import agentkit as ak
from agentkit import Agent, canonical, members


def make_zip(entries):
    """A zip of (name, bytes) entries, deflated."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name), data)
    return buf.getvalue()


def damaged(data, entry):
    """The archive with the stored CRC of one entry made wrong (local header and central directory)."""
    info = zipfile.ZipFile(io.BytesIO(data)).infolist()[entry]
    bad = (info.CRC ^ 0x5A5A5A5A).to_bytes(4, "little")
    raw = bytearray(data)
    raw[info.header_offset + 14:info.header_offset + 18] = bad
    pos = -1
    for _ in range(entry + 1):
        pos = data.index(b"PK\x01\x02", pos + 1)
    raw[pos + 16:pos + 20] = bad
    return bytes(raw)


def order(a, name, version, scheme="http://"):
    return canonical("0", isUpgrade=True, url="%s127.0.0.1:%d/pkg/%s" % (scheme, a.port, name), versionInfo=version)


class UpdateTest(unittest.TestCase):
    def agent(self, name, **kw):
        a = Agent(name, **kw)
        self.addCleanup(a.close)
        return a

    def waiting_set(self, a):
        """An unpacked version 2.0 waiting in down\\, over an installed 1.9."""
        a.write("down\\a.txt", "new a")
        a.write("down\\sub\\b.txt", "new b")
        a.write("a.txt", "old a")
        a.write_welocfg({"WILL_VERSION_NO": "2.0"})

    def test_an_order_downloads_stages_the_agent_and_the_new_agent_installs_after_settling(self):
        a = self.agent("upgrade", script={"default": canonical("0")})
        a.write("a.txt", "old a")
        a.write("hostkeep.exe", "installed host")
        a.write("tradelog", "journal")
        agent = a.read("syncwell.dll")
        a.package("kivo_2.0.zip", make_zip([("a.txt", b"new a"), ("sub/b.txt", b"new b"), ("syncwell.dll", agent),
                                            ("hostkeep.exe", b"packaged host"), ("tradelog", b"packaged journal")]))
        a.stub({"settle": "0", "watch": "a.txt"})
        a.set_script({"replies": [order(a, "kivo_2.0.zip", "2.0")], "default": canonical("0")})
        a.start(calls=2)
        self.assertTrue(ak.wait_until(lambda: any(dict(members(r))["version"] == "2.0" for r in a.reports()), 90),
                        a.log())
        self.assertTrue(a.stop())
        gets = a.requests("GET")
        self.assertEqual([g["path"] for g in gets], ["/pkg/kivo_2.0.zip"])
        results = a.results()
        self.assertEqual(results[0], {"call": "1", "result": "0", "status": "-1", "libthreads": "0"},
                         "0 with the staged agent waiting, and no library thread left")
        self.assertEqual(results[1], {"swapped": "1"})
        self.assertEqual(results[2]["result"], "1")
        settles = a.stub_calls("ConstraintSettle")
        self.assertEqual(len(settles), 1)
        self.assertEqual((settles[0]["IMMEDIATE_FLG"], settles[0]["watch"]), ("1", "old"),
                         "trades barred and nothing replaced yet")
        self.assertEqual(a.read("a.txt"), b"new a")
        self.assertEqual(a.read("sub\\b.txt"), b"new b")
        self.assertEqual(a.read("hostkeep.exe"), b"installed host")
        self.assertEqual(a.read("tradelog"), b"journal")
        self.assertEqual(a.read("syncwell.dll"), agent)
        for gone in ("down", "down.part", "syncwell.tmp", "version\\kivo_2.0.zip"):
            self.assertFalse(a.exists(gone), gone)
        self.assertEqual(a.setting("setbench.ini", "VER"), "2.0")
        self.assertEqual(a.setting("welocfg.ini", "WILL_VERSION_NO"), "2.0")
        self.assertEqual(a.setting("welocfg.ini", "IMMEDIATE_FLG"), "0")
        new = [dict(members(r)) for r in a.reports() if dict(members(r))["version"] == "2.0"]
        self.assertNotIn("downloadVersion", new[0])
        self.assertEqual(new[0]["weloStatus"], "2")

    def test_orders_that_bring_no_download(self):
        a = self.agent("noget", script={"default": canonical("0")})
        replies = [order(a, "p.zip", "2.0", scheme="HTTP://"), order(a, "..\\p.zip", "2.0"),
                   order(a, "c:p.zip", "2.0"), order(a, "p.exe", "2.0"), order(a, "p.zip", "1.9"),
                   order(a, "p.zip", "1.10"), order(a, "p" * 60 + ".zip", "2.0"),
                   canonical("0", isUpgrade=True, url="http://127.0.0.1/" + "u" * 90, versionInfo="2.0"),
                   order(a, "p.zip", "2." + "0" * 40)]
        a.package("p.zip", make_zip([("a.txt", b"a")]))
        a.set_script({"replies": replies, "default": canonical("0")})
        a.start()
        self.assertTrue(a.wait_reports(len(replies) + 1, 120), a.log())
        self.assertTrue(a.stop())
        self.assertEqual(a.requests("GET"), [])
        log = a.log()
        self.assertEqual(log.count("DownloadThread begin."), 4)
        self.assertIn("URL error\r\n", log)
        self.assertEqual(log.count("is not a plain .zip file name"), 3)
        self.assertIn("is over 63 characters: no download", log)
        self.assertIn("input len error", log)
        self.assertIn("reply member versionInfo is over 39 characters", log)
        self.assertEqual(a.setting("welocfg.ini", "WILL_VERSION_NO"), "1.9")
        self.assertFalse(a.exists("down"))

    def test_bad_packages_are_tried_three_times_and_stay_in_the_version_folder(self):
        a = self.agent("badzip", script={"default": canonical("0")})
        good = make_zip([("1.txt", b"one"), ("2.txt", b"two" * 100), ("3.txt", b"three")])
        a.package("damaged.zip", damaged(good, 1))
        a.package("escape.zip", make_zip([("a.txt", b"a"), ("../x.txt", b"evil")]))
        a.set_script({"replies": [order(a, "damaged.zip", "2.0"), canonical("0"), canonical("0"),
                                  order(a, "escape.zip", "2.1"), canonical("0"), canonical("0"),
                                  order(a, "missing.zip", "2.2")], "default": canonical("0")})
        a.start()
        self.assertTrue(ak.wait_until(lambda: a.log().count("unZipFile error, i:[3]") == 3, 90), a.log())
        self.assertTrue(a.stop())
        self.assertEqual([g["path"] for g in a.requests("GET")],
                         ["/pkg/damaged.zip", "/pkg/escape.zip", "/pkg/missing.zip"])
        self.assertEqual(a.log().count("unZipFile error, iRet:[-1]"), 9)
        self.assertEqual(a.read("version\\damaged.zip"), damaged(good, 1))
        self.assertTrue(a.exists("version\\escape.zip"))
        self.assertIn(b"<html>", a.read("version\\missing.zip"), "the error page was saved as the package")
        for gone in ("down", "down.part", "x.txt", "..\\x.txt", "syncwell.tmp"):
            self.assertFalse(a.exists(gone), gone)
        self.assertEqual(a.setting("welocfg.ini", "WILL_VERSION_NO"), "1.9")
        self.assertIn("CRC mismatch", a.log())
        self.assertIn("leaves the folder", a.log())

    def test_a_settlement_failing_three_times_keeps_the_waiting_set(self):
        a = self.agent("nosettle", script={"default": canonical("0")})
        self.waiting_set(a)
        a.stub({"settle": "-1", "watch": "a.txt"})
        a.start()
        self.assertTrue(a.wait_reports(1, 60), a.log())
        self.assertTrue(a.stop())
        settles = a.stub_calls("ConstraintSettle")
        self.assertGreaterEqual(len(settles), 3)
        self.assertTrue(all(s["IMMEDIATE_FLG"] == "1" and s["watch"] == "old" for s in settles), settles)
        self.assertIn("WeloForceSettle error: iRet = [-1]", a.log())
        self.assertEqual(a.setting("welocfg.ini", "IMMEDIATE_FLG"), "0")
        self.assertEqual(a.setting("setbench.ini", "VER"), "1.9")
        self.assertEqual(a.read("down\\a.txt"), b"new a")
        self.assertEqual(a.read("a.txt"), b"old a")
        self.assertEqual(dict(members(a.reports()[0]))["downloadVersion"], "2.0")

    def test_a_set_that_cannot_be_removed_after_the_install_is_set_aside(self):
        a = self.agent("downdone", script={"default": canonical("0")})
        self.waiting_set(a)
        a.copy(os.path.join(ak.TESTS, "stubroutegate", "routegate.dll"), "down\\held.dll")
        a.hold("holdlib.exe", "down\\held.dll")  # a loaded library cannot be deleted
        a.start()
        self.assertTrue(ak.wait_until(lambda: a.setting("setbench.ini", "VER") == "2.0", 60), a.log())
        self.assertTrue(a.wait_reports(1, 60))
        self.assertTrue(a.stop())
        self.assertFalse(a.exists("down"), "not installed again at the next start")
        self.assertTrue(a.exists("down.done\\held.dll"))
        self.assertEqual(a.read("a.txt"), b"new a")
        self.assertIn("the installed down\\ is kept as down.done", a.log())

    def test_an_agent_called_after_a_stop_ends_before_it_settles(self):
        a = self.agent("stopfirst", script={"default": canonical("0")})
        self.waiting_set(a)
        a.start(status=0)
        self.assertTrue(a.wait_end())
        self.assertEqual(a.calls(), [{"call": "1", "result": "1", "status": "0", "libthreads": "0"}])
        self.assertEqual(a.stub_calls(), [])
        self.assertEqual(a.reports(), [])
        self.assertTrue(a.exists("down\\a.txt"))

    def test_a_loaded_dispatcher_blocks_the_install(self):
        a = self.agent("gate", script={"default": canonical("0")})
        self.waiting_set(a)
        a.hold("holdlib.exe", "routegate.dll")
        a.start()
        self.assertTrue(a.wait_reports(1, 60), a.log())
        self.assertTrue(a.stop())
        self.assertEqual(a.stub_calls(), [])
        self.assertIn("1:kivo is running, 2:my_exec error, -1:file open error. iRet:[1]", a.log())
        self.assertEqual(a.setting("welocfg.ini", "IMMEDIATE_FLG"), "0")
        self.assertEqual(a.read("a.txt"), b"old a")
        self.assertTrue(a.exists("down\\a.txt"))

    def test_a_running_front_end_holds_the_update_turn(self):
        a = self.agent("frontend", script={"default": canonical("0")})
        self.waiting_set(a)
        a.hold("cashdesk.exe", "routegate.dll")
        a.start()
        self.assertTrue(ak.wait_until(lambda: "the front end runs, the update waits" in a.log(), 60), a.log())
        self.assertTrue(a.stop())
        log = a.log()
        self.assertEqual(log.count("iRet:[1]"), 1, "only the start of the loop tried, the update turn did not")
        self.assertEqual(a.stub_calls(), [])
        self.assertTrue(a.exists("down\\a.txt"))


if __name__ == "__main__":
    unittest.main()
