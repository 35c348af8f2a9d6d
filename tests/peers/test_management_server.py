"""Self-test of the test management server: scripted replies in order with their header and body forms,
the broken answers (close, stall, cut, padded header), the request log, script reloads, and packages by
GET (paced, missing), all over real loopback sockets."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 10.0


def post(port, body=b'{"a":"1"}', path="/status"):
    """Sends one POST as the agent writes it; returns the raw answer (until the server closes)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
    head = ("POST %s HTTP/1.1\r\nContent-Length: %d\r\nHost:127.0.0.1\r\nAccept:*/*\r\n\r\n" % (path, len(body)))
    s.sendall(head.encode() + body)
    data = b""
    try:
        while True:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    finally:
        s.close()
    return data


def get(port, path):
    s = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
    s.sendall(("GET %s HTTP/1.1\r\nHost:x\r\nAccept: */*\r\n\r\n" % path).encode())
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    return data


class Peer:
    def __init__(self, tmp, script=None, files=None):
        self.log = os.path.join(tmp, "log.jsonl")
        self.script = os.path.join(tmp, "script.json")
        self.bump = 0
        self.write_script(script or {})
        args = [sys.executable, os.path.join(HERE, "management_server.py"), "--log", self.log, "--script", self.script,
                "--port-file", os.path.join(tmp, "port")]
        if files:
            args += ["--files", files]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline())

    def write_script(self, data):
        with open(self.script, "w", encoding="utf-8") as f:
            json.dump(data, f)
        # A rewrite within the file system's time resolution must still count as a change.
        self.bump += 1
        stamp = time.time_ns() + self.bump * 1000000
        os.utime(self.script, ns=(stamp, stamp))

    def records(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def close(self):
        self.proc.terminate()
        self.proc.wait(WAIT)
        self.proc.stdout.close()


def split(answer):
    head, _, body = answer.partition(b"\r\n\r\n")
    return head.decode("latin-1"), body


class ManagementServerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def peer(self, script=None, files=None):
        p = Peer(self.tmp.name, script, files)
        self.addCleanup(p.close)
        return p

    def test_replies_in_order_then_the_default_and_each_request_logged(self):
        p = self.peer({"replies": [{"json": {"frequency": "10", "isCheck": True}},
                                   {"raw": "{}", "status": 500, "reason": "Busy"}],
                       "default": {"raw": "dflt"}})
        head, body = split(post(p.port, b'{"merchantNo":"1"}'))
        self.assertTrue(head.startswith("HTTP/1.1 200 OK\r\n"))
        self.assertIn("\r\nContent-Length: %d" % len(body), head)
        self.assertEqual(body, b'{"frequency":"10","isCheck":true}')
        head, body = split(post(p.port))
        self.assertTrue(head.startswith("HTTP/1.1 500 Busy"))
        self.assertEqual(body, b"{}")
        self.assertEqual(split(post(p.port))[1], b"dflt")
        self.assertEqual(split(post(p.port))[1], b"dflt")
        recs = p.records()
        self.assertEqual([r["reply"] for r in recs], [0, 1, None, None])
        self.assertEqual(recs[0]["method"], "POST")
        self.assertEqual(recs[0]["path"], "/status")
        self.assertEqual(recs[0]["header"], "POST /status HTTP/1.1\r\nContent-Length: 18\r\nHost:127.0.0.1\r\n"
                                            "Accept:*/*\r\n\r\n")
        self.assertEqual(recs[0]["body"], '{"merchantNo":"1"}')
        self.assertEqual(recs[0]["json"], {"merchantNo": "1"})
        self.assertEqual([r["n"] for r in recs], [1, 2, 3, 4])

    def test_without_a_script_the_canonical_reply(self):
        p = self.peer()
        self.assertEqual(json.loads(split(post(p.port))[1]),
                         {"frequency": "0", "isCheck": False, "isUpgrade": False, "url": "", "versionInfo": ""})

    def test_content_length_forms_and_padded_headers(self):
        p = self.peer({"replies": [{"raw": "abc", "content_length": None}, {"raw": "abc", "blank": False},
                                   {"raw": "abc", "content_length": "-1"}, {"raw": "abc", "header_pad": 1100}]})
        head, body = split(post(p.port))
        self.assertNotIn("Content-Length", head)
        self.assertEqual(body, b"abc")
        self.assertIn("\r\nContent-Length:3\r\n", split(post(p.port))[0] + "\r\n")
        self.assertIn("\r\nContent-Length: -1", split(post(p.port))[0])
        head, body = split(post(p.port))
        self.assertEqual(len(head) + 4, 1100)
        self.assertEqual(body, b"abc")

    def test_close_cut_delay_and_stall(self):
        p = self.peer({"replies": [{"action": "close"}, {"raw": "0123456789", "cut": 4},
                                   {"raw": "late", "delay": 0.5}, {"action": "stall", "seconds": 1.0}]})
        self.assertEqual(post(p.port), b"")
        head, body = split(post(p.port))
        self.assertIn("Content-Length: 10", head)
        self.assertEqual(body, b"0123")
        start = time.monotonic()
        self.assertEqual(split(post(p.port))[1], b"late")
        self.assertGreaterEqual(time.monotonic() - start, 0.5)
        start = time.monotonic()
        self.assertEqual(post(p.port), b"")
        self.assertGreaterEqual(time.monotonic() - start, 1.0)

    def test_a_changed_script_is_read_again(self):
        p = self.peer({"replies": [{"raw": "one"}]})
        self.assertEqual(split(post(p.port))[1], b"one")
        p.write_script({"replies": [{"raw": "one"}, {"raw": "two"}]})
        self.assertEqual(split(post(p.port))[1], b"two")

    def test_packages_by_get_paced_or_missing(self):
        files = os.path.join(self.tmp.name, "files")
        os.mkdir(files)
        data = bytes(range(256)) * 40
        with open(os.path.join(files, "kivo_2.0.zip"), "wb") as f:
            f.write(data)
        p = self.peer({"files": {"kivo_2.0.zip": {"rate": 2048, "interval": 0.1}}}, files)
        start = time.monotonic()
        head, body = split(get(p.port, "/pkg/kivo_2.0.zip"))
        self.assertTrue(head.startswith("HTTP/1.1 200 OK"))
        self.assertEqual(body, data)
        self.assertGreaterEqual(time.monotonic() - start, 0.4)
        head, body = split(get(p.port, "/pkg/missing.zip"))
        self.assertTrue(head.startswith("HTTP/1.1 404"))
        self.assertIn(b"<html>", body)
        recs = p.records()
        self.assertEqual([(r["method"], r["path"]) for r in recs],
                         [("GET", "/pkg/kivo_2.0.zip"), ("GET", "/pkg/missing.zip")])
        self.assertTrue(recs[0]["header"].startswith("GET /pkg/kivo_2.0.zip HTTP/1.1\r\n"))

    def test_port_on_the_first_line_and_in_the_port_file(self):
        p = self.peer()
        with open(os.path.join(self.tmp.name, "port")) as f:
            self.assertEqual(int(f.read()), p.port)


if __name__ == "__main__":
    unittest.main()
