"""The agent with the real chain below it (routegate.dll, dealcore.dll, keyshield.dll, tallyroll.dll,
tunewise.dll) and the test acquirer host: the self-check is a type-30 trade with the card of section WELO
that reaches the host, and an install settles the batch with the host before any file is replaced."""

import datetime
import io
import os
import shutil
import subprocess
import unittest
import zipfile

import acquirer_host as ah
import agentkit as ak
import engine_fixture as ef
from agentkit import Agent, canonical, members

DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "dist")
LIBRARIES = ("routegate.dll", "dealcore.dll", "keyshield.dll", "tallyroll.dll", "tunewise.dll")
SHIPPED = ("rspcode.ini", "receipt.fmt", "receipt_settle.fmt", "transTypelist.dat", "banklist.ini")


def shipped_text(code):
    """The result text of a code in the shipped rspcode.ini."""
    with open(os.path.join(DIST, "rspcode.ini"), "rb") as f:
        for line in f.read().decode("gbk").split("\r\n"):
            if line.startswith(code + "="):
                return line.split("=", 1)[1].strip()
    return None


class ChainAgent(Agent):
    """The agent's folder with the real dispatcher, engine and libraries, pointed at the acquirer host."""

    def __init__(self, name, host_port, **kw):
        super().__init__(name, **kw)
        for lib in LIBRARIES:
            self.copy(os.path.join(ak.PROGRAM, lib), lib)
        shutil.copytree(os.path.join(ak.PROGRAM, "image"), self.path("image"))
        for f in SHIPPED:
            self.copy(os.path.join(DIST, f), f)
        os.makedirs(self.path("settle"), exist_ok=True)
        store = bytes.fromhex(ef.STORE_KEY)
        self.write("key.ini", "[MASTER_KEY]\r\n%s=%s\r\n[TRK_PROTECT_KEY]\r\n%s=%s\r\n" % (
            ef.TERM, ah.ecb_encrypt(store, bytes.fromhex(ef.MASTER)).hex().upper(),
            ef.TERM, ah.ecb_encrypt(store, bytes.fromhex(ef.TRACK_KEY)).hex().upper()))
        self.engine_settings(host_port)
        secret = subprocess.run([ak.WINE, os.path.join(ak.PROGRAM, "kivosecret.exe"), "set", "KeyStoreKey",
                                 ef.STORE_KEY], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        assert secret.returncode == 0, "the key-store key could not be installed"

    def engine_settings(self, port):
        """dist's setbench.ini with the engine's test settings, the agent's keys and the self-check card."""
        values = dict(ef.DEFAULT_SETTINGS, HOST_PORT=str(port), VER="1.9", KIVO_STATE="0", KIVO_ISOPEN="")
        welo = {"giSwipePass": ef.PIN, "giSwipeTrack2": ef.TRACK2}
        with open(os.path.join(DIST, "setbench.ini"), "rb") as f:
            lines = f.read().decode("gbk").split("\r\n")
        out, section, seen = [], None, set()
        for line in lines:
            if line.startswith("["):
                if section == "[TERMINF]":
                    out.extend("%s=%s" % (k, v) for k, v in values.items() if k not in seen)
                section = line
                out.append(line)
                continue
            if "=" not in line:
                continue
            k, v = line.split("=", 1)
            if section == "[TERMINF]":
                seen.add(k)
                v = values.get(k, v)
            elif section == "[WELO]":
                v = welo.pop(k, v)
            out.append("%s=%s" % (k, v))
        out.extend("%s=%s" % kv for kv in welo.items())
        self.write("setbench.ini", "\r\n".join(out) + "\r\n")

    def close(self):
        super().close()
        subprocess.run([ak.WINE, os.path.join(ak.PROGRAM, "kivosecret.exe"), "delete", "KeyStoreKey"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def host_time(rec):
    return datetime.datetime.fromisoformat(rec["time"]).timestamp()


class ChainTest(unittest.TestCase):
    def setUp(self):
        self.host = ah.AcquirerHost(keys={"master_key": ef.MASTER, "pin_key": ef.PIN_KEY, "mac_key": ef.MAC_KEY,
                                          "track_key": ef.TRACK_KEY}, hold_limit=30)
        self.host.start()
        self.addCleanup(self.host.stop)

    def agent(self, name, **kw):
        a = ChainAgent(name, self.host.port, **kw)
        self.addCleanup(a.close)
        return a

    def test_the_self_check_is_a_trade_with_the_agents_card(self):
        a = self.agent("chaincheck", script={"default": canonical("0")})
        a.write_welocfg({"DEFAULT_SELFCHECK_TIME": "0"})
        a.start()
        reports = a.wait_reports(1, 120)
        self.assertTrue(reports, a.log())
        self.assertTrue(a.stop())
        reqs = self.host.requests()
        self.assertEqual([r["kind"] for r in reqs], ["balance"], [r.get("problems") for r in reqs])
        self.assertEqual(reqs[0]["card"], ef.CARD)
        self.assertEqual(reqs[0]["pin"], ef.PIN)
        self.assertEqual(reqs[0]["mac"], "ok")
        first = dict(members(reports[0]))
        self.assertEqual(first["responseCode"], "00")
        self.assertEqual(first["responseMsg"], shipped_text("00"))
        self.assertEqual(a.setting("setbench.ini", "KIVO_STATE"), "0")

    def test_an_install_settles_with_the_host_before_it_replaces_a_file(self):
        a = self.agent("chainsettle", script={"default": canonical("0")})
        a.write("down\\a.txt", "new a")
        a.write("a.txt", "old a")
        a.write_welocfg({"WILL_VERSION_NO": "2.0"})
        a.start()
        self.assertTrue(ak.wait_until(lambda: a.setting("setbench.ini", "VER") == "2.0", 120), a.log())
        self.assertTrue(a.wait_reports(1, 60))
        self.assertTrue(a.stop())
        kinds = [r["kind"] for r in self.host.requests()]
        self.assertIn("settlement", kinds, kinds)
        settle = [r for r in self.host.requests() if r["kind"] == "settlement"][0]
        # The copy keeps the package's modification time; the change time is when it was moved in.
        self.assertLessEqual(host_time(settle), os.stat(a.path("a.txt")).st_ctime, "settled first, then installed")
        self.assertEqual(a.read("a.txt"), b"new a")
        self.assertFalse(a.exists("down"))
        self.assertEqual(a.setting("welocfg.ini", "IMMEDIATE_FLG"), "0")


if __name__ == "__main__":
    unittest.main()
