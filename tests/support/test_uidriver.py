"""The UI driver from Python: uidriver.exe under Wine drives the sample dialog, another Wine process.

Needs KIVO_UIDRIVER_EXE and KIVO_UIDRIVER_SAMPLE (set by CTest), the test prefix and an X display.
"""

import os
import struct
import subprocess
import unittest
import zlib

from uidriver import UiDriver, UiDriverError, shot_path, wait_until

SAMPLE = os.environ.get("KIVO_UIDRIVER_SAMPLE", "")
LISTSAMPLE = os.environ.get("KIVO_UIDRIVER_LISTSAMPLE", "")
WINE = os.environ.get("WINE", "wine")
APPEAR = 20.0  # a Wine process start is slow on a loaded machine
SETTLE = 5.0   # posted input shows up well within this

# sampleapp.h
EDIT, COPY, LABEL, CHECK, SECOND, RESULT, HOVER, PATCH, KEYS, LIST = range(1001, 1011)
IDOK, IDCANCEL = 1, 2
BLUE, GREEN = (0x22, 0x5A, 0xF0), (0x4C, 0xB0, 0x22)


def setUpModule():
    # Without a window manager Wine's default leaves frame and caption to the manager: they are not
    # drawn and real mouse input there reaches nothing. The sample gets Wine's own frame, for itself only.
    subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\AppDefaults\uidriver_sample.exe\X11 Driver",
                    "/v", "Decorated", "/d", "N", "/f"],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=True)


def chars_in_log(log):
    return [w[1:] for w in log.split() if w.startswith("C")]


