"""Trades started in cashdesk.exe as a cashier starts them, and cashdesk.exe ended at once in each (the Unix
process of the Wine process killed, as TerminateProcess ends it: no library is told) at a seeded point:
while the host holds its reply; 0 to 300 ms after the reply went (MAC check, receipt, journal append, tmplog
removal, void mark, print); inside a settlement; the moment setbench.ini is rewritten. After each kill the
files must be whole: tmplog absent or 6,756 bytes that load, every key of setbench.ini readable, the daily
flags absent or 8 bytes; then cashdesk.exe is started again and the operator signs in. After the last one an
inquiry runs, tradelog must be whole 9,092-byte records that parse, and the host's ledger must agree with the
terminal's. KIVO_KILL_TERMINALS terminals of KIVO_KILL_TRADES kills, from KIVO_KILL_SEED."""

import os
import random
import re
import sys
import threading
import time
import unittest

import engine_fixture as ef
import ledger
import terminal as tm
from engine_fixture import text

TERMINALS = int(os.environ.get("KIVO_KILL_TERMINALS", "4"))
TRADES = int(os.environ.get("KIVO_KILL_TRADES", "5"))
SEED = int(os.environ.get("KIVO_KILL_SEED", str(int(time.time()) % 100000)))
POINTS = ("holding", "after_reply", "settlement", "cfg_rewrite")
FLAGS = ("loginflg.dat", "settleflg.dat")


def say(line):
    print(line, file=sys.stderr, flush=True)


class KillHost(tm.FaultHost):
    """A host that ends cashdesk.exe at the armed point; otherwise it answers every message."""

    def __init__(self, seed, **kw):
        super().__init__(seed, share=0.0, **kw)
        self.point, self.kinds, self.victim, self.killed = None, (), None, None
        self.kill_rng = random.Random(seed)

    def arm(self, point, kinds, victim):
        with self._lock:
            self.point, self.kinds, self.victim, self.killed = point, kinds, victim, None

    def disarm(self):
        with self._lock:
            self.point = self.victim = None

    def kill(self, where):
        # Under the lock: disarm() returns only once a kill under way has ended the process.
        with self._lock:
            victim, self.victim = self.victim, None
            if victim is not None and victim.poll() is None:
                victim.kill()
                victim.wait()
                self.killed = where

    def _answer(self, conn, number, req):
        point = self.point
        if point is None or req.get("kind") not in self.kinds or point == "cfg_rewrite":
            return super()._answer(conn, number, req)
        if point == "holding":
            self.kill("holding %s" % req["kind"])
            return False
        keep = super()._answer(conn, number, req)
        time.sleep(self.kill_rng.uniform(0.0, 0.3))
        self.kill("after the %s reply" % req["kind"])
        return keep


def watch_rewrite(term, host, done, nth):
    """Ends cashdesk.exe the moment setbench.ini or its temporary copy changes for the nth time in the trade
    (the dispatcher's KIVO_ISOPEN, CUR_RVS before the request, STANS after the exchange, ...)."""
    path = term.path("setbench.ini")
    last, seen = os.stat(path).st_mtime_ns, 0
    while not done.is_set():
        try:
            now = os.stat(path).st_mtime_ns
            if os.path.exists(path + ".kvtmp") or now != last:
                last, seen = now, seen + 1
                if seen >= nth:
                    host.kill("setbench.ini rewrite %d" % nth)
                    return
        except FileNotFoundError:
            host.kill("setbench.ini replaced")
            return
        time.sleep(0.0005)


def file_problems(term, keys):
    """What a kill may not leave: a torn tmplog, an unreadable setting, a torn daily flag."""
    out = []
    raw = term.read("tmplog")
    if raw is not None:
        if len(raw) != ef.PENDING_SIZE:
            out.append("tmplog of %d bytes" % len(raw))
        elif ef.record_fields(raw[ef.TERMP_SIZE:], ef.IN)["tratype"] not in (1, 2, 10, 26, 28, 30, 32):
            out.append("tmplog holds no financial trade")
    cfg = term.settings()
    for section, names in keys.items():
        missing = [k for k in names if k not in cfg.get(section, {})]
        if missing:
            out.append("setbench.ini [%s] lost %s" % (section, missing))
    for flag in FLAGS:
        data = term.read(flag)
        if data is not None and len(data) != 8:
            out.append("%s of %d bytes" % (flag, len(data)))
    return out


