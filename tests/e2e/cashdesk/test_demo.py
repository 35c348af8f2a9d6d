"""The demo's installation and its UI-driver path, in the test prefix on the test display: the programs of
the build in a short program folder, the secrets, key.ini, oper.ini and setbench.ini of the installation
helper, the acquirer host, Hostkeep running; operator 01 signs in at the host through the real dispatcher
and engine. On the screenshots the main window's caption and that of each shared dialog (amount, password,
supervisor check, shown from the same folder with its pictures and oper.ini) are whole: the caption band
fills its 39 rows and the title text stands in it."""

import os
import shutil
import struct
import subprocess
import time
import unittest
import zlib

import installkit as ik
from uidriver import UiDriver, shot_path

BUILD = os.environ["KIVO_BUILD_DIR"]
FOLDER = "C:\\kivodemo"
CAPTION_GREY = (0xBA, 0xBA, 0xBA)
CAPTION_TEXT = (0x75, 0x75, 0x75)
SHOTS = os.path.dirname(shot_path("e2e_demo"))


def read_png(path):
    """(width, height, rows of RGB bytes) of the driver's 24-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        (length,), kind = struct.unpack(">I", data[pos:pos + 4]), data[pos + 4:pos + 8]
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", chunk[:8])
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b, c = prev[x], prev[x - 3] if x >= 3 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def count(rows, colour, left, top, right, bottom):
    want = bytes(colour)
    return sum(1 for y in range(top, bottom) for x in range(left, right) if rows[y][3 * x:3 * x + 3] == want)


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The shared prefix's common folders belong to the parameter update's tests: no shortcuts here.
        cls.term = ik.Terminal(BUILD, FOLDER, log=lambda m: None,
                               terminf={"KIVO_ISMODIFYSHORTCUT": "1", "KIVO_ISDELETESYNCWELL": "1"})
        try:
            cls.term.setup()
        except Exception:
            cls.term.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.term.close()

    def assert_caption_whole(self, ui, hwnd, name):
        """The 39-row caption band and the title text in it, on a screenshot of the window."""
        path = shot_path("e2e_demo_" + name)
        ui.screenshot(path, hwnd)
        w, h, rows = read_png(path)
        self.assertGreater(h, 60, name)
        for y in range(39):
            self.assertGreater(count(rows, CAPTION_GREY, 0, y, w, y + 1), w // 2, "%s: caption row %d" % (name, y))
        self.assertGreater(count(rows, CAPTION_TEXT, 25, 8, w - 60, 16), 0, "%s: the top of the title" % name)
        self.assertGreater(count(rows, CAPTION_TEXT, 25, 16, w - 60, 32), 10, "%s: the title" % name)
        self.assertLess(count(rows, CAPTION_GREY, 0, 40, w, 41), w // 2, "%s: the client area below" % name)

    def test_operator_01_signs_in_at_the_host_and_every_caption_is_whole(self):
        env = dict(self.term.env)
        with UiDriver(exe=os.path.join(BUILD, "tests", "uidriver.exe"), wine=self.term.wine, env=env) as ui:
            front = self.term.start_front_end()
            try:
                main = ik.main_window(ui)
                self.assertTrue(main, "the main window did not come")
                self.assertEqual(ui.text(main), "VelmoraKIVO终端健康卡支付系统 Ver1.4 [%s]" % ik.TERM_ID)
                self.assertEqual(self.term.setting("setbench.ini", "KIVO_ISOPEN"), "1")
                time.sleep(1)
                self.assert_caption_whole(ui, main, "main")
                number, password = next(iter(ik.OPERATORS.items()))
                answer = ik.sign_in(ui, main, number, password)
                self.assertTrue(answer and answer.startswith("签到返回:00="), answer)
                ui.screenshot(shot_path("e2e_demo_signed_in"))
                self.assertEqual(self.term.setting("setbench.ini", "gsaOper"), number)
                self.assertEqual(self.term.setting("setbench.ini", "gbIssignon"), "1")
                kinds = [r["kind"] for r in self.term.host.requests()]
                self.assertEqual(kinds, ["sign_in"], kinds)
                for control in (ik.OPERATOR, ik.PASSWORD):
                    self.assertFalse(ui.state(main, control)["enabled"])
                consume = ui.control(main, 1002)
                self.assertTrue(ui.state(consume, 0)["enabled"], "signed on: the trade buttons are enabled")
                ui.key(main, ik.FUNCTION, "Esc")
                front.wait(60)
                self.assertEqual(front.returncode, 0)
                self.assertEqual(self.term.setting("setbench.ini", "KIVO_ISOPEN"), "0")
            finally:
                if front.poll() is None:
                    front.kill()

            # The shared dialogs, from the program folder, with its pictures and oper.ini.
            shutil.copy(os.path.join(BUILD, "tests", "dialoghost.exe"), self.term.path("dialoghost.exe"))
            for mode, caption in (("amount", "输入金额"), ("password", "请输入密码"), ("supervisor", "收银主管密码校验")):
                with self.subTest(mode):
                    out = self.term.path("dialoghost_%s.txt" % mode)
                    host = subprocess.Popen([self.term.wine, self.term.folder + "dialoghost.exe", mode,
                                             "--out=" + self.term.folder + "dialoghost_%s.txt" % mode],
                                            cwd=self.term.dir, env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
                    try:
                        dlg = ui.wait_window(cls="#32770", caption=caption, timeout=30)
                        self.assertTrue(dlg, caption)
                        time.sleep(0.5)
                        self.assert_caption_whole(ui, dlg, mode)
                        if mode == "supervisor":
                            number, password = next(iter(ik.SUPERVISORS.items()))
                            ui.type(dlg, 1041, number)
                            ui.wait_text(dlg, 1041, number)
                            ui.key(dlg, 1041, "Enter")
                            ui.type(dlg, 1001, password)
                            ui.wait_until(lambda: len(ui.text(dlg, 1001)) == len(password), 5)
                            ui.key(dlg, 1001, "Enter")
                        else:
                            ui.key(dlg, "focus", "Esc")
                        host.wait(30)
                        with open(out) as f:
                            result = f.read()
                        if mode == "supervisor":
                            self.assertIn("result=1\n", result, "the demo supervisor is accepted")
                    finally:
                        if host.poll() is None:
                            host.kill()


if __name__ == "__main__":
    unittest.main()
