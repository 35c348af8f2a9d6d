#!/usr/bin/env python3
"""Seed corpus of the reply fuzz test: replies of every kind, made with the test acquirer host's own
build_message, each behind the one selector byte the fuzz target reads (trade type and key scheme)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers"))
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


def seeds():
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


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for i, (selector, data) in enumerate(seeds()):
        with open(os.path.join(out_dir, "seed%02d" % i), "wb") as f:
            f.write(bytes([selector]) + data)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: make_corpus.py OUTPUT_DIR", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
