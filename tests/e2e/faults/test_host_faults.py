"""Trades started in cashdesk.exe as a cashier starts them, on terminals side by side against hosts that
spoil a fifth of their messages, then the host's ledger reconciled with what each terminal kept (the
secrets scan reads what they leave afterwards). KIVO_FAULT_TRADES trades in all, spread over
KIVO_FAULT_TERMINALS terminals, from KIVO_FAULT_SEED (printed, so a run can be repeated); scripts/soak.sh
runs the long form. The mix: 70% consume, 10% void, 10% balance, 5% refund, 5% sign-in or settlement; a
cashier signed out by a settlement signs in again before the next trade. After the trades the hosts stop
faulting and one balance inquiry per terminal sends whatever reversal is left."""

import os
import random
import sys
import threading
import time
import unittest

import ledger
import terminal as tm
from engine_fixture import text

TERMINALS = int(os.environ.get("KIVO_FAULT_TERMINALS", "8"))
TRADES = int(os.environ.get("KIVO_FAULT_TRADES", "64"))
SEED = int(os.environ.get("KIVO_FAULT_SEED", str(int(time.time()) % 100000)))
DISPLAYS = os.environ.get("KIVO_E2E_DISPLAYS", "").split()


def say(line):
    print(line, file=sys.stderr, flush=True)


def pick(rng):
    r = rng.random()
    if r < 0.70:
        return tm.CONSUME
    if r < 0.80:
        return tm.VOID
    if r < 0.90:
        return tm.BALANCE
    if r < 0.95:
        return tm.REFUND
    return tm.SIGN_IN if rng.random() < 0.5 else tm.SETTLE


def run_terminal(term, seed, count, settled, errors):
    """count trades of the seeded mix; settled collects {batch: journal} of every batch a settlement closed."""
    try:
        rng = random.Random(seed)
        for _ in range(count):
            code = pick(rng)
            card = rng.choice(tm.CARDS)
            amount = rng.randint(1, 99999)
            voucher = None
            if code == tm.VOID:
                open_sales = [r for r in term.journal() if text(r["resF000"]) == "28" and r["void_flag"] == 0]
                if not open_sales:
                    code = tm.CONSUME
                else:
                    voucher = text(rng.choice(open_sales)["resF011"])
            if not term.signed_in():
                term.sign_in()
            before = term.journal()
            batch = term.settings()["TERMINF"].get("BATCH_NO")
            t = term.trade(code, card=card, amount=amount, voucher=voucher)
            if code == tm.SETTLE and term.settings()["TERMINF"].get("BATCH_NO") != batch:
                settled[batch] = before
            say("%s: %r" % (term.name, t))
        term.host.faulting = False
        if not term.signed_in():
            term.sign_in()
        term.trade(tm.BALANCE, card=tm.CARDS[0])
    except Exception as e:  # reported by the test, with the terminal's name
        errors.append("%s: %s: %s" % (term.name, type(e).__name__, e))


class HostFaults(unittest.TestCase):
    def test_trades_under_host_faults_reconcile_with_the_host(self):
        counts = [TRADES // TERMINALS + (1 if i < TRADES % TERMINALS else 0) for i in range(TERMINALS)]
        say("host faults: %d trades on %d terminals (%s), seed %d" % (TRADES, TERMINALS, counts, SEED))
        terms = []
        for i in range(TERMINALS):
            host = tm.FaultHost(SEED * 100 + i, keys=tm.Terminal.keys())
            display = DISPLAYS[i] if i < len(DISPLAYS) else None
            terms.append(tm.Terminal("fault%d" % i, display=display, host=host))
            self.addCleanup(terms[-1].remove_prefix)
            self.addCleanup(terms[-1].close)
        errors = tm.start_all(terms)
        self.assertEqual(errors, [])
        started = time.monotonic()
        settled = [dict() for _ in terms]
        runs = [threading.Thread(target=run_terminal, args=(t, SEED * 100 + i, counts[i], settled[i], errors))
                for i, t in enumerate(terms)]
        for th in runs:
            th.start()
        for th in runs:
            th.join()
        self.assertEqual(errors, [])
        took = time.monotonic() - started

        kinds, codes, faults = {}, {}, {k: 0 for k in tm.FaultHost.KINDS}
        mismatches = {}
        for term, batches in zip(terms, settled):
            for t in term.trades[:-1]:
                kinds[t.code] = kinds.get(t.code, 0) + 1
                codes[t.response.get("ResponseCode")] = codes.get(t.response.get("ResponseCode"), 0) + 1
            for k, n in term.host.faults.items():
                faults[k] += n
            for name, keys in ledger.reconcile(term, batches).items():
                mismatches.setdefault(name, []).extend((term.name, k) for k in keys)
        say("trades by code: %s in %.0f s; sign-ins after a settlement or a spoiled one: %d" % (
            dict(sorted(kinds.items())), took, sum(len(t.sign_ins) - 1 for t in terms)))
        say("results by response code: %s" % dict(sorted((str(k), v) for k, v in codes.items())))
        say("faults by kind: %s" % faults)
        for name, found in mismatches.items():
            say("%s: %d" % (name, len(found)))
        self.assertEqual(sum(kinds.values()), TRADES)
        if sum(faults.values()) >= len(faults):
            self.assertEqual([k for k, n in faults.items() if n == 0], [], "every kind of fault was dealt")
        self.assertEqual({k: v for k, v in mismatches.items() if v}, {})


if __name__ == "__main__":
    unittest.main()
