#!/usr/bin/env python3
"""Test back office for the trade-detail upload: a TLS server on a loopback address that reads one SOAP request
per connection, answers it as the test scripts it, and logs every decrypted request as a JSON line. It also makes
the certificate set of a test run with the openssl command. Standard library only; it parses the requests with
its own code, apart from the system's.

    back_office.py certs DIR                  # CA, server certificates, a second CA (see make_certs)
    back_office.py --cert C --key K [--script S.json] [--log L.jsonl] [--port-file F]   # port on line 1
        [--lifetime SECONDS] [--stop-file F]      # ends after the lifetime, or once F exists
"""

import argparse
import datetime
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET

import peerkit

# ---------------------------------------------------------------------------------------------------------------
# Certificates
# ---------------------------------------------------------------------------------------------------------------

CERT_FILES = {
    "ca": "ca.pem",                  # the test CA: the client's trusted certificate
    "server": "server.pem",          # 127.0.0.1, from the test CA
    "server_key": "server.key",
    "server2": "server2.pem",        # 127.0.0.2, from the test CA (same key)
    "other_ca": "other_ca.pem",      # a CA the client does not trust
    "other": "other.pem",            # 127.0.0.1, from the other CA (same key)
}


def _openssl(*args, cwd):
    subprocess.run(("openssl",) + args, cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)


def _make_ca(folder, stem, name):
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", stem + ".key", "-out", stem + ".pem", "-days", "3", "-subj", "/CN=" + name,
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             cwd=folder)


def _sign(folder, ca, csr, out, ip, serial):
    ext = out + ".ext"
    with open(os.path.join(folder, ext), "w") as f:
        f.write("subjectAltName=IP:%s\nbasicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n" % ip)
    _openssl("x509", "-req", "-in", csr, "-CA", ca + ".pem", "-CAkey", ca + ".key", "-set_serial", str(serial),
             "-days", "2", "-sha256", "-extfile", ext, "-out", out, cwd=folder)


def make_certs(folder):
    """A fresh certificate set in folder (made when missing); returns {name: path} as CERT_FILES names them."""
    os.makedirs(folder, exist_ok=True)
    _make_ca(folder, "ca", "Kivo Test Back Office CA")
    _make_ca(folder, "other_ca", "Kivo Untrusted CA")
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key",
             "-out", "server.csr", "-subj", "/CN=back office", cwd=folder)
    serial = int(time.time())
    _sign(folder, "ca", "server.csr", "server.pem", "127.0.0.1", serial)
    _sign(folder, "ca", "server.csr", "server2.pem", "127.0.0.2", serial + 1)
    _sign(folder, "other_ca", "server.csr", "other.pem", "127.0.0.1", serial + 2)
    return {name: os.path.join(folder, file) for name, file in CERT_FILES.items()}


# ---------------------------------------------------------------------------------------------------------------
# Replies
# ---------------------------------------------------------------------------------------------------------------

ACTIONS = ("accept", "reject", "tagged", "split", "stall", "close", "reply")
_ACTION_KEYS = {"action", "reply", "records", "gap"}


def soap_reply(result_text, status="200 OK"):
    """An HTTP response whose SOAP body returns result_text (already escaped for XML)."""
    body = ('<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope '
            'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body>'
            '<ns1:upTransactionDetailsResponse xmlns:ns1="urn:backoffice">'
            '<upTransactionDetailsReturn>%s</upTransactionDetailsReturn>'
            '</ns1:upTransactionDetailsResponse></soapenv:Body></soapenv:Envelope>' % result_text).encode("utf-8")
    head = ("HTTP/1.1 %s\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n"
            "Connection: close\r\n\r\n" % (status, len(body))).encode("ascii")
    return head, body


def reply_for(action):
    """(header bytes, body bytes) that the action answers with; None for the actions that send nothing."""
    name = action["action"]
    if name in ("accept", "split"):
        return soap_reply("respcode000000respmsgOK")
    if name == "reject":
        return soap_reply("respcode100001respmsgREJECTED")
    if name == "tagged":
        return soap_reply("<respcode>000000</respcode><respmsg>OK</respmsg>")
    if name == "reply":
        raw = action["reply"].encode("utf-8")
        return raw, b""
    return None