class SampleDialogTest(unittest.TestCase):
    serial = 0
    no_window = False

    @classmethod
    def setUpClass(cls):
        cls.ui = UiDriver()

    @classmethod
    def tearDownClass(cls):
        cls.ui.close()

    def setUp(self):
        # Once the sample did not show (no display), the other tests fail at once instead of waiting too.
        self.assertFalse(SampleDialogTest.no_window, "the sample dialog did not appear in an earlier test")
        SampleDialogTest.serial += 1
        self.caption = "驱动样例 py %d" % SampleDialogTest.serial
        self.app = subprocess.Popen([WINE, SAMPLE, self.caption], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self._end_app, self._failures())
        self.dlg = self.ui.wait_window(cls="#32770", caption=self.caption, timeout=APPEAR)
        SampleDialogTest.no_window = self.dlg is None
        self.assertIsNotNone(self.dlg, "the sample dialog did not appear (is DISPLAY set?)")

    def run(self, result=None):
        self._result = result
        return super().run(result)

    def _failures(self):
        return len(self._result.failures) + len(self._result.errors) if self._result else 0

    def _end_app(self, failures_before):
        # A screenshot of the display for a failing test, before its dialog goes.
        if self._failures() > failures_before:
            try:
                self.ui.screenshot(shot_path("support_uidriver_py_" + self._testMethodName))
            except UiDriverError:
                pass
        if self.app.poll() is None:
            try:
                self.ui.command("post 0x%X 0 0x10 0 0" % self.dlg)  # WM_CLOSE
                self.app.wait(SETTLE)
            except (UiDriverError, TypeError, subprocess.TimeoutExpired):
                self.app.kill()
                self.app.wait(30)

    def patch_point(self):
        left, top, right, bottom = self.ui.state(self.dlg, PATCH)["rect"]
        return (left + right) // 2, (top + bottom) // 2

    def test_finds_the_dialog_and_reads_chinese_texts(self):
        self.assertEqual(self.ui.wait_window(caption=self.caption, timeout=0), self.dlg)
        self.assertIsNone(self.ui.wait_window(cls="Edit", caption=self.caption, timeout=0.2))
        self.assertIsNone(self.ui.wait_window(caption="驱动样例 py", timeout=0.2), "the caption matches whole")
        self.assertEqual(self.ui.text(self.dlg), self.caption)
        self.assertEqual(self.ui.text(self.dlg, LABEL), "金额(元):")
        self.assertEqual(self.ui.text(self.dlg, IDOK), "确定")
        self.assertNotEqual(self.ui.control(self.dlg, EDIT), 0)

    def test_types_reads_back_and_deletes(self):
        self.ui.type(self.dlg, EDIT, "12.5")
        self.assertTrue(self.ui.wait_text(self.dlg, EDIT, "12.5", SETTLE))
        self.assertEqual(chars_in_log(self.ui.text(self.dlg, KEYS)), ["31", "32", "2E", "35"])
        self.ui.key(self.dlg, EDIT, "Backspace")
        self.assertTrue(self.ui.wait_text(self.dlg, EDIT, "12.", SETTLE))
        self.assertEqual(self.ui.state(self.dlg, EDIT)["sel"], (3, 3))

    def test_texts_with_blanks_backslashes_and_gbk_survive_the_pipe(self):
        text = "Ab \\x 中文誠"  # the GBK of 誠 ends in the byte of a backslash
        self.ui.type(self.dlg, SECOND, text)
        self.assertTrue(self.ui.wait_text(self.dlg, SECOND, text, SETTLE), self.ui.text(self.dlg, SECOND))

    def test_focus_and_tab(self):
        edit = self.ui.control(self.dlg, EDIT)
        self.assertTrue(wait_until(lambda: self.ui.state(self.dlg, EDIT)["focused"], SETTLE))
        self.assertEqual(self.ui.focus(self.dlg), edit)
        self.ui.key(self.dlg, "focus", "Tab")
        self.assertTrue(wait_until(lambda: self.ui.state(self.dlg, COPY)["focused"], SETTLE))
        self.assertFalse(self.ui.state(self.dlg, EDIT)["focused"])

    def test_click_runs_the_button_and_repaints(self):
        x, y = self.patch_point()
        self.assertTrue(self.ui.wait_pixel(0, x, y, BLUE, origin="screen", timeout=SETTLE))
        self.ui.type(self.dlg, EDIT, "7")
        self.assertTrue(self.ui.wait_text(self.dlg, EDIT, "7", SETTLE))
        self.ui.click(self.dlg, COPY)
        self.assertTrue(self.ui.wait_text(self.dlg, RESULT, "已复制:7", SETTLE))
        self.assertTrue(self.ui.wait_pixel(0, x, y, GREEN, origin="screen", timeout=SETTLE))

    def test_check_box_by_click_real_mouse_and_bm_click(self):
        check = lambda want: wait_until(lambda: self.ui.state(self.dlg, CHECK)["check"] == want, SETTLE)
        self.ui.click(self.dlg, CHECK)
        self.assertTrue(check(1))
        self.ui.click(self.dlg, CHECK, via="input")
        self.assertTrue(check(0))
        self.ui.press(self.dlg, CHECK)
        self.assertTrue(check(1))

    def test_list_entries_and_a_selection_the_dialog_hears(self):
        self.assertEqual(self.ui.list_items(self.dlg, LIST), (-1, ["甲", "乙 b", "丙\\c"]))
        self.ui.select(self.dlg, LIST, 1)
        self.assertTrue(self.ui.wait_text(self.dlg, RESULT, "选中:1", SETTLE))
        self.assertEqual(self.ui.list_items(self.dlg, LIST)[0], 1)
        with self.assertRaises(UiDriverError):
            self.ui.select(self.dlg, EDIT, 0)

    def test_hover_and_leave(self):
        left, top, right, bottom = self.ui.state(self.dlg)["rect"]
        for via in ("post", "input"):
            with self.subTest(via=via):
                self.ui.hover(self.dlg, COPY, via=via)
                self.assertTrue(self.ui.wait_text(self.dlg, HOVER, "悬停", SETTLE))
                self.ui.move_to(self.dlg, 3, bottom - top - 40, origin="window", via=via)
                self.assertTrue(self.ui.wait_text(self.dlg, HOVER, "离开", SETTLE))

    def test_real_keys_need_the_focus(self):
        with self.assertRaisesRegex(UiDriverError, "focus"):
            self.ui.type(self.dlg, SECOND, "x", via="input")
        self.ui.click(self.dlg, SECOND, via="input")
        self.assertTrue(wait_until(lambda: self.ui.state(self.dlg, SECOND)["focused"], SETTLE))
        self.ui.type(self.dlg, 0, "Xy!5", via="input")
        self.assertTrue(self.ui.wait_text(self.dlg, SECOND, "Xy!5", SETTLE))

    def test_enter_ends_with_ok(self):
        self.ui.key(self.dlg, EDIT, "Enter")
        self.assertTrue(self.ui.wait_gone(self.dlg, SETTLE))
        self.assertEqual(self.app.wait(SETTLE), IDOK)

    def test_close_box_ends_with_cancel(self):
        left, top, right, bottom = self.ui.state(self.dlg)["rect"]
        self.ui.click_at(self.dlg, right - left - 12, 11, origin="window")
        self.assertTrue(self.ui.wait_gone(self.dlg, SETTLE))
        self.assertEqual(self.app.wait(SETTLE), IDCANCEL)

    def test_screenshot_is_a_png_of_the_display(self):
        x, y = self.patch_point()
        self.assertTrue(self.ui.wait_pixel(0, x, y, BLUE, origin="screen", timeout=SETTLE))
        path = shot_path("support_uidriver_py")
        if os.path.exists(path):
            os.remove(path)
        self.ui.screenshot(path)
        with open(path, "rb") as f:
            png = f.read()
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", png[16:24])
        at = png.index(b"IDAT")
        (length,) = struct.unpack(">I", png[at - 4:at])
        raw = zlib.decompress(png[at + 4:at + 4 + length])
        self.assertEqual(len(raw), height * (width * 3 + 1))
        px = y * (width * 3 + 1) + 1 + x * 3
        self.assertEqual(tuple(raw[px:px + 3]), BLUE)


