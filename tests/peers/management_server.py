#!/usr/bin/env python3
"""Test management server for the background agent: answers the agent's status reports (HTTP POST) from a
script, serves version packages by GET from a folder, and records every raw request as JSON lines.
Standard library only.

The script (--script, JSON, read again whenever the file changes) is
    {"replies": [REPLY, ...], "default": REPLY, "files": {"NAME": {"rate": BYTES, "interval": SECONDS}}}
Replies are used in order, one per POST; after the list the default answers (if none is given, the
canonical reply with frequency "0"). A REPLY is an object with any of:
    "json": {...}            the body, printed without whitespace (UTF-8)
    "raw": "text"            the body as given (UTF-8)
    "status": 200            the status code (with "reason")
    "content_length": null   leave the field out; a string is written as the value ("-1", "99999")
    "blank": false           write "Content-Length:N" without the blank after the colon
    "header_pad": N          pad the header with an X-Pad line to N bytes (past the client's 1,024)
    "delay": SECONDS         wait before answering
    "cut": N                 send only N bytes of the body, then close
    "action": "close"        close at once without answering
    "action": "stall"        answer nothing for "seconds" (default 120), then close
GET /.../NAME sends NAME from --files (404 with an HTML error page when it is missing), at "rate" bytes
per "interval" when the script's "files" names it.

Each request is a JSON line in --log: n, time, method, path, header (the raw request header, latin-1),
body (latin-1), json (the parsed body or null) and reply (the script entry used, or null)."""

import argparse
import json
import os
import signal
import socket
import socketserver
import sys
import threading
import time

CANONICAL = {"frequency": "0", "isCheck": False, "isUpgrade": False, "url": "", "versionInfo": ""}
READ_TIMEOUT = 30.0


class Script:
    """The reply script, read again when its file changes; the position in the list is kept."""

    def __init__(self, path):
        self.path = path
        self.mtime = None
        self.data = {}
        self.next = 0
        self.lock = threading.Lock()

    def _reload(self):
        if not self.path:
            return
        try:
            mtime = os.stat(self.path).st_mtime_ns
        except OSError:
            return
        if mtime != self.mtime:
            with open(self.path, encoding="utf-8") as f:
                self.data = json.load(f)
            self.mtime = mtime

    def take(self):
        """The next reply and its index (None for the default)."""
        with self.lock:
            self._reload()
            replies = self.data.get("replies", [])
            if self.next < len(replies):
                self.next += 1
                return replies[self.next - 1], self.next - 1
            return self.data.get("default", {"json": CANONICAL}), None

    def file_pace(self, name):
        with self.lock:
            self._reload()
            return self.data.get("files", {}).get(name)


class Recorder:
    def __init__(self, path):
        self.path = path
        self.count = 0
        self.lock = threading.Lock()

    def write(self, record):
        with self.lock:
            self.count += 1
            record = dict(record, n=self.count, time=time.time())
            if self.path:
                with open(self.path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(record, ensure_ascii=False) + "\n")


def read_request(conn):
    """(header bytes, body bytes) of one request; None when the client closes first."""
    conn.settimeout(READ_TIMEOUT)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    end = data.index(b"\r\n\r\n") + 4
    header, body = data[:end], data[end:]
    length = 0
    for line in header.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            try:
                length = int(value.strip())
            except ValueError:
                length = 0
    while len(body) < length:
        chunk = conn.recv(4096)
        if not chunk:
            break
        body += chunk
    return header, body[:length] if length else body


