#!/usr/bin/env python3
"""Test acquirer host for the engine: reads its ISO 8583 frames on a loopback port, checks MAC, PIN block and
track data with test keys, answers as the test scripts it, and records every request and reply as JSON lines.
Standard library only; its codec and ciphers are written apart from the system's own code."""

import argparse
import copy
import datetime
import functools
import json
import socket
import sys
import threading
import time

import peerkit

# ---------------------------------------------------------------------------------------------------------------
# DES (FIPS 46) and two-key triple DES
# ---------------------------------------------------------------------------------------------------------------

_IP = (58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
       62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
       57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
       61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7)
_FP = (40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
       38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
       36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
       34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25)
_E = (32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
      16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1)
_P = (16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
      2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25)
_PC1 = (57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
        63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4)
_PC2 = (14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
        41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32)
_SHIFTS = (1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1)
_SBOX = (
    (14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13),
    (15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9),
    (10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12),
    (7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14),
    (2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3),
    (12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13),
    (4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12),
    (13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11),
)


def _permute(value, table, width):
    out = 0
    for pos in table:
        out = (out << 1) | ((value >> (width - pos)) & 1)
    return out


@functools.lru_cache(maxsize=128)
def _subkeys(key):
    k = _permute(int.from_bytes(key, "big"), _PC1, 64)
    c, d = k >> 28, k & 0xFFFFFFF
    keys = []
    for s in _SHIFTS:
        c = ((c << s) | (c >> (28 - s))) & 0xFFFFFFF
        d = ((d << s) | (d >> (28 - s))) & 0xFFFFFFF
        keys.append(_permute((c << 28) | d, _PC2, 56))
    return tuple(keys)


def _round_f(r, k):
    x = _permute(r, _E, 32) ^ k
    out = 0
    for i in range(8):
        six = (x >> (42 - 6 * i)) & 0x3F
        out = (out << 4) | _SBOX[i][(((six >> 4) & 2) | (six & 1)) * 16 + ((six >> 1) & 0xF)]
    return _permute(out, _P, 32)


def _des(key, block, decrypt):
    if len(key) != 8 or len(block) != 8:
        raise ValueError("DES takes an 8-byte key and an 8-byte block")
    ks = _subkeys(bytes(key))
    if decrypt:
        ks = ks[::-1]
    v = _permute(int.from_bytes(block, "big"), _IP, 64)
    left, right = v >> 32, v & 0xFFFFFFFF
    for k in ks:
        left, right = right, left ^ _round_f(right, k)
    return _permute((right << 32) | left, _FP, 64).to_bytes(8, "big")


def des_encrypt(key, block):
    return _des(key, block, False)


def des_decrypt(key, block):
    return _des(key, block, True)


def _double(key):
    key = bytes(key)
    if len(key) == 8:
        return key + key
    if len(key) != 16:
        raise ValueError("a double-length key has 16 bytes")
    return key


def tdes_encrypt(key, block):
    """E(K1, D(K2, E(K1, x))); an 8-byte key is taken as K1 = K2 (single DES)."""
    k = _double(key)
    return des_encrypt(k[:8], des_decrypt(k[8:], des_encrypt(k[:8], block)))


def tdes_decrypt(key, block):
    k = _double(key)
    return des_decrypt(k[:8], des_encrypt(k[8:], des_decrypt(k[:8], block)))


def _ecb(cipher, key, data):
    if len(data) % 8:
        raise ValueError("ECB data must be whole blocks")
    return b"".join(cipher(key, data[i:i + 8]) for i in range(0, len(data), 8))


def ecb_encrypt(key, data):
    return _ecb(tdes_encrypt, key, data)


def ecb_decrypt(key, data):
    return _ecb(tdes_decrypt, key, data)


def key_check_value(key, size=4):
    """Usual check value: the first bytes of the key's encryption of eight zero bytes."""
    return tdes_encrypt(key, bytes(8))[:size]


def _xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


# ---------------------------------------------------------------------------------------------------------------
# The terminal's schemes as the host sees them: MAC, PIN block, track data, working keys
# ---------------------------------------------------------------------------------------------------------------

def pack_digits(text):
    """Digit text packed two per byte, first digit high, a trailing 0 half-byte for an odd count.
    Hex letters pack as their value, '=' as D (the track separator), anything else as 0."""
    nibbles = []
    for ch in text:
        if "0" <= ch <= "9":
            nibbles.append(ord(ch) - 48)
        elif ch in "abcdefABCDEF":
            nibbles.append(int(ch, 16))
        elif ch == "=":
            nibbles.append(0xD)
        else:
            nibbles.append(0)
    if len(nibbles) % 2:
        nibbles.append(0)
    return bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def mac(key, message):
    """MAC of a message from its message type up to the end of field 63: 8 ASCII hex characters."""
    m = bytearray(message)
    if len(m) > 9:
        m[9] |= 0x01
    acc = bytearray(8)
    for i in range(0, len(m), 8):
        for j, b in enumerate(m[i:i + 8]):
            acc[j] ^= b
    h = acc.hex().upper().encode("ascii")
    r = tdes_encrypt(key, h[:8])
    r = tdes_encrypt(key, _xor(r, h[8:]))
    return r.hex().upper()[:8].encode("ascii")


def pan_field(cardno):
    """Account-number field of a PIN block: four zeros and the 12 digits before the check digit."""
    return "0000" + cardno[:-1][-12:].rjust(12, "0")


def pin_block(pin_key, pin, cardno):
    pin_field = ("0%X%s" % (len(pin), pin)).ljust(16, "F")
    return tdes_encrypt(pin_key, _xor(pack_digits(pin_field), pack_digits(pan_field(cardno))))


def decode_pin_block(pin_key, block, cardno):
    """(pin, None) for a well-formed ISO 9564 format 0 block, else (None, reason)."""
    clear = _xor(tdes_decrypt(pin_key, block), pack_digits(pan_field(cardno))).hex().upper()
    if clear[0] != "0":
        return None, "PIN block format %s, not 0" % clear[0]
    n = int(clear[1], 16)
    if not 4 <= n <= 12:
        return None, "PIN length %d" % n
    pin, fill = clear[2:2 + n], clear[2 + n:]
    if not pin.isdigit() or fill != "F" * len(fill):
        return None, "PIN block digits or fill malformed"
    return pin, None


def encrypt_track2(session_key, track):
    text = track[:48] + "F" * (48 - min(len(track), 48))
    return ecb_encrypt(session_key, pack_digits(text))