def journal_problems(term):
    raw = term.read("tradelog") or b""
    out = []
    if len(raw) % ef.DYN_SIZE:
        out.append("tradelog of %d bytes" % len(raw))
    for i, rec in enumerate(term.journal(raw)):
        fields = (text(rec["resF000"]), text(rec["resF011"]), text(rec["resF004"]))
        if not (re.fullmatch(r"\d\d", fields[0]) and re.fullmatch(r"\d{6}", fields[1])
                and re.fullmatch(r"\d{12}", fields[2]) and rec["void_flag"] in (0, 1)):
            out.append("tradelog record %d does not parse" % (i + 1))
    return out


def run_terminal(term, seed, count, report, errors):
    try:
        rng = random.Random(seed)
        keys = {s: list(v) for s, v in term.settings().items()}
        for _ in range(count):
            if not term.signed_in():
                term.sign_in()  # after a settlement
            point = rng.choice(POINTS)
            code, kinds, voucher = tm.CONSUME, ("sale",), None
            if point == "settlement":
                code, kinds = tm.SETTLE, ("settlement", "batch_upload", "batch_end")
            elif point != "cfg_rewrite":
                open_sales = [r for r in term.journal() if text(r["resF000"]) == "28" and r["void_flag"] == 0]
                pick = rng.random()
                if pick < 0.2 and open_sales:
                    code, kinds, voucher = tm.VOID, ("void_sale",), text(rng.choice(open_sales)["resF011"])
                elif pick < 0.3:
                    code, kinds = tm.REFUND, ("refund",)
            call = term.begin(code, card=rng.choice(tm.CARDS), amount=rng.randint(1, 99999), voucher=voucher)
            term.host.arm(point, kinds, term.desk)
            done = threading.Event()
            watcher = None
            if point == "cfg_rewrite":
                watcher = threading.Thread(target=watch_rewrite, args=(term, term.host, done, rng.randint(1, 3)))
                watcher.start()
            t = term.finish(call)
            done.set()
            if watcher:
                watcher.join()
            term.host.disarm()
            if not t.killed and not term.desk_running():
                t.killed = True  # ended the moment after it showed its result
            report["kills"].append(term.host.killed)
            problems = file_problems(term, keys)
            report["problems"].extend("%s after a kill %s: %s" % (term.name, term.host.killed, p) for p in problems)
            say("%s: %s -> %r killed %s" % (term.name, point, t, term.host.killed))
            if t.killed:
                term.start_desk()
        if not term.signed_in():
            term.sign_in()
        t = term.trade(tm.BALANCE, card=tm.CARDS[0])
        report["inquiry"] = t
        report["problems"].extend("%s: %s" % (term.name, p) for p in journal_problems(term))
    except Exception as e:  # reported by the test, with the terminal's name
        errors.append("%s: %s: %s" % (term.name, type(e).__name__, e))


class KillPoints(unittest.TestCase):
    def test_a_caller_ended_at_any_point_leaves_whole_files_and_a_ledger_that_agrees(self):
        say("kill points: %d terminals of %d kills, seed %d" % (TERMINALS, TRADES, SEED))
        terms = []
        for i in range(TERMINALS):
            terms.append(tm.Terminal("kill%d" % i, host=KillHost(SEED * 100 + i, keys=tm.Terminal.keys()),
                                     settings={"KIVO_MODEL": "1"}))
            self.addCleanup(terms[-1].remove_prefix)
            self.addCleanup(terms[-1].close)
        errors = tm.start_all(terms)
        self.assertEqual(errors, [])
        reports = [{"kills": [], "problems": []} for _ in terms]
        threads = [threading.Thread(target=run_terminal, args=(t, SEED * 100 + i, TRADES, reports[i], errors))
                   for i, t in enumerate(terms)]
        for th in threads:
            th.start()
        for th in threads:
            th.join()
        self.assertEqual(errors, [])

        kills = {}
        for r in reports:
            for k in r["kills"]:
                kills[k or "not killed (ended first)"] = kills.get(k or "not killed (ended first)", 0) + 1
        problems = [p for r in reports for p in r["problems"]]
        unreconciled = {}
        for term in terms:
            for name, keys in ledger.reconcile(term, {}, totals=False).items():
                unreconciled.setdefault(name, []).extend((term.name, k) for k in keys)
        say("kills: %s" % dict(sorted(kills.items())))
        say("unparsable or torn files: %d" % len(problems))
        for name, found in unreconciled.items():
            say("%s: %d" % (name, len(found)))
        self.assertEqual(problems, [])
        self.assertEqual([r["inquiry"].response.get("ResponseCode") for r in reports], ["00"] * len(terms))
        self.assertEqual({k: v for k, v in unreconciled.items() if v}, {})
        self.assertGreater(sum(n for k, n in kills.items() if not k.startswith("not")), len(terms) * TRADES // 3,
                           "most trades were ended at their point")


if __name__ == "__main__":
    unittest.main()
