"""Every refusal of outside input, one table: each row is tried on the module's own code in a program folder
of its own, must be refused, and must leave every file outside that program folder as it was (the row's
parent folder, the prefix's C: drive root and the Unix root are compared before and after). A control row of
each kind is accepted, so a probe that refuses everything fails the table.

Needs (set by CTest): WINE, WINEPREFIX, KIVO_TEST_DATA, KIVO_PROGRAM_DIR, KIVO_REFUSAL_PROBE,
KIVO_UPTRADE_HARNESS, KIVO_UPTRADE_CERTS, KIVO_TRADEPOST_TESTS."""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.environ.get("KIVO_TRADEPOST_TESTS", ""))
import uptradekit as kit  # noqa: E402

WINE = os.environ.get("WINE", "wine")
PROBE = os.environ.get("KIVO_REFUSAL_PROBE", "")
ROOT = os.path.join(os.environ.get("KIVO_TEST_DATA", "/tmp/kivo-testdata"), "refusals")
DRIVE_C = os.path.join(os.environ.get("WINEPREFIX", ""), "drive_c")

REFUSED, ACCEPTED = "refused", "accepted"

# (row, kind, input, expected). tls inputs name the certificate the back office serves.
ROWS = [
    ("tls: a certificate from a CA that is not trusted", "tls", "other", REFUSED),
    ("tls: a certificate naming another host", "tls", "server2", REFUSED),
    ("tls: control, the trusted certificate for this host", "tls", "server", ACCEPTED),
    ("zip: ../x", "zip", "../x", REFUSED),
    ("zip: ..\\x", "zip", "..\\x", REFUSED),
    ("zip: a/../../x", "zip", "a/../../x", REFUSED),
    ("zip: rooted /x", "zip", "/x", REFUSED),
    ("zip: rooted \\x", "zip", "\\x", REFUSED),
    ("zip: drive C:\\x", "zip", "C:\\x", REFUSED),
    ("zip: drive-relative C:x", "zip", "C:x", REFUSED),
    ("zip: UNC \\\\127.0.0.1\\share\\x", "zip", "\\\\127.0.0.1\\share\\x", REFUSED),
    ("zip: stream x:y", "zip", "x:y", REFUSED),
    ("zip: device con", "zip", "con", REFUSED),
    ("zip: device sub/nul.txt", "zip", "sub/nul.txt", REFUSED),
    ("zip: device \\\\.\\COM1", "zip", "\\\\.\\COM1", REFUSED),
    ("zip: control, sub/a.txt", "zip", "sub/a.txt", ACCEPTED),
    ("download name: ..\\p.zip", "name", "..\\p.zip", REFUSED),
    ("download name: ../p.zip", "name", "../p.zip", REFUSED),
    ("download name: a/p.zip", "name", "a/p.zip", REFUSED),
    ("download name: a\\p.zip", "name", "a\\p.zip", REFUSED),
    ("download name: C:p.zip", "name", "C:p.zip", REFUSED),
    ("download name: p..zip", "name", "p..zip", REFUSED),
    ("download name: p.exe", "name", "p.exe", REFUSED),
    ("download name: p.zip.exe", "name", "p.zip.exe", REFUSED),
    ("download name: .zip", "name", ".zip", REFUSED),
    ("download name: control, kivo-2.0_1.zip", "name", "kivo-2.0_1.zip", ACCEPTED),
    ("queue file: ..\\win.ini", "queue", "..\\win.ini,windows,load,x.exe", REFUSED),
    ("queue file: sub\\x.ini", "queue", "sub\\x.ini,S,K,V", REFUSED),
    ("queue file: a/b.ini", "queue", "a/b.ini,S,K,V", REFUSED),
    ("queue file: C:x.ini", "queue", "C:x.ini,S,K,V", REFUSED),
    ("queue file: C:\\x.ini", "queue", "C:\\x.ini,S,K,V", REFUSED),
    ("queue file: \\\\server\\x.ini", "queue", "\\\\server\\x.ini,S,K,V", REFUSED),
    ("queue file: /etc/x.ini", "queue", "/etc/x.ini,S,K,V", REFUSED),
    ("queue file: control, setbench.ini", "queue", "setbench.ini,TERMINF,HOST_IP,1.2.3.4", ACCEPTED),
    ("logo: ..\\outside.bmp", "logo", "..\\outside.bmp", REFUSED),
    ("logo: image\\..\\..\\x.bmp", "logo", "image\\..\\..\\x.bmp", REFUSED),
    ("logo: UNC \\\\127.0.0.1\\share\\logo.bmp", "logo", "\\\\127.0.0.1\\share\\logo.bmp", REFUSED),
    ("logo: UNC //127.0.0.1/share/logo.bmp", "logo", "//127.0.0.1/share/logo.bmp", REFUSED),
    ("logo: device \\\\.\\COM5", "logo", "\\\\.\\COM5", REFUSED),
    ("logo: device COM5", "logo", "COM5", REFUSED),
    ("logo: another folder C:\\windows\\x.bmp", "logo", "C:\\windows\\x.bmp", REFUSED),
    ("logo: rooted \\x.bmp", "logo", "\\x.bmp", REFUSED),
    ("logo: not a bitmap image\\logo.txt", "logo", "image\\logo.txt", REFUSED),
    ("logo: control, image\\logo.bmp", "logo", "image\\logo.bmp", ACCEPTED),
]