class ListSampleTest(unittest.TestCase):
    """The list-view commands through the pipe, on the list sample (listsample.h)."""

    LIST = 1100
    DATE = 1101

    def test_table_columns_selection_and_cells(self):
        caption = "列表样例 py"
        app = subprocess.Popen([WINE, LISTSAMPLE, caption], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with UiDriver() as ui:
            try:
                dlg = ui.wait_window(cls="#32770", caption=caption, timeout=APPEAR)
                self.assertIsNotNone(dlg, "the list sample did not appear")
                table = ui.table(dlg, self.LIST)
                self.assertEqual([row[0] for row in table], ["药品", "保健品", "体检服务"])
                self.assertEqual(table[0], ["药品", "维C", "7.50"])
                self.assertEqual(table[1][1], "长" * 1500)
                self.assertEqual(table[2][1], "")
                self.assertEqual(ui.column(dlg, self.LIST, 2), {"width": 90, "align": "right", "heading": "金额"})
                self.assertEqual(ui.column(dlg, self.LIST, 1)["align"], "center")
                self.assertEqual(ui.selected(dlg, self.LIST), [0, 2])
                left, top, right, bottom = ui.cell_rect(dlg, self.LIST, 1, 1)
                self.assertEqual(right - left, 200)
                ui.click_at(ui.control(dlg, self.LIST), (left + right) // 2, (top + bottom) // 2)
                self.assertTrue(wait_until(lambda: ui.selected(dlg, self.LIST) == [1], SETTLE))
                with self.assertRaisesRegex(UiDriverError, "usage"):
                    ui.command("cell 0x%X %d 1" % (dlg, self.LIST))
                with self.assertRaisesRegex(UiDriverError, "no such column"):
                    ui.column(dlg, self.LIST, 9)
            finally:
                app.kill()
                app.wait(30)


    def test_date_picker_set_and_read(self):
        caption = "列表样例 日期"
        app = subprocess.Popen([WINE, LISTSAMPLE, caption], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with UiDriver() as ui:
            try:
                dlg = ui.wait_window(cls="#32770", caption=caption, timeout=APPEAR)
                self.assertIsNotNone(dlg, "the list sample did not appear")
                self.assertTrue(ui.date(dlg, self.DATE).startswith("2026-03-15 "))
                ui.set_date(dlg, self.DATE, "2024-02-29", "08:15:30")
                self.assertEqual(ui.date(dlg, self.DATE), "2024-02-29 08:15:30")
                with self.assertRaisesRegex(UiDriverError, "refused"):
                    ui.set_date(dlg, self.DATE, "2024-02-30")
                with self.assertRaisesRegex(UiDriverError, "usage"):
                    ui.command("setdate 0x%X %d 2024/02/01" % (dlg, self.DATE))
                self.assertIsNone(ui.date(dlg, self.LIST), "a list view is no picker")
                with self.assertRaisesRegex(UiDriverError, "refused"):
                    ui.set_date(dlg, self.LIST, "2024-02-01")
            finally:
                app.kill()
                app.wait(30)


class ProbeTest(unittest.TestCase):
    def test_errors_are_answered_and_the_probe_goes_on(self):
        with UiDriver() as ui:
            for line, reason in [("bogus", "unknown command"), ("text 0x7FFFFFF0", "no window"),
                                 ("text", "missing window"), ("wait timeout=10", "need class= or caption="),
                                 ("wait class=X timeout=abc", "bad timeout"),
                                 ("pixel 0x7FFFFFF0 nowhere 1 2", "usage"), ("", "empty command")]:
                with self.subTest(line=line):
                    with self.assertRaisesRegex(UiDriverError, reason):
                        ui.command(line)
            with self.assertRaisesRegex(UiDriverError, "line too long"):
                ui.command("type 0x1 0 " + "x" * 70000)
            self.assertIsNone(ui.wait_window(cls="NoSuchClassAnywhere", timeout=0.2))

    def test_close_ends_the_probe(self):
        ui = UiDriver()
        proc = ui._proc
        ui.close()
        self.assertEqual(proc.returncode, 0)
        with self.assertRaisesRegex(UiDriverError, "ended"):
            ui.command("quit")


if __name__ == "__main__":
    unittest.main()
