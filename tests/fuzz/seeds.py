#!/usr/bin/env python3
"""Seed corpora of the fuzz targets, made afresh for each run from the peers and the shipped files:
    seeds.py NAME OUTPUT_DIR
Each seed is what the target reads: its selector bytes first, then the data."""

import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
import acquirer_host as ah  # noqa: E402

MAC_KEY = bytes.fromhex("2B7E151628AED2A6ABF7158809CF4F3C")
MASTER = bytes.fromhex("0123456789ABCDEFFEDCBA9876543210")
COMMON = {11: "000123", 12: "101112", 13: "0301", 37: "101112000001", 39: "00", 41: "12345678",
          42: "898440100000001"}

# selector byte: low 3 bits pick the trade type (0, 3, 28, 32, 10, 4, 35, 2), 0x80 triple DES, 0x40 a MAC check
SIGN_IN, BALANCE, SALE, VOID, REFUND, SETTLE, INQUIRY = 0, 1, 2, 3, 4, 5, 6


def reply(mti, fields, mac=True):
    f = dict(COMMON)
    f.update(fields)
    if mac:
        f[64] = ah.MAC_AUTO
    return ah.build_message(mti, f, mac_key=MAC_KEY)


def reply_seeds():
    keys = ah.wrap_working_key(MASTER, bytes(16)) + bytes(3) + ah.wrap_working_key(MASTER, bytes(16)) + bytes(3)
    yield 0x80 | SIGN_IN, reply("0810", {60: "00000002004", 62: keys}, mac=False)
    yield SIGN_IN, reply("0810", {60: "00000002001", 62: bytes(24)}, mac=False)
    sale = {2: "6222021234567890123", 3: "000000", 4: "000000012345", 14: "4912", 15: "0301", 25: "00",
            32: "48020000", 38: "000001", 44: "01020000   48020000", 49: "156", 60: "22000001", 63: "CUP"}
    yield 0xC0 | SALE, reply("0210", sale)
    yield 0x40 | SALE, reply("0210", {**sale, 56: "主机文字"})
    yield 0xC0 | VOID, reply("0210", {**sale, 3: "200000", 60: "23000001000", 61: "000001000123"})
    yield 0xC0 | REFUND, reply("0230", {**sale, 3: "200000", 60: "25000001"})
    yield 0xC0 | BALANCE, reply("0210", {3: "310000", 46: '[{"SortCode":"D01","SortAmt":"1.00"}]',
                                         47: '[{"AccountType":"drug","Balance":"1.00"}]',
                                         54: "00000012345000000055", 61: "0000000000100000", 62: b"20240301101112"})
    yield SETTLE, reply("0510", {48: "0" * 30 + "1" + "0" * 31, 49: "156", 60: "00000001201"}, mac=False)
    yield 0xC0 | INQUIRY, reply("0210", {2: "12345678901", 3: "311000", 47: "6222021234567890123|6222020000000000001"})
    # malformed shapes the parser must refuse
    good = reply("0210", sale)
    yield 0xC0 | SALE, good[:len(good) // 2]
    yield 0xC0 | SALE, b"\x00\x10" + good[2:20]
    yield SALE, bytes.fromhex("0030") + b"\xEE" * 48


def fuzz_reply():
    for selector, data in reply_seeds():
        yield bytes([selector]) + data


# ---- records as the engine lays them out, read from its header

_SIZES = {"int32_t": 4, "char": 1, "unsigned char": 1}


def layout(struct_name):
    """{member: (offset, width)} of a record of src/common/EngineRecords.h, and its size."""
    text = open(os.path.join(ROOT, "src", "common", "EngineRecords.h"), encoding="utf-8").read()
    body = re.search(r"struct %s \{(.*?)\n\};" % struct_name, text, re.S).group(1)
    out, pos = {}, 0
    for m in re.finditer(r"^\s*(unsigned char|int32_t|char)\s+(\w+)(?:\[(\d+)\])?;", body, re.M):
        width = _SIZES[m.group(1)] * int(m.group(3) or 1)
        out[m.group(2)] = (pos, width)
        pos += width
    return out, pos


class Record:
    def __init__(self, struct_name):
        self.fields, size = layout(struct_name)
        self.data = bytearray(size)

    def put(self, name, value):
        off, width = self.fields[name]
        raw = struct.pack("<i", value) if isinstance(value, int) else (
            value if isinstance(value, bytes) else value.encode("gbk"))
        self.data[off:off + min(width, len(raw))] = raw[:width]
        return self


def terminal():
    t = Record("TermParams")
    for k, v in (("host_ip", "127.0.0.1"), ("mcht_id", "898440100000001"), ("TerminalNumber", "12345678"),
                 ("sbatchno", "000001"), ("stan", "000123"), ("tpdu", "6000030000"), ("ver", "0808"),
                 ("pinblock", bytes(range(8)))):
        t.put(k, v)
    return t


def fuzz_request():
    track = "6222021234567890123=4912101"
    for ttype in (0, 1, 2, 3, 4, 5, 8, 9, 10, 17, 26, 28, 30, 32, 35, 29, 33):
        for flags, card, pin in ((0x01, "6222021234567890123", 0), (0x05, "6222021234567890", 1), (0x02, "", 0)):
            i = Record("InData").put("amount", "000000012345").put("cardno", card).put("pin_flag", pin)
            i.put("casher", "000001").put("counter_trace", "123456").put("orgno", "000045")
            i.put("old_reference", "101112000001").put("old_date", "0301").put("rspcode", "06")
            if ttype in (28, 3, 10, 32):
                i.put("track2", track).put("track2_len", len(track))
            if ttype == 28:
                js, items = '[{"SortCode":"D01","SortAmt":"1.00"}]', '[{"name":"药","price":"1.00"}]'
                i.put("Account_sum", js).put("Account_sumlen", len(js.encode("gbk")))
                i.put("Account_list", items).put("Account_listlen", len(items.encode("gbk")))
            yield bytes([ttype, flags]) + bytes(i.data) + bytes(terminal().data)


def fuzz_cfg():
    dist = os.environ.get("KIVO_DIST") or os.path.join(ROOT, "dist")
    setbench = open(os.path.join(dist, "setbench.ini"), "rb").read()
    welocfg = open(os.path.join(dist, "welocfg.ini"), "rb").read()
    cases = [(setbench, b"TERMINF", b"STANS", b"000124"), (setbench, b"TERMINF", b"CUST_NAME", b"x"),
             (setbench, b"WELO", b"giSwipePass", b"123456"), (setbench, b"TERMINF", b"NEWKEY", b"1"),
             (welocfg, b"TERMINF", b"IMMEDIATE_FLG", b"1"), (welocfg, b"TERMINF", b"URL", b"http://h:1/p" * 30),
             (b"[A]\nk = v \r\n;k=c\r\n[B]\r\nk=w", b"A", b"k", b"  long value  "),
             (b"[A]\r\n" + b"x" * 300 + b"k=1\r\n", b"A", b"k", b"22")]
    for room in (0, 5, 255):
        for data, sec, key, val in cases:
            yield bytes([room]) + data + b"\0" + sec + b"\0" + key + b"\0" + val


def sale_record(ttype="28"):
    d = Record("DynData")
    for k, v in (("resF000", ttype), ("resF001", "0210"), ("lenF002", 19), ("resF002", "6222021234567890123"),
                 ("resF004", "000000012345"), ("resF011", "000123"), ("resF012", "101112"), ("resF013", "0301"),
                 ("resF037", "101112000001"), ("resF039", "00"), ("resF041", "12345678"),
                 ("resF042", "898440100000001"), ("casher", "000001"), ("counter_trace", "123456")):
        d.put(k, v)
    return d


def fuzz_receipt():
    dist = os.environ.get("KIVO_DIST") or os.path.join(ROOT, "dist")
    trade = open(os.path.join(dist, "receipt.fmt"), "rb").read()
    settle = open(os.path.join(dist, "receipt_settle.fmt"), "rb").read()
    for ttype, tsel in (("28", 0), ("32", 1), ("10", 2), ("03", 3), ("02", 4)):
        rec = bytes(sale_record(ttype).data)
        yield bytes([tsel << 4]) + trade + b"\0" + rec
        yield bytes([(tsel << 4) | 2 | 4]) + trade + b"\0" + rec
    for journal in (0, 1, 3):
        yield bytes([1 | (journal << 2)]) + settle + b"\0" + bytes(sale_record().data)
    yield bytes([0]) + b"%5%99999999999%%%1x\n##\n%2" + b"\0" + bytes(sale_record().data)


def fuzz_json():
    cats = ah.DEFAULT_BALANCES["categories"]
    balance = '[' + ",".join('{"SortCode":"%s","SortAmt":"%s"}' % (c, cats[c]) for c in sorted(cats)) + ']'
    for room in (0x80, 3, 200):
        yield bytes([0, room]) + balance.encode()
    yield bytes([0, 0x80]) + b'[{"SortCode":"D01","SortAmt":"1e300"},{"SortCode":"D01","SortAmt":"nan"},{},{},{},{}]'
    rows = "D01,药品A,12.50,2,25.00|D02,保健品,1,1,1.00|D06,x\\y\"z,0.01,1,0.01"
    for room in (3, 0, 255):
        yield bytes([1, room]) + rows.encode("gbk")
    yield bytes([1, 3]) + ("|".join(["D01,a,9000000000000000,1,9000000000000000"] * 100)).encode()
    for text in ("药品\\", "a\"b\\c\n\x01", "\x81\x5c\x81"):
        yield bytes([2, 0]) + text.encode("latin-1") if text.startswith("\x81") else bytes([2, 0]) + text.encode("gbk")
    sys.path.insert(0, os.path.join(HERE, "..", "peers"))
    replies = ['{"frequency":"10","isCheck":false,"isUpgrade":true,"url":"http://127.0.0.1/p.zip","versionInfo":"2.0"}',
               '{"frequency":10,"isCheck":TRUE,"isUpgrade":FALSE,"url":"","versionInfo":""}', '{}', " {"]
    for r in replies:
        for room in (3, 100, 119):
            yield bytes([3, room]) + r.encode()


def fuzz_lines():
    for line in ("setbench.ini,TERMINF,HOST_PORT,6001\r\n", "..\\x.ini,A,B,C", "welocfg.ini,TERMINF,URL,",
                 "c:setbench.ini,A,B,C\n", "; a comment", "a,b,c,d,e"):
        yield bytes([0, 0]) + line.encode()
    key = "898440100000001|12345678|000001|000123"
    for line in (key + "|123456|2024-03-01 10:11:12|00|000000012345|0\n", key + "||||||\n", "x" * 120):
        yield bytes([1, 0]) + line.encode()
    for line in ("0" + key + '|[{"code":"D01","name":"药","price":"1.00","number":"1"}]\n', "1" + key + "|[]", "0||||"):
        yield bytes([2, 0]) + line.encode("gbk")
    for entry in (";6222021234567890123=4912101?", "6222021234567890123", "12=34", ";" * 31 + "1=2", "a" * 40):
        yield bytes([3, 0]) + entry.encode()
    for amount in ("12.34", "0.1", "99999999.99", "21474836.47", "21474836.48", ".5", "1.", "1..2", "1.234"):
        yield bytes([4, 0]) + amount.encode()
    rec = bytes(sale_record().data)
    for shape in (1, 2, 3, 0, 1 | (5 << 2), 0x80 | 1, 0x80, 0x80 | (20 << 2)):
        yield bytes([5, shape]) + rec[:4000]


def fuzz_http():
    body = b'{"frequency":"10","isCheck":false,"isUpgrade":false,"url":"","versionInfo":""}'
    answers = [b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nServer: x\r\n\r\n" % len(body) + body,
               b"HTTP/1.1 200 OK\r\nContent-Length:12\r\n\r\n" + body,
               b"HTTP/1.0 404 Not Found\r\n\r\n", b"HTTP/1.1 200", b"", b"X" * 1100 + b"\r\n\r\nbody",
               b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"]
    for room in (30, 1, 0, 7):
        for a in answers:
            yield bytes([room]) + a


def zip_bytes(entries, method=None):
    import io
    import zipfile
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method if method is not None else zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = method if method is not None else zipfile.ZIP_DEFLATED
            z.writestr(info, data)
        z.comment = b"package"
    return buf.getvalue()


def fuzz_zip():
    import zipfile
    good = [("syncwell.dll", b"MZ" + bytes(200)), ("hostkeep.exe", b"MZ"), ("sub/", b""), ("sub/a.ini", b"[A]\r\n"),
            ("药品.txt", "药".encode("gbk"))]
    packages = [zip_bytes(good), zip_bytes(good, zipfile.ZIP_STORED), zip_bytes([]),
                zip_bytes([("ok.txt", b"x"), ("../evil.txt", b"x")]), zip_bytes([("a/../../b.txt", b"x")]),
                zip_bytes([("C:/x.txt", b"x")]), zip_bytes([("/abs.txt", b"x")]), zip_bytes([("a\\..\\..\\b", b"x")]),
                zip_bytes([("x:stream", b"x")]), zip_bytes([("dup.txt", b"1"), ("dup.txt", b"2")])]
    bad = bytearray(zip_bytes([("a.txt", b"hello" * 50)], zipfile.ZIP_STORED))
    bad[40] ^= 0xFF
    packages.append(bytes(bad))
    for p in packages:
        for flag in (1, 0):
            yield bytes([flag]) + p


def main(name, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    make = globals().get(name)
    if make is None:
        return 0
    for i, data in enumerate(make()):
        with open(os.path.join(out_dir, "seed%03d" % i), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: seeds.py NAME OUTPUT_DIR", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
