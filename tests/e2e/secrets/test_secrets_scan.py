"""The secrets scan, after the other end-to-end runs: every terminal folder they left is read for test
card numbers (only the first 6 and last 4 may show), track 2, the PIN, the PIN blocks the hosts got, every
key in hex of either case and raw, the installation secrets and the operators' passwords and blocks."""

import os
import shutil
import sys
import tempfile
import unittest

import engine_fixture as ef

import secrets_scan
import terminal as tm


class SecretsScan(unittest.TestCase):
    def test_no_terminal_left_a_secret_where_it_can_be_read(self):
        left = tm.Leftover.all()
        self.assertTrue(left, "the end-to-end runs left no terminal to scan")
        hits = secrets_scan.scan(left)
        for owner, rel, offset, what in hits:
            print("%s: %s at offset %d: %s" % (owner, rel, offset, what), file=sys.stderr)
        print("secrets scan of %d terminals: %d hits" % (len(left), len(hits)), file=sys.stderr)
        self.assertEqual(hits, [])


class ScannerCatches(unittest.TestCase):
    """The scanner itself, over a planted folder: what it must find and what it must let be."""

    def test_planted_secrets_are_found_by_file_and_offset_and_stored_files_are_skipped(self):
        card = tm.CARDS[0]
        cases = [
            ("log/a.txt", b"xx card " + card.encode() + b" yy", {(8, "card number beyond its first 6 and last 4")}),
            ("log/b.txt", b"key " + ef.MAC_KEY.lower().encode(), {(4, "MAC key")}),
            ("log/c.txt", b"\x00\x01" + bytes.fromhex(ef.PIN_KEY), {(2, "PIN key")}),
            ("log/d.txt", b"pin=" + tm.PIN.encode() + b";", {(4, "PIN")}),
            ("log/e.txt", b"t2 " + (card + "=4912101").encode(),
             {(3, "track 2"), (3, "card number beyond its first 6 and last 4")}),
            ("x.debug.hex", b"--" + tm.password_block(tm.OPERATOR, tm.OPERATOR_PASSWORD).encode(),
             {(2, "operator password block")}),
            ("log/f.txt", b"masked " + (card[:6] + "*" * 9 + card[-4:]).encode() + b" ref 1" + tm.PIN.encode(), set()),
            ("tradelog", card.encode(), set()),
            ("setbench.ini", ("giSwipePass=%s" % tm.PIN).encode(), set()),
        ]
        root = tempfile.mkdtemp(prefix="term-planted", dir=tempfile.gettempdir())
        self.addCleanup(shutil.rmtree, root, True)
        for rel, data, _ in cases:
            path = os.path.join(root, "kivo", *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        hits = {(rel.replace(os.sep, "/"), at, what) for _, rel, at, what in secrets_scan.scan([tm.Leftover(root)])}
        for rel, data, want in cases:
            with self.subTest(rel):
                self.assertEqual({(at, what) for r, at, what in hits if r == rel}, want)


if __name__ == "__main__":
    unittest.main()
