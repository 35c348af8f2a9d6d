"""The agent idle between its polls, run by its harness against the test management server (replies with
frequency "0", so it polls back to back), measured from the Unix side, because under Wine another process's
CPU time, private bytes and handle count all read 0:
  cpu   utime+stime of the harness's Unix process (/proc/<pid>/stat) over --cpu-seconds from poll 1,
        in percent of one core; goal under 1%
  rss, data, fds   VmRSS and VmData (/proc/<pid>/status) and the open descriptors (/proc/<pid>/fd) at
        poll 1, the middle poll and poll --polls; goal flat (the last against poll 1, 1.00x)
The floor is idle_floor.exe, a Wine program that only sleeps, measured the same way at the same moments.
Windows handles live in wineserver and cannot be had per process; the descriptors stand in for them. CPU the
agent costs wineserver is not counted."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "unit", "syncwell"))
import agentkit  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
WAIT = 60.0


def unix_pid(exe_name, fallback):
    """The Unix process running exe_name in this Wine prefix (the wine loader may hand over to another)."""
    prefix = os.environ.get("WINEPREFIX", "")
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                cmd = open("/proc/%s/cmdline" % pid, "rb").read().decode("latin-1")
                env = open("/proc/%s/environ" % pid, "rb").read().decode("latin-1").split("\0")
            except OSError:
                continue
            if exe_name.lower() in cmd.lower() and "WINEPREFIX=" + prefix in env:
                return int(pid)
        time.sleep(0.2)
    return fallback


def cpu_ticks(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def memory(pid):
    """VmRSS and VmData in KB and the number of open descriptors."""
    out = {}
    for line in open("/proc/%d/status" % pid):
        key, _, value = line.partition(":")
        if key in ("VmRSS", "VmData"):
            out[key] = int(value.split()[0])
    return out["VmRSS"], out["VmData"], len(os.listdir("/proc/%d/fd" % pid))


class PollCount:
    """The agent's polls so far: POST lines of the peer's request log, read as it grows."""

    def __init__(self, path):
        self.path, self.offset, self.count = path, 0, 0

    def __call__(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return 0
        end = data.rfind(b"\n") + 1
        self.count += sum(1 for line in data[:end].split(b"\n") if b'"POST"' in line)
        self.offset += end
        return self.count


def ratio(value, floor):
    return "%.2f" % (value / floor) if floor else "-"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--polls", type=int, default=1000, help="the last poll measured (default 1000)")
    p.add_argument("--cpu-seconds", type=float, default=180.0, help="the CPU window from poll 1 (default 180)")
    p.add_argument("--floor", required=True, help="idle_floor.exe")
    args = p.parse_args()
    if args.polls < 2 or args.cpu_seconds <= 0:
        p.error("--polls must be 2 or more and --cpu-seconds above 0")
    marks = sorted({1, (args.polls + 1) // 2, args.polls})

    agent = agentkit.Agent("agentidle")
    floor_dir = os.path.join(agent.dir, "floor")
    os.makedirs(floor_dir)
    agent.copy(args.floor, "floor\\idle_floor.exe")
    floor_proc = subprocess.Popen([agentkit.WINE, agent.win + "floor\\idle_floor.exe"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
    rc = 0
    try:
        agent.start(calls=1)
        agent_pid = unix_pid("agentharness.exe", agent.harness.pid)
        floor_pid = unix_pid("idle_floor.exe", floor_proc.pid)
        polls = PollCount(agent.peer_log)
        seen = {}
        cpu = None
        started = None
        # each poll takes 3 s or more; a poll that has not come in two minutes means the agent stalled
        last_poll, last_count = time.monotonic(), 0
        while len(seen) < len(marks) or cpu is None:
            n = polls()
            now = time.monotonic()
            if n != last_count:
                last_poll, last_count = now, n
            elif now - last_poll > 120:
                print("agent_idle: no poll for two minutes after poll %d" % n, file=sys.stderr)
                return 1
            if agent.harness.poll() is not None:
                print("agent_idle: the harness ended after poll %d" % n, file=sys.stderr)
                return 1
            for m in marks:
                if m not in seen and n >= m:
                    seen[m] = (n, memory(agent_pid), memory(floor_pid))
            if started is None and n >= 1:
                started = (now, n, cpu_ticks(agent_pid), cpu_ticks(floor_pid))
            if started is not None and cpu is None and now - started[0] >= args.cpu_seconds:
                cpu = (now - started[0], n - started[1], cpu_ticks(agent_pid) - started[2],
                       cpu_ticks(floor_pid) - started[3])
            time.sleep(0.05)

        span, npolls, aticks, fticks = cpu
        a_pct = 100.0 * aticks / TICK / span
        f_pct = 100.0 * fticks / TICK / span
        print("%-18s %8.3f %% of a core  floor %.3f %%  ratio %s  goal under 1%%  (%.0f s, %d polls, %.1f s apart)"
              % ("agent_cpu", a_pct, f_pct, ratio(a_pct, f_pct), span, npolls, span / max(npolls, 1)))
        first = seen[marks[0]]
        for m in marks:
            n, (rss, data, fds), (frss, fdata, ffds) = seen[m]
            for name, value, floor, base, unit in (("rss", rss, frss, first[1][0], "KB"),
                                                   ("data", data, fdata, first[1][1], "KB"),
                                                   ("fds", fds, ffds, first[1][2], "")):
                label = "%s_poll%d" % (name, m)
                print("%-18s %8d %-2s  floor %d  ratio %s  poll 1 %d  against poll 1 %.2fx  goal flat (1.00x)"
                      % (label, value, unit, floor, ratio(value, floor), base, value / base if base else 0.0))
    finally:
        agent.close()
        floor_proc.kill()
        floor_proc.wait(WAIT)
    return rc


if __name__ == "__main__":
    sys.exit(main())
