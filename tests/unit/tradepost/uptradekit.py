"""Fixtures of the upload tests: a program folder in the prefix with tradepost.dll, its settings, its trusted
certificate and a record file; the UpTrade harness run on it under Wine; the back office that answers it; and the
requests the upload must send, built here from their rules apart from the library's code.

Needs (set by CTest): WINE, KIVO_TEST_DATA, KIVO_PROGRAM_DIR, KIVO_UPTRADE_HARNESS, KIVO_UPTRADE_CERTS."""

import datetime
import json
import os
import shutil
import subprocess

import back_office

WINE = os.environ.get("WINE", "wine")
DATA = os.environ.get("KIVO_TEST_DATA", "/tmp/kivo-testdata")
PROGRAM = os.environ.get("KIVO_PROGRAM_DIR", "")
HARNESS = os.environ.get("KIVO_UPTRADE_HARNESS", "")
CERTS = os.environ.get("KIVO_UPTRADE_CERTS", "")
RUN_LIMIT = 200.0   # seconds for one UpTrade call: a stalled handshake alone takes 10 s + 60 s

SETBENCH = {"MCHT_ID": "123456789012345", "TERM_ID": "12345678", "VER": "1.0.0"}
REG_KEY = r"HKLM\Software\Velmora\KIVO"


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def cert(name):
    return os.path.join(CERTS, back_office.CERT_FILES[name])


def key(n):
    """The TradeKey of trade n: merchant, terminal, batch and voucher numbers at their widths."""
    return "123456789012345|12345678|000001|%06d" % n


def goods(*items):
    """The goods JSON the front end stores: (code, name, price, number) items, no white space."""
    return json.dumps([{"code": c, "name": n, "price": p, "number": q} for c, n, p, q in items],
                      ensure_ascii=False, separators=(",", ":"))


def record_line(state, n, items=(("D01", "阿莫西林", "12.50", "2"),)):
    """One record line as the front end writes it: GBK, CR LF on disk."""
    return ("%s%s|%s\r\n" % (state, key(n), goods(*items))).encode("gbk")


def arg0_of(line):
    """What arg0 must decode to: the line from its second character through its line feed."""
    return line.decode("gbk").replace("\r\n", "\n")[1:]


def envelope(arg0):
    """The request body for arg0's text (already a str), UTF-8."""
    text = arg0.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<soapenv:Envelope\nxmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"\n'
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema"\n'
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
            '<soapenv:Body>\n'
            '<upTransactionDetails\nsoapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">\n'
            '<arg0\nxsi:type="soapenc:string"\nxmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">'
            + text + '</arg0>\n</upTransactionDetails>\n</soapenv:Body>\n</soapenv:Envelope>').encode("utf-8")


def request_header(host, port, length):
    return ("POST /services/HostkeepImpl?wsdl HTTP/1.0\r\n"
            "Content-Type: text/xml; charset=utf-8\r\n"
            "Accept:application/soap+xml, application/dime, multipart/related, text/*\r\n"
            "Host:%s:%d\r\n"
            "User-Agent: Axis/1.4\r\n"
            "Cache-Control: no-cache\r\n"
            "Pragma: no-cache\r\n"
            "SOAPAction: \r\n"
            "Content-Length: %d\r\n\r\n" % (host, port, length)).encode("ascii")


def request_for(line, port, host="127.0.0.1"):
    body = envelope(arg0_of(line))
    return request_header(host, port, len(body)) + body


def office(*actions, server="server"):
    """A started back office serving the named certificate; stop it when done."""
    o = back_office.BackOffice(cert(server), cert("server_key"))
    o.script(*actions)
    o.start()
    return o


def free_port():
    """A loopback port that nothing listens on."""
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def set_default_url(url):
    """The installation's default upload address (None removes it)."""
    if url is None:
        args = ["reg", "delete", REG_KEY, "/v", "UpTradeUrl", "/f"]
    else:
        args = ["reg", "add", REG_KEY, "/v", "UpTradeUrl", "/t", "REG_SZ", "/d", url, "/f"]
    subprocess.run([WINE] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=url is not None)


class Terminal:
    """A program folder of its own under KIVO_TEST_DATA/uptrade/<name>: tradepost.dll, welocfg.ini, setbench.ini,
    uptradeca.pem (ca: a CERT_FILES name, or None for none), log\\ and record\\traderecord.txt."""

    def __init__(self, name, url, record=b"", ca="ca", setbench=None, welocfg_extra=""):
        self.dir = os.path.join(DATA, "uptrade", name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "log"))
        os.makedirs(os.path.join(self.dir, "record"))
        shutil.copy(os.path.join(PROGRAM, "tradepost.dll"), self.dir)
        if ca is not None:
            shutil.copy(cert(ca), os.path.join(self.dir, "uptradeca.pem"))
        welocfg = "[TERMINF]\r\nLOG_LEVEL=DEBUG\r\nLOG_FILE_NAME=uptrade\r\nDUMP_FILE_NAME=uptradedump\r\n"
        if url is not None:
            welocfg += "UPTRADEURL=%s\r\n" % url
        self.write("welocfg.ini", (welocfg + welocfg_extra).encode("gbk"))
        ids = SETBENCH if setbench is None else setbench
        self.write("setbench.ini", ("[TERMINF]\r\n" + "".join("%s=%s\r\n" % kv for kv in ids.items())).encode("gbk"))
        self.record_path = os.path.join(self.dir, "record", "traderecord.txt")
        if record is not None:
            self.write(os.path.join("record", "traderecord.txt"), record)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        try:
            with open(os.path.join(self.dir, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def record(self):
        return self.read(os.path.join("record", "traderecord.txt"))

    def leftovers(self):
        """Files in record\\ other than the record file (a temporary copy left behind)."""
        return sorted(n for n in os.listdir(os.path.join(self.dir, "record")) if n != "traderecord.txt")

    def log(self):
        day = datetime.date.today().strftime("%Y%m%d")
        data = self.read(os.path.join("log", "uptrade_%s.txt" % day))
        return data.decode("gbk", errors="replace") if data else ""

    def run(self, timeout=RUN_LIMIT):
        """Runs UpTrade once; the harness's result lines as a dict (result as an int when it is one)."""
        out = os.path.join(self.dir, "harness.txt")
        if os.path.exists(out):
            os.remove(out)
        subprocess.run([WINE, HARNESS, winpath(os.path.join(self.dir, "tradepost.dll")), winpath(self.record_path),
                        winpath(out)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout)
        with open(out, "rb") as f:
            lines = f.read().decode("gbk").splitlines()
        got = dict(line.split("=", 1) for line in lines if "=" in line)
        for k in ("result", "elapsed_ms", "dialog", "range_low", "range_high", "pos", "closed_ms"):
            if k in got and got[k].lstrip("-").isdigit():
                got[k] = int(got[k])
        if "style" in got:
            got["style"] = int(got["style"], 16)
        return got