def build_reply(reply):
    """The header and body bytes of a scripted reply."""
    if "raw" in reply:
        body = reply["raw"].encode("utf-8")
    else:
        body = json.dumps(reply.get("json", CANONICAL), separators=(",", ":"), ensure_ascii=False).encode("utf-8")
    status = reply.get("status", 200)
    lines = ["HTTP/1.1 %d %s" % (status, reply.get("reason", "OK" if status == 200 else "Error"))]
    lines.append("Content-Type: application/json;charset=UTF-8")
    cl = reply.get("content_length", "auto")
    if cl is not None:
        value = str(len(body)) if cl == "auto" else str(cl)
        lines.append(("Content-Length: " if reply.get("blank", True) else "Content-Length:") + value)
    lines.append("Connection: close")
    header = "\r\n".join(lines) + "\r\n"
    pad = reply.get("header_pad")
    if pad:
        need = max(0, pad - len(header) - len("X-Pad: \r\n") - 2)
        header += "X-Pad: " + "p" * need + "\r\n"
    return (header + "\r\n").encode("latin-1"), body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        try:
            got = read_request(conn)
        except (socket.timeout, OSError):
            return
        if got is None:
            return
        header, body = got
        request_line = header.split(b"\r\n", 1)[0].decode("latin-1")
        parts = request_line.split(" ")
        method = parts[0] if parts else ""
        path = parts[1] if len(parts) > 1 else ""
        if method == "GET":
            self.server.recorder.write({"method": method, "path": path, "header": header.decode("latin-1"),
                                        "body": body.decode("latin-1"), "json": None, "reply": None})
            self.send_file(conn, path)
            return
        reply, index = self.server.script.take()
        try:
            parsed = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            parsed = None
        self.server.recorder.write({"method": method, "path": path, "header": header.decode("latin-1"),
                                    "body": body.decode("latin-1"), "json": parsed, "reply": index})
        self.answer(conn, reply)

    def answer(self, conn, reply):
        action = reply.get("action")
        if action == "close":
            return
        if action == "stall":
            self.server.quiet.wait(reply.get("seconds", 120))
            return
        if reply.get("delay"):
            self.server.quiet.wait(reply["delay"])
        head, body = build_reply(reply)
        if "cut" in reply:
            body = body[:reply["cut"]]
        try:
            conn.sendall(head + body)
        except OSError:
            pass

    def send_file(self, conn, path):
        name = path.rstrip("/").rsplit("/", 1)[-1]
        full = os.path.join(self.server.files, name) if self.server.files and name else ""
        if not full or not os.path.isfile(full):
            page = b"<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>"
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
                         b"Connection: close\r\n\r\n" % len(page) + page)
            return
        with open(full, "rb") as f:
            data = f.read()
        pace = self.server.script.file_pace(name)
        try:
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: %d\r\n"
                         b"Connection: close\r\n\r\n" % len(data))
            if not pace:
                conn.sendall(data)
                return
            rate, interval = int(pace.get("rate", 1024)), float(pace.get("interval", 0.1))
            for i in range(0, len(data), rate):
                conn.sendall(data[i:i + rate])
                if self.server.quiet.wait(interval):
                    return
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, script, recorder, files):
        self.script = script
        self.recorder = recorder
        self.files = files
        self.quiet = threading.Event()  # set when the server ends: stalls and pacing stop
        super().__init__(("127.0.0.1", port), Handler)


def main(argv=None):
    p = argparse.ArgumentParser(description="Test management server on 127.0.0.1; prints its port on the first line.")
    p.add_argument("--port", type=int, default=0, help="port to listen on (0: a free one)")
    p.add_argument("--port-file", help="also write the port into this file")
    p.add_argument("--log", help="JSON-lines file of every request (appended)")
    p.add_argument("--script", help="JSON reply script (see the module text)")
    p.add_argument("--files", help="folder of the packages served by GET")
    p.add_argument("--lifetime", type=float, default=0.0, help="end after this many seconds (0: run until told)")
    args = p.parse_args(argv)
    server = Server(args.port, Script(args.script), Recorder(args.log), args.files)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file, "w") as f:
            f.write("%d\n" % port)
    print(port, flush=True)

    def end(*_):
        server.quiet.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    if args.lifetime > 0:
        timer = threading.Timer(args.lifetime, end)
        timer.daemon = True
        timer.start()
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
