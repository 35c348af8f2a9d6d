"""The secrets scan over what terminals left to be read: the logs and dumps below log\\, every .debug.hex,
the drivers' captured output and the texts of the boxes answered. Stored files (tmplog, tradelog, the ini
files, record\\, tradelist.dat) hold card data by design and are left out. A hit names the file, the offset
and what kind of secret sits there, never the value."""

import os
import re

import engine_fixture as ef
import terminal as tm

STORED = ("tmplog", "tradelog", "tradelist.dat", "testtmp.dat", "checkdata.prt", "receipt.txt")


def needles(left):
    """(what, bytes) of every secret the terminals were given or made."""
    out = []
    keys = {"master key": ef.MASTER, "PIN key": ef.PIN_KEY, "MAC key": ef.MAC_KEY, "track key": ef.TRACK_KEY}
    keys.update({"installation secret %s" % k: v for k, v in tm.SECRETS.items() if k != "InitialOperPassword"})
    for what, hexkey in keys.items():
        out += [(what, hexkey.upper().encode()), (what, hexkey.lower().encode()), (what, bytes.fromhex(hexkey))]
        for half in (hexkey[:16], hexkey[16:]):
            if len(half) == 16:
                out += [(what, half.upper().encode()), (what, half.lower().encode())]
    out.append(("installation secret InitialOperPassword", tm.SECRETS["InitialOperPassword"].encode()))
    out.append(("PIN", tm.PIN.encode()))
    for number, password in ((tm.OPERATOR, tm.OPERATOR_PASSWORD), (tm.SUPERVISOR, tm.SUPERVISOR_PASSWORD)):
        out.append(("operator password", password.encode()))
        out.append(("operator password block", tm.password_block(number, password).encode()))
    for card in tm.CARDS:
        out.append(("track 2", (card + "=").encode()))
    for term in left:
        for r in term.requests():
            block = r.get("fields", {}).get("52")
            if block:
                out += [("PIN block", block.upper().encode()), ("PIN block", block.lower().encode()),
                        ("PIN block", bytes.fromhex(block))]
    return sorted(set(out))


def scanned_files(term):
    """(relative path, bytes) of the files the scan reads in one terminal's folder."""
    out = []
    for rel, data in term.files():
        name = os.path.basename(rel)
        top = rel.split(os.sep)[0]
        if top == "log" or name.endswith(".debug.hex") or (top == "calls" and name.endswith(".res")):
            out.append((rel, data))
        elif top in ("record",) or name in STORED or name.endswith(".ini"):
            continue
        elif name.endswith((".txt", ".log", ".hex", ".dmp")) and top != "settle":
            out.append((rel, data))
    return out


def find(data, needle):
    """The first offset of needle in data; a run of digits counts only whole."""
    if needle.isdigit():
        m = re.search(rb"(?<![0-9])%s(?![0-9])" % needle, data)
        return m.start() if m else -1
    return data.find(needle)


def scan(left):
    """Hits as (terminal, file, offset, what) in the tm.Leftover folders left."""
    hits = []
    wanted = needles(left)
    prefixes = sorted({c[:6] for c in tm.CARDS})
    run = re.compile(rb"(?<![0-9])(%s)[0-9]{7,13}(?![0-9])" % b"|".join(p.encode() for p in prefixes))
    places = [(term.name, rel, data) for term in left for rel, data in scanned_files(term)]
    places += [(term.name, "box texts", term.boxes()) for term in left]
    for owner, rel, data in places:
        first = {}  # one hit per kind of secret and file: its first offset
        for what, needle in wanted:
            at = find(data, needle)
            if at >= 0:
                first[what] = min(at, first.get(what, at))
        m = run.search(data)
        if m:
            first["card number beyond its first 6 and last 4"] = m.start()
        hits.extend((owner, rel, at, what) for what, at in sorted(first.items(), key=lambda kv: kv[1]))
    return hits