def tree(folder, skip=None):
    """{relative path: (size, mtime)} of everything below folder, skip (a path) and its content left out."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(folder):
        if skip is not None:
            dirnames[:] = [d for d in dirnames if os.path.join(dirpath, d) != skip]
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            out[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return out


def spots():
    """The places an escaping entry would land outside every row's folder: C:\\ and / (top level only)."""
    return {p: os.path.exists(p) for p in (os.path.join(DRIVE_C, n) for n in ("x", "x.ini", "x.bmp"))} | \
        {p: os.path.exists(p) for p in ("/x", "/etc/x.ini")}


class Row:
    """One row's folders: ROOT/<n>/ holds the program folder prog/ and a sentinel beside it."""

    def __init__(self, n, name, kind, value, expected):
        self.name, self.kind, self.value, self.expected = name, kind, value, expected
        self.root = os.path.join(ROOT, "%02d" % n)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)
        with open(os.path.join(self.root, "beside.txt"), "wb") as f:
            f.write(b"kept")
        self.office = None
        if kind == "tls":
            kit.DATA = self.root   # the terminal's folder becomes <root>/uptrade/prog
            self.office = kit.office("accept", server=value)
            url = "https://127.0.0.1:%d/services/HostkeepImpl" % self.office.port
            self.record = kit.record_line("0", n)
            self.terminal = kit.Terminal("prog", url, record=self.record)
            self.prog = self.terminal.dir
        else:
            self.prog = os.path.join(self.root, "prog")
            os.makedirs(os.path.join(self.prog, "log"))
            with open(os.path.join(self.prog, "welocfg.ini"), "wb") as f:
                f.write(b"[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=welo\r\nDUMP_FILE_NAME=welodump\r\n")
        self.outside = tree(self.root, skip=self.prog)

    def run(self):
        """Tries the row: (accepted, what the module said)."""
        if self.kind == "tls":
            res = self.terminal.run()
            sent = any(r["complete"] for r in self.office.records())
            return res.get("result") == 0 and sent, "result %s, request %s" % (res.get("result"), sent)
        out = subprocess.run([WINE, PROBE, kit.winpath(self.prog) + "\\", self.kind, self.value],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        text = out.stdout.decode("gbk", errors="replace")
        lines = [line for line in text.splitlines() if line.startswith("result=")]
        if not lines:
            raise AssertionError("the probe gave no result: %r %r" % (text, out.stderr[-300:]))
        code = int(lines[-1].split("=", 1)[1])
        return code == 0, "result %d" % code

    def left_inside(self):
        """What a refused row left in its program folder that it must not (an unpacked set, a record change)."""
        if self.kind == "zip":
            return [n for n in ("down", "down.part", "pkg.zip", "x", "con") if os.path.exists(os.path.join(self.prog, n))]
        if self.kind == "tls":
            bad = [] if self.terminal.record() == self.record else ["record\\traderecord.txt changed"]
            return bad + self.terminal.leftovers()
        return []


class RefusalTable(unittest.TestCase):

    def test_every_refusal_writes_nothing_outside_the_program_folder(self):
        before = spots()
        rows = [Row(n, *r) for n, r in enumerate(ROWS)]
        self.addCleanup(lambda: [r.office.stop() for r in rows if r.office is not None])
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(lambda r: r.run(), rows))
        table = []
        for row, (accepted, said) in zip(rows, results):
            with self.subTest(row=row.name):
                got = ACCEPTED if accepted else REFUSED
                outside = tree(row.root, skip=row.prog)
                table.append("%-62s %-8s %-8s %s" % (row.name, row.expected, got, said))
                self.assertEqual(got, row.expected, said)
                self.assertEqual(outside, row.outside, "files outside the program folder changed")
                if row.expected == REFUSED:
                    self.assertEqual(row.left_inside(), [])
        with self.subTest(row="nothing at C:\\ or /"):
            self.assertEqual(spots(), before)
        print("\n%-62s %-8s %-8s %s\n%s" % ("row", "expected", "got", "module's answer", "\n".join(table)))


if __name__ == "__main__":
    unittest.main()
