"""The acquirer host's ledger beside what the terminal kept: the journals of the settled batches that the
engine keeps in settle\\ (checked against the journal the test took just before each settlement), the
current tradelog, the settlement receipts in settle\\ and tmplog. Every complete financial request the
host received is booked; a reversal that reached it takes the charge back."""

import terminal as tm
from engine_fixture import text

FINANCIAL = ("sale", "void_sale", "refund")
DEBIT_TYPES, CREDIT_TYPES = ("28", "22"), ("10", "32", "24")


def request_key(req):
    f = req.get("fields", {})
    return (f.get("60", "")[2:8], f.get("11", ""), f.get("4", ""))


def record_key(rec):
    return (text(rec["resF060"])[2:8], text(rec["resF011"]), text(rec["resF004"]))


def host_holds(requests):
    """{key: kind} of the charges the host holds."""
    charges, reversed_ = {}, set()
    for r in requests:
        if not r.get("complete") or r.get("dir") != "request":
            continue
        if r["kind"] in FINANCIAL:
            charges[request_key(r)] = r["kind"]
        elif r["kind"] == "reversal":
            reversed_.add(request_key(r))
    return {k: v for k, v in charges.items() if k not in reversed_}


def totals_of(records):
    """The settlement totals the journal owes: debit amount and count, credit amount and count."""
    d = [int(text(r["resF004"]) or 0) for r in records if text(r["resF000"]) in DEBIT_TYPES]
    c = [int(text(r["resF004"]) or 0) for r in records if text(r["resF000"]) in CREDIT_TYPES]
    return ("%012d" % sum(d), "%03d" % len(d), "%012d" % sum(c), "%03d" % len(c))


def archived(term):
    """The records of the journals kept in settle\\, each once (a settlement ended half-way and run again
    appends its batch a second time)."""
    out = {}
    for rel, data in term.files("settle"):
        if rel.endswith("_tradelog"):
            for rec in term.journal(data):
                out.setdefault(record_key(rec), rec)
    return list(out.values())


def reconcile(term, settled, totals=True):
    """Lists of each mismatch between the host and the terminal, for a terminal whose settlements closed the
    batches {batch: journal records just before the settlement}. totals: also compare each settled batch's
    last settlement request with its journal (not after a settlement ended half-way)."""
    requests = term.host.requests()
    held = host_holds(requests)
    kept = archived(term)
    journaled = {}
    for rec in kept + term.journal():
        journaled[record_key(rec)] = text(rec["resF000"])
    pending = term.pending()
    out = {
        "approvals missing from the journal": [],
        "charges without a journal record or pending reversal": [],
        "reversals still pending": [] if pending is None else [text(pending["res_trace"])],
        "journaled charges the host does not hold": [],
        "voids sent as debits": [],
        "settled records missing from settle\\": [],
        "settlements whose totals differ from their journal": [],
        "settlement receipts missing from settle\\": [],
    }
    for t in term.trades:
        if t.approved and t.code in (tm.CONSUME, tm.VOID, tm.REFUND):
            key = (t.response.get("BathNo", ""), t.response.get("CardTraceNo", ""), t.response.get("TransAmount", ""))
            if key not in journaled:
                out["approvals missing from the journal"].append(key)
        if t.code == tm.VOID:
            sent = [r["kind"] for r in t.requests if r.get("dir") == "request"]
            if "sale" in sent or ("void_sale" not in sent and t.approved):
                out["voids sent as debits"].append((t.response.get("CardTraceNo"), sent))
    for key in held:
        if key not in journaled:
            out["charges without a journal record or pending reversal"].append(key)
    for key in journaled:
        if key not in held:
            out["journaled charges the host does not hold"].append(key)
    kept_keys = {record_key(r) for r in kept}
    settles = {}
    for r in requests:
        if r.get("kind") == "settlement" and r.get("settle_totals"):
            settles[r["fields"].get("60", "")[2:8]] = r["settle_totals"]
    receipts = b"".join(data for rel, data in term.files("settle") if rel.endswith("_settle.txt"))
    for batch, records in settled.items():
        out["settled records missing from settle\\"].extend(
            (batch,) + record_key(r)[1:] for r in records if record_key(r) not in kept_keys)
        got, want = settles.get(batch), totals_of(records)
        if totals and (got is None or (got["debit_amount"], got["debit_count"], got["credit_amount"],
                                       got["credit_count"]) != want):
            out["settlements whose totals differ from their journal"].append((batch, want, got))
        # A batch without a journal settles with no receipt: its sums cannot be made.
        if records and ("批次号:%s" % batch).encode("gbk") not in receipts:
            out["settlement receipts missing from settle\\"].append(batch)
    return out
