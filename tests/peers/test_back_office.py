"""Self-test of the test back office: the certificate set it makes, every scripted action over a real TLS
connection from a client that trusts the test CA, the request log, and the command line."""

import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

import back_office as bo

WAIT = 10.0  # upper bound of every wait in these tests
LINE = '123456789012345|12345678|000001|000123|[{"code":"D01","name":"阿莫西林&<>","price":"12.50","number":"2"}]\n'


def soap_request(line, host="127.0.0.1:443"):
    text = line.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    body = ('<?xml version="1.0" encoding="UTF-8"?>\n<soapenv:Envelope\n'
            'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"\n'
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema"\n'
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n<soapenv:Body>\n<upTransactionDetails\n'
            'soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">\n<arg0\nxsi:type="soapenc:string"\n'
            'xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">%s</arg0>\n</upTransactionDetails>\n'
            '</soapenv:Body>\n</soapenv:Envelope>' % text).encode("utf-8")
    head = ("POST /services/HostkeepImpl?wsdl HTTP/1.0\r\nHost:%s\r\nContent-Length: %d\r\n\r\n"
            % (host, len(body))).encode("ascii")
    return head + body


class CertTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.files = bo.make_certs(cls.tmp.name)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def verify(self, cert, ip="127.0.0.1"):
        """Serves cert once and returns the client's verification error, or None when it verified."""
        with bo.BackOffice(cert, self.files["server_key"], handshake_timeout=WAIT) as office:
            ctx = ssl.create_default_context(cafile=self.files["ca"])
            try:
                with socket.create_connection(("127.0.0.1", office.port), timeout=WAIT) as raw:
                    with ctx.wrap_socket(raw, server_hostname=ip):
                        return None
            except ssl.SSLCertVerificationError as e:
                return e.verify_message

    def test_the_set_has_every_file(self):
        for name, path in self.files.items():
            self.assertTrue(os.path.getsize(path) > 0, name)

    def test_only_the_first_server_certificate_verifies_for_127_0_0_1(self):
        self.assertIsNone(self.verify(self.files["server"]))
        self.assertIn("IP address mismatch", self.verify(self.files["server2"]))
        self.assertIn("unable to get local issuer", self.verify(self.files["other"]))