def normalise_action(action):
    """Check a scripted action and give it its full form (a dict with "action")."""
    a = peerkit.check_action(action, "accept", ACTIONS, _ACTION_KEYS)
    if a["action"] == "reply" and not isinstance(a.get("reply"), str):
        raise ValueError("a \"reply\" action needs the reply text")
    a.setdefault("records", 2 if a["action"] == "split" else 1)
    a.setdefault("gap", 0.3)
    return a


def load_script(path):
    """A script file: a list of actions, one per request in order, or {"default": action, "actions": [...]}."""
    return peerkit.load_script(path, normalise_action)


# ---------------------------------------------------------------------------------------------------------------
# Requests
# ---------------------------------------------------------------------------------------------------------------

MAX_REQUEST = 64 * 1024


def parse_request(raw):
    """The parts of one request: header text, body text, Content-Length, the decoded arg0, and problems."""
    out = {"header": None, "body": None, "content_length": None, "arg0": None, "problems": []}
    end = raw.find(b"\r\n\r\n")
    if end < 0:
        out["problems"].append("no end of the header")
        return out
    head = raw[:end + 4].decode("latin-1")
    body = raw[end + 4:]
    out["header"] = head
    for line in head.split("\r\n")[1:]:
        if line.lower().startswith("content-length:"):
            try:
                out["content_length"] = int(line.split(":", 1)[1].strip())
            except ValueError:
                out["problems"].append("Content-Length is not a number")
    if out["content_length"] is not None and out["content_length"] != len(body):
        out["problems"].append("Content-Length %d, body %d bytes" % (out["content_length"], len(body)))
    try:
        out["body"] = body.decode("utf-8")
    except UnicodeDecodeError:
        out["problems"].append("the body is not UTF-8")
        return out
    try:
        root = ET.fromstring(body)
        arg0 = root.find(".//arg0")
        if arg0 is None:
            out["problems"].append("no arg0")
        else:
            out["arg0"] = arg0.text or ""
    except ET.ParseError as e:
        out["problems"].append("the body is not XML: %s" % e)
    return out


_Stopped = peerkit.Stopped