def decrypt_track2(session_key, data):
    text = ecb_decrypt(session_key, data).hex().upper().rstrip("F")
    return text.replace("D", "=")


def wrap_working_key(master_key, clear_key):
    """A working key as the host sends it and setbench.ini stores it: each 8-byte half under the master key."""
    return ecb_encrypt(master_key, bytes(clear_key))


# ---------------------------------------------------------------------------------------------------------------
# Field table and codec
# ---------------------------------------------------------------------------------------------------------------

# field -> (format, maximum, prefix bytes); format "b" binary (maximum in bits), "n" BCD (digits), "a" ASCII (bytes)
FIELDS = {
    1: ("b", 64, 0), 2: ("n", 20, 1), 3: ("n", 6, 0), 4: ("n", 12, 0), 5: ("n", 12, 0), 6: ("n", 12, 0),
    7: ("n", 10, 0), 8: ("n", 8, 0), 9: ("n", 8, 0), 10: ("n", 8, 0), 11: ("n", 6, 0), 12: ("n", 6, 0),
    13: ("n", 4, 0), 14: ("n", 4, 0), 15: ("n", 4, 0), 16: ("n", 4, 0), 17: ("n", 4, 0), 18: ("n", 4, 0),
    19: ("n", 3, 0), 20: ("n", 3, 0), 21: ("n", 3, 0), 22: ("n", 3, 0), 23: ("n", 3, 0), 24: ("a", 3, 0),
    25: ("n", 2, 0), 26: ("n", 2, 0), 27: ("n", 1, 0), 28: ("n", 8, 0), 29: ("n", 8, 0), 30: ("n", 8, 0),
    31: ("n", 8, 0), 32: ("n", 11, 1), 33: ("n", 11, 1), 34: ("n", 28, 1), 35: ("n", 48, 1), 36: ("n", 104, 2),
    37: ("a", 12, 0), 38: ("a", 6, 0), 39: ("a", 2, 0), 40: ("a", 3, 0), 41: ("a", 8, 0), 42: ("a", 15, 0),
    43: ("a", 40, 0), 44: ("a", 25, 1), 45: ("a", 76, 1), 46: ("a", 999, 2), 47: ("a", 4000, 2),
    48: ("n", 999, 2), 49: ("a", 3, 0), 50: ("a", 0, 0), 51: ("a", 0, 0), 52: ("b", 64, 0), 53: ("n", 16, 0),
    54: ("a", 999, 2), 55: ("a", 0, 1), 56: ("a", 999, 2), 57: ("a", 0, 1), 58: ("a", 0, 1), 59: ("a", 0, 1),
    60: ("n", 999, 2), 61: ("n", 999, 2), 62: ("a", 999, 2), 63: ("a", 999, 2), 64: ("b", 64, 0),
}
# BCD fields that legitimately carry non-decimal nibbles: encrypted track 2, track 3 with its separator
_HEX_BCD = (35, 36)
# ASCII fields always recorded as hex: field 62 carries binary (session key, working keys)
_HEX_ASCII = (62,)
HEADER = bytes([0x60, 0x21]) + bytes(24)
HEAD_SIZE = 30
MAX_REPLY_TOTAL = 2014      # the largest reply the terminal reads
MAX_REQUEST_BODY = 8192     # refuse to read announced lengths beyond this


class _Cursor:
    """Reads a byte range; the first short read sets a sticky error and later reads return nothing."""

    def __init__(self, data, pos, end):
        self.data, self.pos, self.end, self.error = data, pos, end, None

    def take(self, n, what):
        if self.error is not None:
            return b""
        if self.pos + n > self.end:
            self.error = "%s needs %d bytes, %d left" % (what, n, self.end - self.pos)
            return b""
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out


def _ascii_value(num, raw):
    if num in _HEX_ASCII:
        return raw.hex().upper()
    try:
        text = raw.decode("gbk")
    except UnicodeDecodeError:
        return "hex:" + raw.hex().upper()
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
        return "hex:" + raw.hex().upper()
    return text