class OfficeCase(unittest.TestCase):
    files = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.files = bo.make_certs(os.path.join(cls.tmp.name, "certs"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def start(self, *actions, **kw):
        office = bo.BackOffice(self.files["server"], self.files["server_key"], **kw)
        office.script(*actions)
        office.start()
        self.addCleanup(office.stop)
        return office

    def client(self, port):
        ctx = ssl.create_default_context(cafile=self.files["ca"])
        raw = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        return ctx.wrap_socket(raw, server_hostname="127.0.0.1")

    def exchange(self, port, request):
        """Sends the request and returns the reply's TLS reads in order."""
        with self.client(port) as tls:
            tls.sendall(request)
            reads = []
            while True:
                chunk = tls.recv(65536)
                if not chunk:
                    return reads
                reads.append(chunk)


class ActionTest(OfficeCase):
    def test_each_action_answers_as_named(self):
        # action -> what the reply must hold, whether it comes in more than one read
        cases = [
            ("accept", b"respcode000000", False),
            ("reject", b"respcode100001", False),
            ("tagged", b"<respcode>000000</respcode>", False),
            ("split", b"respcode000000", True),
            ("close", None, False),
            ({"action": "reply", "reply": "HTTP/1.1 500 Oops\r\n\r\nrespcode000000"}, b"500 Oops", False),
        ]
        for action, want, split in cases:
            with self.subTest(action=action):
                office = self.start(action)
                reads = self.exchange(office.port, soap_request(LINE))
                whole = b"".join(reads)
                if want is None:
                    self.assertEqual(whole, b"")
                    continue
                self.assertIn(want, whole)
                self.assertEqual(len(reads) > 1, split, reads)
                if split:
                    self.assertTrue(reads[0].endswith(b"\r\n\r\n"), "the first record is the header alone")
                head, _, body = whole.partition(b"\r\n\r\n")
                if b"Content-Length" in head:
                    self.assertIn(b"Content-Length: %d" % len(body), head)

    def test_the_queue_answers_requests_in_order_then_the_default(self):
        office = self.start("reject", "tagged")
        got = [b"".join(self.exchange(office.port, soap_request(LINE))) for _ in range(3)]
        self.assertIn(b"respcode100001", got[0])
        self.assertIn(b"<respcode>000000", got[1])
        self.assertIn(b"respcode000000", got[2])

    def test_a_stall_never_answers_the_hello(self):
        office = self.start("stall")
        raw = socket.create_connection(("127.0.0.1", office.port), timeout=1.0)
        ctx = ssl.create_default_context(cafile=self.files["ca"])
        with self.assertRaises((socket.timeout, ssl.SSLError)):
            ctx.wrap_socket(raw, server_hostname="127.0.0.1")
        raw.close()
        rec = office.wait_records(1, WAIT)[0]
        self.assertEqual((rec["action"], rec["handshake"]), ("stall", False))

    def test_the_hello_may_come_after_a_pause(self):
        office = self.start("accept")
        raw = socket.create_connection(("127.0.0.1", office.port), timeout=WAIT)
        time.sleep(2.0)
        ctx = ssl.create_default_context(cafile=self.files["ca"])
        with ctx.wrap_socket(raw, server_hostname="127.0.0.1") as tls:
            tls.sendall(soap_request(LINE))
            self.assertIn(b"respcode000000", tls.recv(65536) + tls.recv(65536))

    def test_bad_scripts_are_refused(self):
        for action in ("approve", {"action": "accept", "delay": 1}, {"action": "reply"}, 3):
            with self.subTest(action=action):
                with self.assertRaises(ValueError):
                    bo.normalise_action(action)


class RecordTest(OfficeCase):
    def test_the_log_holds_the_decrypted_request_and_its_decoded_argument(self):
        log = os.path.join(self.tmp.name, "requests.jsonl")
        office = self.start("accept", log_path=log)
        request = soap_request(LINE)
        self.exchange(office.port, request)
        office.wait_records(1, WAIT)
        office.stop()
        with open(log, encoding="utf-8") as f:
            rec = json.loads(f.readline())
        self.assertEqual(bytes.fromhex(rec["raw"]), request)
        self.assertEqual(rec["arg0"], LINE)
        self.assertTrue(rec["complete"] and rec["handshake"])
        self.assertEqual(rec["problems"], [])
        self.assertTrue(rec["header"].startswith("POST /services/HostkeepImpl?wsdl HTTP/1.0\r\n"))

    def test_request_faults_are_named(self):
        # (request bytes, expected problem text)
        good = soap_request(LINE)
        head, _, body = good.partition(b"\r\n\r\n")
        cases = [
            (head.replace(b"Content-Length: ", b"Content-Length: 1") + b"\r\n\r\n" + body, "Content-Length"),
            (head + b"\r\n\r\n" + body.replace(b"</arg0>", b""), "not XML"),
            (b"POST / HTTP/1.0\r\nContent-Length: 2\r\n\r\n\xff\xfe", "not UTF-8"),
            (b"POST / HTTP/1.0\r\n", "no end of the header"),
        ]
        for raw, problem in cases:
            with self.subTest(problem=problem):
                self.assertTrue(any(problem in p for p in bo.parse_request(raw)["problems"]))


class CommandLineTest(OfficeCase):
    @staticmethod
    def end(proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait(WAIT)
        proc.stdout.close()

    def test_serves_from_the_command_line(self):
        d = self.tmp.name
        script, log, port_file = (os.path.join(d, n) for n in ("s.json", "cli.jsonl", "port"))
        with open(script, "w") as f:
            json.dump({"default": "reject", "actions": ["tagged"]}, f)
        proc = subprocess.Popen([sys.executable, bo.__file__, "--cert", self.files["server"], "--key",
                                 self.files["server_key"], "--script", script, "--log", log, "--port-file", port_file],
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.end, proc)
        port = int(proc.stdout.readline())
        with open(port_file) as f:
            self.assertEqual(int(f.read()), port)
        self.assertIn(b"<respcode>000000", b"".join(self.exchange(port, soap_request(LINE))))
        self.assertIn(b"respcode100001", b"".join(self.exchange(port, soap_request(LINE))))
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(WAIT), 0)
        with open(log, encoding="utf-8") as f:
            self.assertEqual([json.loads(x)["action"] for x in f], ["tagged", "reject"])

    def test_a_stop_file_ends_it(self):
        stop = os.path.join(self.tmp.name, "stop")
        proc = subprocess.Popen([sys.executable, bo.__file__, "--cert", self.files["server"], "--key",
                                 self.files["server_key"], "--stop-file", stop], stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.end, proc)
        int(proc.stdout.readline())
        self.assertIsNone(proc.poll())
        open(stop, "w").close()
        self.assertEqual(proc.wait(WAIT), 0)

    def test_certs_command_prints_the_files(self):
        out = subprocess.run([sys.executable, bo.__file__, "certs", os.path.join(self.tmp.name, "c2")],
                             capture_output=True, text=True, timeout=60, check=True).stdout
        self.assertEqual(set(json.loads(out)), set(bo.CERT_FILES))


if __name__ == "__main__":
    unittest.main()