class BackOffice(peerkit.LoopbackPeer):
    """Loopback TLS back office. start() binds host and returns the port; stop() ends every thread. Each
    connection takes the next scripted action (the default, accept, when none is queued)."""

    def __init__(self, cert, key, host="127.0.0.1", port=0, log_path=None, handshake_timeout=30.0,
                 read_timeout=20.0, hold_limit=120.0):
        super().__init__("backoffice", host, port, log_path, "accept")
        self._ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._ctx.load_cert_chain(cert, key)
        self._handshake_timeout = handshake_timeout
        self._read_timeout = read_timeout
        self._hold_limit = hold_limit
        self._seq = 0

    normalise_action = staticmethod(normalise_action)

    # -- records -------------------------------------------------------------------------------------------------
    def records(self):
        with self._lock:
            return [dict(r) for r in self._records]

    def wait_records(self, count, timeout=10.0):
        """The records once there are count of them (or all there are after timeout seconds)."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self._records) < count and not self._stopping.is_set():
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._lock.wait(left)
            return [dict(r) for r in self._records]

    def _take_action(self):
        with self._lock:
            return self._queue.pop(0) if self._queue else dict(self._default)

    def _record(self, rec):
        with self._lock:   # a Condition's lock is reentrant: the base takes it again
            self._seq += 1
            rec["seq"] = self._seq
            super()._record(rec)

    # -- network -------------------------------------------------------------------------------------------------
    def _serve_args(self, conn, number):
        # the action is taken here, in the accept thread, so that actions go to connections in their order
        return conn, number, self._take_action()

    def _serve(self, conn, number, action):
        rec = {"conn": number, "time": datetime.datetime.now().isoformat(timespec="milliseconds"),
               "action": action["action"], "handshake": False, "complete": False, "raw": "", "problems": []}
        tls = None
        try:
            if action["action"] == "stall":
                self._hold(conn)
                rec["problems"].append("held without a handshake")
                return
            tls = self._handshake(conn, rec)
            if tls is None:
                return
            raw = self._read_request(tls, rec)
            rec["raw"] = raw.hex().upper()
            rec.update(parse_request(raw))
            reply = reply_for(action)
            if reply is not None:
                try:
                    self._send(tls, reply, action)
                    rec["replied"] = True
                except (ssl.SSLError, OSError) as e:
                    rec["problems"].append("reply failed: %s" % e)
            try:
                tls.unwrap()
            except (OSError, ValueError):
                pass
        except _Stopped:
            rec["problems"].append("stopped")
        finally:
            for s in (tls, conn):
                try:
                    if s is not None:
                        s.close()
                except OSError:
                    pass
            self._record(rec)

    def _hold(self, conn):
        """Keeps the connection open, reading nothing, until the client goes or the hold limit passes."""
        deadline = time.monotonic() + self._hold_limit
        conn.settimeout(0.25)
        while time.monotonic() < deadline:
            self._wait(0)
            try:
                if conn.recv(4096) == b"":   # what the client sends is read and left unanswered
                    return
            except socket.timeout:
                pass
            except OSError:
                return

    def _handshake(self, conn, rec):
        # The client waits 10 s after connecting before its hello: give it time.
        conn.settimeout(self._handshake_timeout)
        try:
            tls = self._ctx.wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError) as e:
            rec["problems"].append("handshake failed: %s" % e)
            return None
        rec["handshake"] = True
        rec["tls_version"] = tls.version()
        return tls

    def _read_request(self, tls, rec):
        buf = bytearray()
        deadline = time.monotonic() + self._read_timeout
        want = None
        while want is None or len(buf) < want:
            self._wait(0)
            left = deadline - time.monotonic()
            if left <= 0:
                rec["problems"].append("request incomplete after %.1f s" % self._read_timeout)
                return bytes(buf)
            tls.settimeout(min(left, 0.5))
            try:
                chunk = tls.recv(16384)
            except socket.timeout:
                continue
            except (ssl.SSLError, OSError) as e:
                rec["problems"].append("read failed: %s" % e)
                return bytes(buf)
            if not chunk:
                rec["problems"].append("connection ended inside the request")
                return bytes(buf)
            buf += chunk
            if len(buf) > MAX_REQUEST:
                rec["problems"].append("request over %d bytes" % MAX_REQUEST)
                return bytes(buf)
            end = buf.find(b"\r\n\r\n")
            if want is None and end >= 0:
                length = parse_request(bytes(buf[:end + 4]))["content_length"]
                want = end + 4 + (length or 0)
        rec["complete"] = True
        return bytes(buf)

    def _send(self, tls, reply, action):
        head, body = reply
        whole = head + body
        if action["records"] <= 1 or not body:
            tls.sendall(whole)
            return
        # The header in one TLS record, the body in the next, a moment later.
        tls.sendall(head)
        self._wait(action["gap"])
        tls.sendall(body)


# ---------------------------------------------------------------------------------------------------------------
# Command line
# ---------------------------------------------------------------------------------------------------------------

def main(argv=None):
    argv = list(sys.argv[1:] if argv is None else argv)
    if argv[:1] == ["certs"]:
        if len(argv) != 2:
            print("usage: back_office.py certs DIR", file=sys.stderr)
            return 2
        try:
            files = make_certs(argv[1])
        except (OSError, subprocess.SubprocessError) as e:
            print("back_office: cannot make the certificates: %s" % e, file=sys.stderr)
            return 1
        print(json.dumps(files))
        return 0
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--cert", required=True, help="server certificate (PEM)")
    p.add_argument("--key", required=True, help="its private key (PEM)")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on")
    p.add_argument("--port", type=int, default=0, help="port to listen on (0: a free one)")
    p.add_argument("--log", help="JSON-lines file of every request (appended)")
    p.add_argument("--script", help="JSON file: a list of actions, or {\"default\": ..., \"actions\": [...]}")
    p.add_argument("--port-file", help="also write the port into this file")
    p.add_argument("--lifetime", type=float, default=0.0, help="end after this many seconds (0: run until told)")
    p.add_argument("--stop-file", help="end once this file exists (for callers that cannot signal it)")
    args = p.parse_args(argv)
    try:
        default, actions = load_script(args.script) if args.script else (None, [])
        office = BackOffice(args.cert, args.key, host=args.host, port=args.port, log_path=args.log)
    except (OSError, ValueError, ssl.SSLError) as e:
        print("back_office: %s" % e, file=sys.stderr)
        return 2
    if default is not None:
        office.set_default(default)
    office.script(actions)
    port = office.start()
    if args.port_file:
        peerkit.write_port_file(args.port_file, port)
    print(port, flush=True)
    peerkit.run_until_told(threading.Event(), args.lifetime, args.stop_file)
    office.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
