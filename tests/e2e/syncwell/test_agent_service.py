"""The agent in the service Hostkeep, as installed: the status int across a reload, the swap of a staged
agent by the host, and a stop that reaches STOPPED within 3 s whatever the agent is doing (waiting for the
next report, downloading, unpacking), leaving no partial down\\ and no half-written file."""

import io
import os
import subprocess
import time
import unittest
import zipfile

import agentkit as ak
from agentkit import Agent, canonical, members

SERVICE = "Hostkeep"
SVCPROBE = os.path.join(ak.TESTS, "svcprobe.exe")


def wine(*args, timeout=60):
    return subprocess.run([ak.WINE] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=timeout).stdout.decode("latin-1")


def probe(*args, timeout=60):
    out = wine(SVCPROBE, *args, timeout=timeout)
    return dict(line.split("=", 1) for line in out.replace("\r", "").split("\n") if "=" in line)


def make_zip(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buf.getvalue()


class HostedAgent(Agent):
    """The agent's folder with hostkeep.exe, registered and started as the service."""

    def __init__(self, name, **kw):
        super().__init__(name, **kw)
        self.copy(os.path.join(ak.PROGRAM, "hostkeep.exe"), "hostkeep.exe")

    def start_service(self):
        remove_service()
        assert wine(self.win + "hostkeep.exe", "/Service") is not None
        wine("sc", "start", SERVICE)
        assert probe("wait", SERVICE, "RUNNING", "20").get("state") == "RUNNING", self.log()

    def stop_service(self):
        """Stops the service; the seconds until it reported STOPPED."""
        start = time.monotonic()
        wine("net", "stop", SERVICE, timeout=60)
        state = probe("wait", SERVICE, "STOPPED", "30")["state"]
        assert state == "STOPPED", state
        return time.monotonic() - start

    def close(self):
        remove_service()
        wine(self.win + "hostkeep.exe", "/UnregServer")
        super().close()


def remove_service():
    """Stops and deletes the service, ending its process if it outlives the stop."""
    info = probe(SERVICE)
    if info.get("state") in (None, "MISSING"):
        return
    pid = info.get("pid", "0")
    if info.get("state") != "STOPPED":
        wine("sc", "stop", SERVICE)
        probe("wait", SERVICE, "STOPPED", "15")
    if pid not in ("", "0"):
        # only while the id still runs the service's program: Wine soon hands an ended one's id on
        probe("end", SERVICE, pid)
    wine("sc", "delete", SERVICE)


class ServiceTest(unittest.TestCase):
    def agent(self, name, **kw):
        a = HostedAgent(name, **kw)
        self.addCleanup(a.close)
        return a

    def order(self, a, name, version):
        return canonical("0", isUpgrade=True, url="http://127.0.0.1:%d/pkg/%s" % (a.port, name), versionInfo=version)

    def assert_clean_stop(self, a, seconds):
        self.assertLess(seconds, 3.0, "STOPPED within 3 s of the stop")
        log = a.log()
        self.assertIn("End welo service", log)
        self.assertIn("syncwell.dll freed after the stop", log)
        self.assertNotIn("did not return within", log)
        for gone in ("down", "down.part", "syncwell.tmp"):
            self.assertFalse(a.exists(gone), gone)
        leftovers = [f for f in os.listdir(a.path("version"))] if a.exists("version") else []
        self.assertEqual([f for f in leftovers if f.endswith(".part")], [], "no half-written package")

    def test_reports_from_the_service_and_a_stop_during_the_wait(self):
        a = self.agent("svcwait", script={"replies": [canonical("0")], "default": canonical("10")})
        a.start_service()
        reports = a.wait_reports(2, 60)
        self.assertTrue(reports, a.log())
        self.assertEqual([dict(members(r))["weloStatus"] for r in reports[:2]], ["1", "2"])
        self.assertTrue(ak.wait_until(lambda: a.log().count("szFrequencyOld") >= 2, 20))
        self.assert_clean_stop(a, a.stop_service())
        self.assertEqual(len(a.reports()), 2, "no report after the stop")

    def test_a_stop_during_a_download(self):
        a = self.agent("svcget")
        a.package("big_2.0.zip", make_zip([("big.bin", os.urandom(1500000))], zipfile.ZIP_STORED))
        a.set_script({"replies": [self.order(a, "big_2.0.zip", "2.0")], "default": canonical("10"),
                      "files": {"big_2.0.zip": {"rate": 8192, "interval": 0.1}}})
        a.start_service()
        self.assertTrue(ak.wait_until(lambda: a.exists("version\\big_2.0.zip.part"), 60), a.log())
        self.assert_clean_stop(a, a.stop_service())
        self.assertFalse(a.exists("version\\big_2.0.zip"))
        self.assertIn("the download is given up", a.log())
        self.assertEqual(a.setting("welocfg.ini", "WILL_VERSION_NO"), "1.9")

    def test_a_stop_during_an_unpack(self):
        a = self.agent("svcunzip")
        a.package("many_2.0.zip", make_zip([("f/%05d.txt" % i, b"x") for i in range(20000)]))
        a.set_script({"replies": [self.order(a, "many_2.0.zip", "2.0")], "default": canonical("10")})
        a.start_service()
        self.assertTrue(ak.wait_until(lambda: "GetGlobalComment." in a.log(), 90), a.log())
        self.assertTrue(a.exists("down.part"), "the unpack is running")
        self.assert_clean_stop(a, a.stop_service())
        self.assertIn("stopped", a.log())
        self.assertEqual(a.setting("welocfg.ini", "WILL_VERSION_NO"), "1.9")

    def test_the_host_swaps_in_the_staged_agent_and_the_new_one_installs(self):
        a = self.agent("svcswap", script={"default": canonical("0")})
        a.write("a.txt", "old a")
        agent = a.read("syncwell.dll")
        a.package("kivo_2.0.zip", make_zip([("a.txt", b"new a"), ("syncwell.dll", agent)]))
        a.stub({"settle": "0", "watch": "a.txt"})
        a.set_script({"replies": [self.order(a, "kivo_2.0.zip", "2.0")], "default": canonical("0")})
        a.start_service()
        self.assertTrue(ak.wait_until(lambda: any(dict(members(r))["version"] == "2.0" for r in a.reports()), 90),
                        a.log())
        log = a.log()
        self.assertIn("syncwell.tmp to " + a.win + "syncwell.dll file ok", log)
        self.assertEqual(log.count("Start welo service"), 2, "called again in the same process")
        new = [dict(members(r)) for r in a.reports() if dict(members(r))["version"] == "2.0"]
        self.assertEqual(new[0]["weloStatus"], "2", "the status int keeps its value across the reload")
        settles = a.stub_calls("ConstraintSettle")
        self.assertEqual([(s["IMMEDIATE_FLG"], s["watch"]) for s in settles], [("1", "old")])
        self.assertEqual(a.read("a.txt"), b"new a")
        self.assertEqual(a.setting("setbench.ini", "VER"), "2.0")
        self.assertEqual(a.setting("welocfg.ini", "IMMEDIATE_FLG"), "0")
        self.assert_clean_stop(a, a.stop_service())


if __name__ == "__main__":
    unittest.main()
