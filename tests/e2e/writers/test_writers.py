"""The writers of the settings files at once: trades as fast as the dispatcher takes them, through its driver
(the dispatcher's KIVO_ISOPEN, the engine's STANS and CUR_RVS), the agent in Hostkeep polling back to back
(FREQUENCY, KIVO_ISOPEN) and parameter-update queues (tunewise.ini lines applied before every trade), for
KIVO_WRITERS_SECONDS. A reader watches both files all the while: every key stays present, and each watched key
holds a value that one of the writers wrote."""

import json
import os
import re
import sys
import threading
import time
import unittest

import terminal as tm

SECONDS = float(os.environ.get("KIVO_WRITERS_SECONDS", "30"))
FREQUENCIES = ("0", "00", "000")  # all "no wait"; each change is written to welocfg.ini


def say(line):
    print(line, file=sys.stderr, flush=True)


class Writers(unittest.TestCase):
    def test_every_key_stays_readable_with_a_value_one_of_the_writers_wrote(self):
        term = tm.Terminal("writers", settings={"KIVO_MODEL": "1", "WRITER_MARK": "0"}, frequency="0", desk=False)
        self.addCleanup(term.remove_prefix)
        self.addCleanup(term.close)
        term.start()
        with open(os.path.join(term.root, "peer.json"), "w", encoding="utf-8") as f:
            json.dump({"replies": [{"json": {"frequency": FREQUENCIES[i % 3], "isCheck": False, "isUpgrade": False,
                                             "url": "", "versionInfo": ""}} for i in range(100000)]}, f)
        keys = {name: {rel: set(v) for rel, v in term.settings(name).items()}
                for name in ("setbench.ini", "welocfg.ini")}
        marks = {"0"}
        allowed = {
            ("setbench.ini", "TERMINF", "WRITER_MARK"): marks,
            ("setbench.ini", "TERMINF", "KIVO_ISOPEN"): {"", "1"},
            ("welocfg.ini", "TERMINF", "FREQUENCY"): set(FREQUENCIES) | {"1"},
        }
        patterns = {("setbench.ini", "TERMINF", "STANS"): r"\d{6}", ("setbench.ini", "TERMINF", "CUR_RVS"): r"\d+"}
        stop = threading.Event()
        problems, counts = [], {"reads": 0, "trades": 0, "queues": 0}

        def read():
            while not stop.is_set():
                for name, sections in keys.items():
                    raw = term.read(name) or b""
                    now = tm.read_ini(raw)
                    for section, names in sections.items():
                        lost = sorted(names - set(now.get(section, {})))
                        if lost:
                            problems.append("%s [%s] lost %s (a read of %d bytes)" % (name, section, lost, len(raw)))
                    for (n, s, k), values in allowed.items():
                        v = now.get(s, {}).get(k)
                        if n == name and v is not None and v not in values:
                            problems.append("%s %s=%r was written by nobody" % (n, k, v))
                    for (n, s, k), pattern in patterns.items():
                        v = now.get(s, {}).get(k)
                        if n == name and v is not None and not re.fullmatch(pattern, v):
                            problems.append("%s %s=%r is torn" % (n, k, v))
                counts["reads"] += 1
                time.sleep(0.02)

        def queue():
            n = 0
            while not stop.is_set():
                if not term.exists("tunewise.ini"):
                    n += 1
                    marks.add(str(n))
                    tmp = term.path("tunewise.ini.part")
                    with open(tmp, "wb") as f:
                        f.write(("setbench.ini,TERMINF,WRITER_MARK,%d\r\n" % n).encode("gbk"))
                    os.replace(tmp, term.path("tunewise.ini"))
                    counts["queues"] += 1
                time.sleep(0.05)

        threads = [threading.Thread(target=read), threading.Thread(target=queue)]
        for th in threads:
            th.start()
        end = time.monotonic() + SECONDS
        try:
            i = 0
            while time.monotonic() < end:
                i += 1
                term.dispatch(tm.CONSUME if i % 2 else tm.BALANCE, amount=100 + i)
                counts["trades"] += 1
        finally:
            stop.set()
            for th in threads:
                th.join()
        polls = sum(1 for line in open(term.peer_log, encoding="utf-8") if line.strip())
        say("writers for %.0f s: %d trades, %d queues, %d agent polls, %d reads of both files; %d problems" % (
            SECONDS, counts["trades"], counts["queues"], polls, counts["reads"], len(problems)))
        self.assertEqual(sorted(set(problems)), [])
        self.assertGreater(counts["trades"], 0)
        self.assertGreater(polls, 1, "the agent polled")
        self.assertGreater(len(marks), 2, "the queues were applied")


if __name__ == "__main__":
    unittest.main()