def _decode_field(cur, num, problems):
    fmt, maximum, prefix = FIELDS[num]
    name = "field %d" % num
    if prefix:
        raw = cur.take(prefix, name + " length")
        if cur.error:
            return None
        digits = raw.hex()
        if not digits.isdigit():
            cur.error = "%s length prefix %s is not decimal" % (name, raw.hex().upper())
            return None
        length = int(digits)
        if length > maximum:
            cur.error = "%s length %d above its maximum %d" % (name, length, maximum)
            return None
    else:
        length = maximum
    if fmt == "b":
        return cur.take(length // 8, name).hex().upper() if not cur.error else None
    if fmt == "a":
        raw = cur.take(length, name)
        return None if cur.error else _ascii_value(num, raw)
    raw = cur.take((length + 1) // 2, name)
    if cur.error:
        return None
    text = raw.hex().upper()
    if length % 2 and text[-1] != "0":
        problems.append("%s: odd digit count with pad half-byte %s" % (name, text[-1]))
    text = text[:length]
    if num not in _HEX_BCD and not text.isdigit():
        problems.append("%s: non-decimal BCD digits %s" % (name, text))
    return text


def decode_message(body):
    """Decode what follows the 2-byte length: TPDU, header, message type, bitmap, fields.
    Returns a dict with "tpdu", "header", "mti", "bitmap", "fields" (str(number) -> value), "spans"
    (number -> (start, end) in body), "problems" and "error" (the first fault that stopped decoding)."""
    out = {"tpdu": None, "header": None, "mti": None, "bitmap": None, "fields": {}, "spans": {},
           "problems": [], "error": None}
    if len(body) < 41:
        out["error"] = "message of %d bytes is shorter than its fixed parts (41)" % len(body)
        return out
    out["tpdu"] = body[0:5].hex().upper()
    out["header"] = body[5:31].hex().upper()
    if body[5:31] != HEADER:
        out["problems"].append("header is not 6021 followed by zeros")
    mti = body[31:33].hex().upper()
    out["mti"] = mti
    if not mti.isdigit():
        out["problems"].append("message type %s is not decimal" % mti)
    bitmap = body[33:41]
    out["bitmap"] = bitmap.hex().upper()
    present = [n for n in range(1, 65) if bitmap[(n - 1) // 8] & (0x80 >> ((n - 1) % 8))]
    cur = _Cursor(body, 41, len(body))
    for num in present:
        start = cur.pos
        if num == 1:
            second = cur.take(8, "secondary bitmap")
            out["problems"].append("secondary bitmap present")
            if second and any(second):
                cur.error = "fields 65-128 announced"
            if cur.error:
                break
            out["fields"]["1"] = second.hex().upper()
            continue
        value = _decode_field(cur, num, out["problems"])
        if cur.error:
            break
        out["fields"][str(num)] = value
        out["spans"][num] = (start, cur.pos)
    if cur.error:
        out["error"] = cur.error
    elif cur.pos != len(body):
        out["problems"].append("%d bytes after the last field" % (len(body) - cur.pos))
    return out


def _encode_field(num, value):
    """Encode one field for a reply. Text values for BCD and ASCII fields, hex text or bytes for binary ones;
    bytes also for an ASCII field with binary content. Fixed fields are padded to size, never cut silently."""
    fmt, maximum, prefix = FIELDS[num]
    if fmt == "b":
        raw = bytes.fromhex(value) if isinstance(value, str) else bytes(value)
        if len(raw) != maximum // 8:
            raise ValueError("field %d takes %d bytes, not %d" % (num, maximum // 8, len(raw)))
        return raw
    if fmt == "a":
        if isinstance(value, str):
            raw = bytes.fromhex(value[4:]) if value.startswith("hex:") else value.encode("gbk")
        else:
            raw = bytes(value)
        if not prefix:
            if len(raw) > maximum:
                raise ValueError("field %d takes %d bytes, not %d" % (num, maximum, len(raw)))
            return raw.ljust(maximum, b" ")
        length = len(raw)
        data = raw
    else:
        text = str(value)
        if not prefix:
            if len(text) > maximum:
                raise ValueError("field %d takes %d digits, not %d" % (num, maximum, len(text)))
            return pack_digits(text.rjust(maximum, "0"))
        length = len(text)
        data = pack_digits(text)
    if length > maximum:
        raise ValueError("field %d length %d above its maximum %d" % (num, length, maximum))
    return pack_digits(str(length).zfill(2 * prefix)) + data


MAC_AUTO = object()   # field 64 value: compute the MAC over the message when it is built


def build_message(mti, fields, tpdu=bytes.fromhex("6000000000"), header=HEADER, mac_key=None):
    """The whole frame: 2-byte length, TPDU, header, message type, bitmap and the fields in ascending order."""
    nums = sorted(int(n) for n in fields)
    bitmap = bytearray(8)
    for n in nums:
        if not 2 <= n <= 64:
            raise ValueError("field %d cannot be sent" % n)
        bitmap[(n - 1) // 8] |= 0x80 >> ((n - 1) % 8)
    body = bytearray(pack_digits(mti)) + bitmap
    for n in nums:
        value = fields[n] if n in fields else fields[str(n)]
        if n == 64 and value is MAC_AUTO:
            if mac_key is None:
                raise ValueError("no MAC key to compute field 64")
            value = mac(mac_key, bytes(body))
        body += _encode_field(n, value)
    msg = bytes(tpdu) + bytes(header) + bytes(body)
    return len(msg).to_bytes(2, "big") + msg


# ---------------------------------------------------------------------------------------------------------------
# Trade types: templates of the requests and how the host tells them apart
# ---------------------------------------------------------------------------------------------------------------

# internal trade type -> (message type, processing code, fields before the adjustments)
TEMPLATES = {
    0: ("0800", "960000", (11, 41, 42, 60, 63)),
    1: ("0200", "000000", (3, 4, 11, 22, 25, 41, 42, 49, 53, 60, 62, 64)),
    2: ("0200", "200808", (3, 11, 22, 24, 25, 35, 37, 41, 42, 49, 53, 60, 61, 64)),
    3: ("0200", "310000", (3, 11, 22, 25, 41, 42, 49, 53, 60, 62, 64)),
    4: ("0500", "000000", (11, 41, 42, 48, 49, 60, 63)),
    5: ("0820", "930000", (11, 41, 42, 60)),
    6: ("0400", "000808", (3, 4, 11, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 63, 64)),
    7: ("0400", "200808", (3, 11, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 64)),
    8: ("0320", "920000", (11, 41, 42, 48, 60)),
    9: ("0320", "920000", (11, 41, 42, 48, 60)),
    10: ("0220", "200000", (3, 4, 11, 22, 25, 37, 41, 42, 49, 53, 60, 61, 62, 63, 64)),
    17: ("0400", "600046", (2, 3, 4, 11, 12, 13, 22, 24, 25, 39, 41, 42, 49, 53, 60, 61, 64)),
    26: ("0200", "280008", (2, 3, 4, 11, 12, 13, 22, 24, 25, 35, 41, 42, 49, 53, 60, 63, 64)),
    27: ("0400", "280008", (2, 3, 4, 11, 12, 13, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 63, 64)),
    28: ("0200", "000000", (3, 4, 11, 22, 25, 41, 42, 46, 47, 49, 53, 60, 62, 64)),
    29: ("0400", "000000", (3, 4, 11, 22, 25, 39, 41, 42, 49, 53, 60, 64)),
    30: ("0200", "180008", (3, 4, 11, 22, 24, 25, 35, 37, 41, 42, 49, 53, 60, 61, 64)),
    31: ("0400", "180008", (3, 4, 11, 22, 24, 25, 35, 39, 41, 42, 49, 53, 60, 61, 64)),
    32: ("0200", "200000", (3, 4, 11, 22, 25, 37, 38, 41, 42, 49, 53, 60, 61, 62, 64)),
    33: ("0400", "200000", (3, 4, 11, 22, 25, 39, 41, 42, 49, 53, 60, 64)),
    35: ("0200", "311000", (2, 3, 11, 25, 41, 42, 49, 60, 64)),
}
_ADJUSTED = (1, 2, 3, 10, 28, 30, 32)


def expected_fields(trade_type, pin=False, track2=False, track3=False, keyed19=False):
    """Fields the terminal's request of this internal type carries, after its bitmap adjustments."""
    fields = set(TEMPLATES[trade_type][2])
    if trade_type in _ADJUSTED:
        if trade_type == 28:
            fields.add(56)
        if pin:
            fields |= {26, 52}
        if keyed19 and not track2:
            fields.add(2)
        if track3:
            fields.add(36)
            fields.discard(62)
        if track2:
            fields.add(35)
    return sorted(fields)


_KIND_OF_TYPE = {0: "sign_in", 1: "exchange", 2: "void_exchange", 3: "balance", 4: "settlement", 5: "sign_off",
                 8: "batch_upload", 9: "batch_end", 10: "refund", 26: "charge", 28: "sale", 30: "void_charge",
                 32: "void_sale", 35: "card_inquiry", 6: "reversal", 7: "reversal", 17: "reversal",
                 27: "reversal", 29: "reversal", 31: "reversal", 33: "reversal"}
_REVERSAL_BY_PROC = {"000000": 29, "000808": 6, "200808": 7, "180008": 31, "200000": 33, "280008": 27,
                     "600046": 17}
_FINANCIAL_BY_PROC = {"200808": 2, "180008": 30, "200000": 32, "280008": 26, "310000": 3, "311000": 35}


def classify(mti, fields):
    """(kind, internal trade type or None) of a request. A sale and an exchange share message type and
    processing code; only the sale carries fields 46, 47 and 56."""
    proc = fields.get("3", "")
    net = (fields.get("60") or "")[8:11]
    ttype = None
    if mti == "0800":
        ttype = 0
    elif mti == "0820":
        ttype = 5
    elif mti == "0500":
        ttype = 4
    elif mti == "0320":
        ttype = 9 if net == "202" else 8
    elif mti == "0220":
        ttype = 10
    elif mti == "0400":
        ttype = _REVERSAL_BY_PROC.get(proc)
    elif mti == "0200":
        if proc == "000000":
            ttype = 28 if any(n in fields for n in ("46", "47", "56")) else 1
        else:
            ttype = _FINANCIAL_BY_PROC.get(proc)
    kind = _KIND_OF_TYPE.get(ttype, "reversal" if mti == "0400" else "unknown")
    return kind, ttype


def reply_mti(mti):
    return "%04d" % (int(mti) + 10) if mti and mti.isdigit() else None


# ---------------------------------------------------------------------------------------------------------------
# Keys
# ---------------------------------------------------------------------------------------------------------------

class Keys:
    """Test keys, clear: master key (wraps the working keys), PIN and MAC working keys, track-protect key."""

    NAMES = ("master_key", "pin_key", "mac_key", "track_key")

    def __init__(self, master_key=None, pin_key=None, mac_key=None, track_key=None):
        for name, value in zip(self.NAMES, (master_key, pin_key, mac_key, track_key)):
            setattr(self, name, self._parse(name, value))

    @staticmethod
    def _parse(name, value):
        if value is None:
            return None
        try:
            raw = bytes.fromhex(value) if isinstance(value, str) else bytes(value)
        except (ValueError, TypeError):
            raise ValueError("%s is not hexadecimal" % name) from None
        if len(raw) not in (8, 16):
            raise ValueError("%s must be 8 or 16 bytes (16 or 32 hex digits)" % name)
        return raw

    @classmethod
    def from_dict(cls, d):
        unknown = set(d) - set(cls.NAMES)
        if unknown:
            raise ValueError("unknown key names: %s" % ", ".join(sorted(unknown)))
        return cls(**d)

    @classmethod
    def load(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls.from_dict(json.load(f))


# ---------------------------------------------------------------------------------------------------------------
# Scripted actions
# ---------------------------------------------------------------------------------------------------------------

ACTIONS = ("approve", "decline", "settle_request", "bad_mac", "no_mac", "cut", "garbage", "delay", "no_answer",
           "close")
_ACTION_KEYS = {"action", "match", "count", "code", "text", "fields", "omit", "mti", "delay", "seconds", "pieces",
                "chunks", "gap", "batch", "new_keys", "cards", "balanced", "balances", "card", "which", "cut_at",
                "hold", "bytes", "length"}
_MATCH_KEYS = {"kind", "mti", "proc", "trade_type"}


def normalise_action(action):
    """Check a scripted action and give it its full form (a dict with "action")."""
    a = peerkit.check_action(action, "approve", ACTIONS, _ACTION_KEYS)
    if set(a.get("match", {})) - _MATCH_KEYS:
        raise ValueError("unknown match keys: %s" % ", ".join(sorted(set(a["match"]) - _MATCH_KEYS)))
    if a["action"] == "delay":
        a.setdefault("delay", a.pop("seconds", 1.0))
        a["action"] = "approve"
    if a["action"] == "settle_request":
        a.setdefault("code", "ZA")
    count = a.get("count", 1)
    if not isinstance(count, int) or count < 1:
        raise ValueError("count must be a positive whole number")
    return a


def _matches(action, req):
    for key, want in action.get("match", {}).items():
        have = req.get("fields", {}).get("3") if key == "proc" else req.get(key)
        if have != want:
            return False
    return True


def load_script(path):
    """A script file: a list of actions (the queue), or {"default": action, "actions": [...]}."""
    return peerkit.load_script(path, normalise_action)


# ---------------------------------------------------------------------------------------------------------------
# The host
# ---------------------------------------------------------------------------------------------------------------

_Stopped = peerkit.Stopped


def _hex_to_text(raw):
    return raw.rstrip(b"\x00").decode("gbk", errors="replace")


DEFAULT_BALANCES = {
    "drug": 12345,          # fen
    "nodrug": 55,
    "credit": 100000,
    "categories": {"D01": "100.00", "D02": "50.00", "D03": "20.00", "D04": "10.00", "D05": "5.00", "D06": "0.00"},
}


class AcquirerHost(peerkit.LoopbackPeer):
    """Loopback acquirer host. start() binds 127.0.0.1 and returns the port; stop() ends every thread.
    script() queues actions (the first queued action whose "match" fits a request answers it; an action
    without "match" fits every request); requests not scripted get the default action (approve)."""

    def __init__(self, keys=None, port=0, log_path=None, head="auto", expect_tpdu=None, read_timeout=10.0,
                 hold_limit=300.0, record_pins=False, acquirer_code="48020000", issuer_code="01020000",
                 encrypt_method=6):
        super().__init__("acquirer", "127.0.0.1", port, log_path, "approve")
        if isinstance(keys, dict):
            keys = Keys.from_dict(keys)
        elif isinstance(keys, str):
            keys = Keys.load(keys)
        self._keys = keys or Keys()
        if head not in ("auto", True, False):
            raise ValueError("head is \"auto\", True or False")
        self._head = head
        self._expect_tpdu = expect_tpdu.upper() if expect_tpdu else None
        self._read_timeout = float(read_timeout)
        self._hold_limit = float(hold_limit)
        self._record_pins = record_pins
        self._acquirer_code = acquirer_code
        self._issuer_code = issuer_code
        # a method-0 sign-in hands over single-length keys; the host then checks with K1 = K2
        self._single_length = encrypt_method == 0
        self._exchanges = []
        self._handed_requests = set()
        self._handed_exchanges = set()
        self._seq = 0
        self._ref_no = 0

    normalise_action = staticmethod(normalise_action)

    # -- scripting -----------------------------------------------------------------------------------------------
    def clear_script(self):
        with self._lock:
            self._queue.clear()

    def pending_actions(self):
        with self._lock:
            return copy.deepcopy(self._queue)

    def set_keys(self, **keys):
        with self._lock:
            for name, value in keys.items():
                if name not in Keys.NAMES:
                    raise ValueError("unknown key name %s" % name)
                setattr(self._keys, name, Keys._parse(name, value))

    def _take_action(self, req):
        with self._lock:
            for i, a in enumerate(self._queue):
                if _matches(a, req):
                    if a.get("count", 1) > 1:
                        a["count"] -= 1
                        a = dict(a, count=1)
                    else:
                        del self._queue[i]
                    return copy.deepcopy(a)
            return copy.deepcopy(self._default)

    # -- records -------------------------------------------------------------------------------------------------
    def requests(self):
        with self._lock:
            return self._requests_now()

    def replies(self):
        with self._lock:
            return [r for r in self._records if r["dir"] == "reply"]

    def exchanges(self):
        with self._lock:
            return list(self._exchanges)

    def wait_for_request(self, timeout=10.0, **match):
        """The next request not handed out by an earlier call (and fitting match: kind, mti, proc, trade_type).
        Raises TimeoutError when none comes in time."""
        want = {"match": match}

        def find():
            for r in self._records:
                if r["dir"] == "request" and r["seq"] not in self._handed_requests and _matches(want, r):
                    self._handed_requests.add(r["seq"])
                    return r
            return None

        def fault():
            seen = [r.get("kind") for r in self._records if r["dir"] == "request"]
            return "no request %s within %.1f s (requests so far: %s)" % (match, timeout, seen)
        return self._wait_for(find, timeout, fault)

    def _requests_now(self):
        return [r for r in self._records if r["dir"] == "request"]

    def wait_for_requests(self, count, timeout=10.0):
        return self._wait_for(lambda: self._requests_now() if len(self._requests_now()) >= count else None, timeout,
                              lambda: "%d of %d requests within %.1f s" % (len(self._requests_now()), count, timeout))

    def wait_for_exchange(self, timeout=10.0):
        """The next finished exchange {"request", "reply"} not handed out before; the reply record says what
        was sent (nothing for no_answer and close)."""
        def find():
            for ex in self._exchanges:
                if ex["request"]["seq"] not in self._handed_exchanges:
                    self._handed_exchanges.add(ex["request"]["seq"])
                    return ex
            return None
        return self._wait_for(find, timeout, lambda: "no finished exchange within %.1f s" % timeout)

    def _file_form(self, rec):
        if self._record_pins or "pin" not in rec or rec["pin"] is None:
            return rec
        out = dict(rec)
        out["pin"] = "*" * len(rec["pin"])
        return out

    def records_for_file(self):
        with self._lock:
            return [self._file_form(r) for r in self._records]

    # -- network -------------------------------------------------------------------------------------------------
    def _recv_exact(self, conn, n, deadline):
        buf = bytearray()
        while len(buf) < n:
            if self._stopping.is_set():
                raise _Stopped()
            left = deadline - time.monotonic()
            if left <= 0:
                raise socket.timeout()
            conn.settimeout(min(left, 0.25))
            try:
                chunk = conn.recv(n - len(buf))
            except socket.timeout:
                continue
            if not chunk:
                break
            buf += chunk
        return bytes(buf)

    def _serve(self, conn, number):
        try:
            while not self._stopping.is_set():
                req = self._read_request(conn, number)
                if req is None:
                    break
                keep = self._answer(conn, number, req)
                if not keep:
                    break
        except (_Stopped, OSError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def _read_request(self, conn, number):
        """Read one request; None when the connection ends or idles before one begins."""
        try:
            first = self._recv_exact(conn, 2, time.monotonic() + self._read_timeout)
        except socket.timeout:
            return None
        if not first:
            return None
        got = bytearray(first)
        problems = []
        deadline = time.monotonic() + self._read_timeout
        truncated = None
        head = None
        try:
            if len(got) == 2:
                value = int.from_bytes(got, "big")
                with_head = self._head if self._head != "auto" else not (41 <= value <= 6143)
                if with_head:
                    got += self._recv_exact(conn, HEAD_SIZE, deadline)
                    head = bytes(got[:HEAD_SIZE])
                if len(got) < (HEAD_SIZE + 2 if with_head else 2):
                    truncated = "connection ended inside the head or length"
                else:
                    length = int.from_bytes(got[-2:], "big")
                    if length > MAX_REQUEST_BODY:
                        truncated = "announced length %d is beyond any request; not read" % length
                    else:
                        body = self._recv_exact(conn, length, deadline)
                        got += body
                        if len(body) < length:
                            truncated = "connection ended after %d of %d announced bytes" % (len(body), length)
            else:
                truncated = "connection ended inside the length"
        except socket.timeout:
            truncated = "request incomplete after %.1f s (%d bytes)" % (self._read_timeout, len(got))
        return self._decode_request(number, bytes(got), head, truncated, problems)

    def _decode_request(self, number, raw, head, truncated, problems):
        with self._lock:
            self._seq += 1
            seq = self._seq
        rec = {"seq": seq, "dir": "request", "time": datetime.datetime.now().isoformat(timespec="milliseconds"),
               "conn": number, "raw": raw.hex().upper(), "head": None, "head_fields": None, "length": None,
               "kind": "unknown", "trade_type": None, "problems": problems, "complete": truncated is None}
        pos = 0
        if head is not None:
            rec["head"] = head.hex().upper()
            rec["head_fields"] = {"ver": _hex_to_text(head[0:4]), "casher": _hex_to_text(head[4:9] + head[17:27]),
                                  "counter": _hex_to_text(head[9:17]), "tail": head[27:30].hex().upper()}
            pos = HEAD_SIZE
        if truncated is not None:
            problems.append(truncated)
        if len(raw) >= pos + 2:
            rec["length"] = int.from_bytes(raw[pos:pos + 2], "big")
        body = raw[pos + 2:]
        dec = decode_message(body) if truncated is None or len(body) >= 41 else None
        if dec is not None:
            problems.extend(dec["problems"])
            if dec["error"]:
                problems.append(dec["error"])
            rec.update({"tpdu": dec["tpdu"], "header": dec["header"], "mti": dec["mti"], "bitmap": dec["bitmap"],
                        "fields": dec["fields"], "decode_error": dec["error"]})
            if self._expect_tpdu and dec["tpdu"] != self._expect_tpdu:
                problems.append("TPDU %s, expected %s" % (dec["tpdu"], self._expect_tpdu))
            rec["kind"], rec["trade_type"] = classify(dec["mti"], dec["fields"])
            self._check_security(rec, body, dec)
            self._interpret(rec)
        else:
            rec["fields"] = {}
        self._record(rec)
        return rec

    def _keys_now(self):
        k = self._keys
        if self._single_length:
            single = lambda key: key[:8] if key is not None else None   # noqa: E731
            return k.master_key, single(k.pin_key), single(k.mac_key), k.track_key
        return k.master_key, k.pin_key, k.mac_key, k.track_key

    def _check_security(self, rec, body, dec):
        master, pin_key, mac_key, track_key = self._keys_now()
        f = dec["fields"]
        rec["mac"] = "absent"
        if "64" in f and 64 in dec["spans"]:
            if mac_key is None:
                rec["mac"] = "unchecked"
            else:
                expected = mac(mac_key, body[31:dec["spans"][64][0]]).decode("ascii")
                got = bytes.fromhex(f["64"]).decode("latin-1")
                rec["mac"] = "ok" if got == expected else "mismatch"
                if got != expected:
                    rec["mac_expected"] = expected
                    rec["problems"].append("MAC %r, expected %r" % (got, expected))
        rec["track2"] = None
        if "35" in f and "62" in f and track_key is not None and len(f["35"]) == 48 and len(f["62"]) == 32:
            skey = ecb_decrypt(track_key, bytes.fromhex(f["62"]))
            rec["session_key"] = skey.hex().upper()
            if not skey.hex().isdigit():
                rec["problems"].append("session key is not decimal digits")
            rec["track2"] = decrypt_track2(skey, bytes.fromhex(f["35"]))
        card = f.get("2") or (rec["track2"].split("=")[0] if rec["track2"] else None)
        rec["card"] = card
        rec["pin"] = None
        if "52" in f:
            if pin_key is None or not card:
                rec["pin_error"] = "no PIN key" if pin_key is None else "no card number to decode the PIN block"
            else:
                rec["pin"], err = decode_pin_block(pin_key, bytes.fromhex(f["52"]), card)
                if err:
                    rec["pin_error"] = err
                    rec["problems"].append(err)

    @staticmethod
    def _interpret(rec):
        f = rec["fields"]
        d48 = f.get("48")
        if d48 is None:
            return
        if rec["kind"] == "settlement" and len(d48) >= 30:
            rec["settle_totals"] = {"debit_amount": d48[0:12], "debit_count": d48[12:15],
                                    "credit_amount": d48[15:27], "credit_count": d48[27:30], "rest": d48[30:]}
        elif rec["kind"] == "batch_upload" and len(d48) >= 2:
            entries = []
            for i in range(2, len(d48) - 39, 40):
                e = d48[i:i + 40]
                entries.append({"flag": e[0:2], "trace": e[2:8], "card": e[8:28].lstrip("0"), "amount": e[28:40]})
            rec["upload"] = {"count": d48[0:2], "entries": entries}
        elif rec["kind"] == "batch_end":
            rec["upload"] = {"total": d48}

    # -- replies -------------------------------------------------------------------------------------------------
    def _next_ref(self):
        with self._lock:
            self._ref_no += 1
            return self._ref_no

    def _reply_fields(self, req, action, notes):
        """The fields of the reply to req under action, keyed by number; 64 = MAC_AUTO when it carries a MAC.
        Anything the host had to leave out goes into notes."""
        rf = req.get("fields", {})
        kind = req.get("kind")
        code = action.get("code", "00" if action["action"] in ("approve", "bad_mac", "no_mac", "cut") else "51")
        approved = code == "00"
        now = datetime.datetime.now()
        n = self._next_ref()
        out = {}

        def echo(*nums):
            # the terminal refuses a zero-length field in a reply, so empty request fields are not echoed
            for num in nums:
                if rf.get(str(num)):
                    out[num] = rf[str(num)]

        card = action.get("card") or req.get("card")
        financial = kind in ("sale", "exchange", "void_sale", "void_exchange", "void_charge", "charge", "refund",
                             "balance", "reversal", "card_inquiry", "unknown")
        echo(11, 41, 42)
        out[12] = now.strftime("%H%M%S")
        out[13] = now.strftime("%m%d")
        out[39] = code
        if financial:
            if card and kind != "card_inquiry" and len(card) <= 20 and card.isdigit():
                out[2] = card
            echo(3, 4, 25, 49, 60)
            if kind == "card_inquiry":
                echo(2)
            else:
                out[15] = now.strftime("%m%d")
                out[32] = self._acquirer_code
                out[37] = now.strftime("%H%M%S") + "%06d" % (n % 1000000)
            track = req.get("track2")
            if track and "=" in track and len(track.split("=")[1]) >= 4 and track.split("=")[1][:4].isdigit():
                out[14] = track.split("=")[1][:4]
            if approved and kind not in ("balance", "reversal", "card_inquiry", "unknown"):
                out[38] = "%06d" % (n % 1000000)
            if kind not in ("reversal", "card_inquiry", "unknown"):
                out[44] = self._issuer_code.ljust(11) + self._acquirer_code.ljust(11)
            if approved and kind in ("sale", "void_sale", "refund", "balance"):
                out[63] = "CUP"
            if approved and kind in ("void_exchange", "charge", "exchange"):
                out[63] = self._account_details(card, rf.get("4", "0" * 12))
            if approved and kind == "balance":
                self._balance_fields(out, action.get("balances"), now)
            if approved and kind == "card_inquiry":
                cards = action.get("cards")
                if cards is None:
                    entry = rf.get("2", "")
                    cards = ["622202" + entry + "00"] if entry else []
                if cards:
                    out[47] = "|".join(cards)
        elif kind == "sign_in":
            out[32] = self._acquirer_code
            out[37] = now.strftime("%H%M%S") + "%06d" % (n % 1000000)
            net = (rf.get("60") or "")[8:11] or "004"
            batch = action.get("batch") or (rf.get("60") or "00000000")[2:8]
            out[60] = "00" + batch + net
            if approved:
                keys = self._signin_keys(action, net, notes)
                if keys is not None:
                    out[62] = keys
        elif kind == "sign_off":
            echo(60)
        elif kind == "settlement":
            echo(49, 60)
            out[15] = now.strftime("%m%d")
            out[32] = self._acquirer_code
            out[37] = now.strftime("%H%M%S") + "%06d" % (n % 1000000)
            if approved:
                totals = (rf.get("48") or "").ljust(62, "0")[:62]
                balanced = action.get("balanced", True)
                out[48] = totals[:30] + ("1" if balanced else "2") + totals[31:]
        elif kind in ("batch_upload", "batch_end"):
            echo(48, 60)
        if action.get("text") is not None:
            out[56] = action["text"]
        if "64" in rf:
            out[64] = MAC_AUTO
        for num, value in (action.get("fields") or {}).items():
            if value is None:
                out.pop(int(num), None)
            else:
                out[int(num)] = value
        for num in action.get("omit", []):
            out.pop(int(num), None)
        if action["action"] == "no_mac":
            out.pop(64, None)
        return out

    def _signin_keys(self, action, net, notes):
        new = action.get("new_keys")
        if new:
            self.set_keys(**new)
        master, pin_key, mac_key = self._keys.master_key, self._keys.pin_key, self._keys.mac_key
        if master is None or pin_key is None or mac_key is None:
            notes.append("no master, PIN or MAC key: field 62 of the sign-in reply left out")
            return None
        if net == "001":
            # single DES: 8-byte keys, each followed by a 4-byte check value
            with self._lock:
                self._single_length = True
            pk, mk = pin_key[:8], mac_key[:8]
            return (tdes_encrypt(master, pk) + key_check_value(pk) + tdes_encrypt(master, mk) +
                    key_check_value(mk))
        # triple DES: the terminal takes 19 bytes per key, the first 16 being the key
        with self._lock:
            self._single_length = False
        pk, mk = _double(pin_key), _double(mac_key)
        return (wrap_working_key(master, pk) + key_check_value(pk, 3) + wrap_working_key(master, mk) +
                key_check_value(mk, 3))

    @staticmethod
    def _account_details(card, amount):
        entry = "20" + "HEALTH ACCOUNT".ljust(20) + (card or "").ljust(20)[:20] + amount.rjust(12, "0")[:12]
        return "01" + entry.ljust(156, "0")

    @staticmethod
    def _balance_fields(out, balances, now):
        b = dict(DEFAULT_BALANCES)
        b.update(balances or {})
        out[54] = "00" + "%09d" % int(b["drug"]) + "%09d" % int(b["nodrug"])
        out[61] = "00" + "%014d" % int(b["credit"])
        cats = b["categories"]
        out[46] = json.dumps([{"SortCode": c, "SortAmt": cats[c]} for c in sorted(cats)], separators=(",", ":"))
        accounts = b.get("accounts") or [
            {"AccountType": "drug", "Balance": "%.2f" % (int(b["drug"]) / 100)},
            {"AccountType": "nodrug", "Balance": "%.2f" % (int(b["nodrug"]) / 100)},
            {"AccountType": "credit", "Balance": "%.2f" % (int(b["credit"]) / 100)}]
        out[47] = json.dumps(accounts, separators=(",", ":"), ensure_ascii=False)
        out[62] = now.strftime("%Y%m%d%H%M%S").encode("ascii")

    def _build_reply(self, req, action, notes):
        mti = action.get("mti") or reply_mti(req.get("mti"))
        if mti is None:
            return None
        fields = self._reply_fields(req, action, notes)
        tpdu = bytes.fromhex(req["tpdu"]) if req.get("tpdu") else bytes.fromhex("6000000000")
        tpdu = tpdu[0:1] + tpdu[3:5] + tpdu[1:3]     # a reply goes back with source and destination swapped
        header = bytes.fromhex(req["header"]) if req.get("header") else HEADER
        _, _, mac_key, _ = self._keys_now()
        if mac_key is None:
            fields.pop(64, None)
        data = build_message(mti, fields, tpdu, header, mac_key)
        if action["action"] == "bad_mac" and 64 not in fields:
            notes.append("no field 64 to spoil: reply sent without it")
        if action["action"] == "bad_mac" and 64 in fields:
            good = data[-8:].decode("ascii")
            flip = lambda s: "".join("1" if c == "0" else "0" for c in s)   # noqa: E731
            bad = good[:4] + flip(good[4:]) if action.get("which") == "tail" else flip(good[:4]) + good[4:]
            data = data[:-8] + bad.encode("ascii")
        return data

    def _answer(self, conn, number, req):
        """Carry out the action for req; False when the connection is to be closed."""
        action = self._take_action(req)
        kind = action["action"]
        rep = {"seq": req["seq"], "dir": "reply", "time": None, "conn": number, "action": kind, "sent": False,
               "raw": None, "problems": []}
        keep = True
        try:
            if action.get("delay"):
                rep["delay"] = float(action["delay"])
                self._wait(float(action["delay"]))
            if not req.get("complete"):
                rep["problems"].append("request incomplete: nothing sent")
                keep = False
            elif kind == "close":
                keep = False
            elif kind == "no_answer":
                rep["client_closed"] = self._hold(conn)
                keep = False
            else:
                data = self._reply_bytes(req, action, rep)
                if data is not None:
                    self._send(conn, data, action, rep)
                    if kind == "cut":
                        if action.get("hold"):
                            self._stopping.wait(float(action["hold"]))
                        keep = False
                else:
                    keep = False
        except (_Stopped, OSError) as e:
            rep["problems"].append("not finished: %s" % (type(e).__name__,))
            keep = False
        finally:
            rep["time"] = datetime.datetime.now().isoformat(timespec="milliseconds")
            self._record(rep)
            with self._lock:
                self._exchanges.append({"request": req, "reply": rep})
                self._lock.notify_all()
        return keep

    def _reply_bytes(self, req, action, rep):
        kind = action["action"]
        if kind == "garbage":
            if action.get("bytes") is not None:
                return bytes.fromhex(action["bytes"])
            if action.get("length") is not None:
                n = int(action["length"])
                return n.to_bytes(2, "big") + b"\xEE" * n
            return b"\x00\x30" + b"\xEE" * 48
        try:
            data = self._build_reply(req, action, rep["problems"])
        except (ValueError, KeyError) as e:
            rep["problems"].append("reply not built: %s" % e)
            return None
        if data is None:
            rep["problems"].append("no message type to answer")
            return None
        dec = decode_message(data[2:])
        rep.update({"mti": dec["mti"], "bitmap": dec["bitmap"], "fields": dec["fields"], "tpdu": dec["tpdu"]})
        if len(data) > MAX_REPLY_TOTAL:
            rep["problems"].append("reply of %d bytes is longer than the terminal reads (%d)"
                                   % (len(data), MAX_REPLY_TOTAL))
        if kind == "cut":
            cut_at = int(action.get("cut_at", max(2, len(data) // 2)))
            rep["full_length"] = len(data)
            data = data[:cut_at]
        return data

    def _send(self, conn, data, action, rep):
        sizes = list(action.get("chunks") or [])
        pieces = int(action.get("pieces", 1))
        if not sizes and pieces > 1:
            step = -(-len(data) // pieces)
            sizes = [step] * (pieces - 1)
        parts, pos = [], 0
        for s in sizes:
            if pos >= len(data):
                break
            parts.append(data[pos:pos + int(s)])
            pos += int(s)
        if pos < len(data):
            parts.append(data[pos:])
        conn.settimeout(self._read_timeout)
        for i, part in enumerate(parts):
            if i:
                self._wait(float(action.get("gap", 0.2)))
            conn.sendall(part)
        rep["sent"] = True
        rep["raw"] = data.hex().upper()
        if len(parts) > 1:
            rep["chunks"] = [len(p) for p in parts]

    def _hold(self, conn):
        """Keep a connection open without answering; True when the client closed it."""
        deadline = time.monotonic() + self._hold_limit
        while time.monotonic() < deadline:
            if self._stopping.is_set():
                raise _Stopped()
            conn.settimeout(0.25)
            try:
                if not conn.recv(4096):
                    return True
            except socket.timeout:
                continue
        return False


# ---------------------------------------------------------------------------------------------------------------
# Program form
# ---------------------------------------------------------------------------------------------------------------

def _control_loop(host, listener, done):
    """One JSON command per line on the control port, one JSON answer per line."""
    listener.settimeout(0.2)
    while not done.is_set():
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        except OSError:
            break
        with conn:
            conn.settimeout(30.0)
            f = conn.makefile("rwb")
            try:
                for line in f:
                    try:
                        cmd = json.loads(line)
                        answer = _control(host, cmd, done)
                    except (ValueError, KeyError, TypeError) as e:
                        answer = {"ok": False, "error": str(e)}
                    f.write((json.dumps(answer, ensure_ascii=False) + "\n").encode("utf-8"))
                    f.flush()
                    if done.is_set():
                        break
            except (OSError, socket.timeout):
                pass


def _control(host, cmd, done):
    name = cmd.get("cmd")
    if name == "script":
        host.script(cmd.get("actions", []))
        return {"ok": True, "pending": len(host.pending_actions())}
    if name == "default":
        host.set_default(cmd["action"])
        return {"ok": True}
    if name == "clear":
        host.clear_script()
        return {"ok": True}
    if name == "requests":
        return {"ok": True, "requests": [r for r in host.records_for_file() if r["dir"] == "request"]}
    if name == "stop":
        done.set()
        return {"ok": True}
    raise ValueError("unknown command %r" % (name,))


def main(argv=None):
    p = argparse.ArgumentParser(description="Test acquirer host on 127.0.0.1; prints its port on the first line.")
    p.add_argument("--port", type=int, default=0, help="port to listen on (0: a free one)")
    p.add_argument("--keys", help="JSON file: master_key, pin_key, mac_key, track_key (hex, clear)")
    p.add_argument("--log", help="JSON-lines file of every request and reply (appended)")
    p.add_argument("--script", help="JSON file: a list of actions, or {\"default\": ..., \"actions\": [...]}")
    p.add_argument("--head", choices=("auto", "yes", "no"), default="auto", help="the 30-byte head before a request")
    p.add_argument("--tpdu", help="TPDU the requests must carry (10 hex digits); checked and logged")
    p.add_argument("--encrypt-method", type=int, choices=(0, 6), default=6,
                   help="key length in use before the first sign-in (0 single, 6 double)")
    p.add_argument("--read-timeout", type=float, default=10.0)
    p.add_argument("--hold-limit", type=float, default=300.0, help="longest a no_answer holds a connection")
    p.add_argument("--record-pins", action="store_true", help="write decoded PINs into the log in clear")
    p.add_argument("--port-file", help="also write the port into this file")
    p.add_argument("--control-port-file", help="also write the control port into this file (with --control-port)")
    p.add_argument("--control-port", type=int, help="JSON command port (0: a free one), printed on line 2")
    p.add_argument("--lifetime", type=float, default=0.0, help="end after this many seconds (0: run until told)")
    args = p.parse_args(argv)

    head = {"auto": "auto", "yes": True, "no": False}[args.head]
    try:
        keys = Keys.load(args.keys) if args.keys else Keys()
        default, actions = load_script(args.script) if args.script else (None, [])
    except (OSError, ValueError) as e:
        print("acquirer_host: %s" % e, file=sys.stderr)
        return 2
    host = AcquirerHost(keys=keys, port=args.port, log_path=args.log, head=head, expect_tpdu=args.tpdu,
                        read_timeout=args.read_timeout, hold_limit=args.hold_limit, record_pins=args.record_pins,
                        encrypt_method=args.encrypt_method)
    if default is not None:
        host.set_default(default)
    host.script(actions)
    port = host.start()
    done = threading.Event()
    control = None
    if args.control_port is not None:
        control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        control.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        control.bind(("127.0.0.1", args.control_port))
        control.listen(4)
        threading.Thread(target=_control_loop, args=(host, control, done), daemon=True).start()
    # The port files first: whoever read the printed ports may look for them at once.
    for path, value in ((args.port_file, port),
                        (args.control_port_file, control.getsockname()[1] if control is not None else None)):
        if path and value is not None:
            peerkit.write_port_file(path, value)
    print(port, flush=True)
    if control is not None:
        print("control %d" % control.getsockname()[1], flush=True)
    peerkit.run_until_told(done, args.lifetime)
    host.stop()
    if control is not None:
        control.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
