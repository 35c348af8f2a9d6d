#!/usr/bin/env python3
"""Serial and parallel port doubles for the Wine tests of the printer library.

Maps the Wine prefix's dosdevices/comN to the slave end of a pseudo terminal whose master end
this process holds (a printer that records what it gets, or a fake serial PIN pad), and
dosdevices/lptN to a FIFO that it drains (a parallel printer). The tests drive it over a
line-based control connection on 127.0.0.1; every command answers one line "ok ..." or "err ...".

    printer com5            record what reaches COM5
    lpt lpt1                record what reaches LPT1 (every open and close of the port)
    pad com6 [option ...]   a fake PIN pad on COM6 (options: see PadDevice)
    send com5 HEX           bytes from the device to the program
    take com5 [MIN]         "ok HEX": bytes recorded since the last take (waits for MIN bytes)
    frames com6             "ok HEX HEX ...": frames the pad got since the last call
    unmap com5              remove the mapping and end the device
    ping | quit

Usage: serialpeer.py start|serve|stop --state DIR [--prefix WINEPREFIX]. "start" runs "serve"
detached and returns once its control port is written to DIR/port; "stop" ends it. Standard
library only."""

import argparse
import os
import select
import socket
import socketserver
import subprocess
import sys
import termios
import threading
import time
import tty

QUIET = 0.15        # a take ends once nothing arrived for this long
TAKE_LIMIT = 10.0   # longest a take waits for its minimum


def log(msg):
    print("%s serialpeer: %s" % (time.strftime("%H:%M:%S"), msg), file=sys.stderr, flush=True)


class Device:
    """One mapped dosdevices entry; subclasses provide the file descriptor it reads."""

    def __init__(self, link):
        self.link = link
        self.lock = threading.Condition()
        self.received = bytearray()
        self.stopped = False
        self.thread = None

    def start(self):
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def _loop(self):
        while not self.stopped:
            try:
                r, _, _ = select.select([self.read_fd], [], [], 0.05)
            except (OSError, ValueError):
                return
            if not r:
                continue
            try:
                data = os.read(self.read_fd, 4096)
            except BlockingIOError:
                continue
            except OSError:
                time.sleep(0.02)  # a pty whose slave nobody holds reads as an error
                continue
            if data:
                self.on_bytes(data)

    def on_bytes(self, data):
        with self.lock:
            self.received += data
            self.lock.notify_all()

    def take(self, minimum):
        deadline = time.monotonic() + TAKE_LIMIT
        with self.lock:
            while len(self.received) < minimum and time.monotonic() < deadline:
                self.lock.wait(0.05)
            seen = -1
            while seen != len(self.received) and time.monotonic() < deadline:
                seen = len(self.received)
                self.lock.wait(QUIET)
            data = bytes(self.received)
            self.received.clear()
        return data

    def write(self, data):
        raise ValueError("this device does not send")

    def close(self):
        self.stopped = True
        if self.thread:
            self.thread.join(2)
        try:
            if os.path.islink(self.link):
                os.unlink(self.link)
        except OSError:
            pass


def replace_link(target, link):
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(target, link)


class PtyDevice(Device):
    """A COM port: the program opens the pty's slave, this end holds the master.

    A pty drops parity from its settings, and glibc's tcsetattr then reports EINVAL unless some
    other bit of the call changed: so Wine's second SetCommState with even parity on the same pty
    fails. Clearing IGNBRK (which Wine sets, and which means nothing on a pty) after every use
    lets each later open change that bit. It is done only while the program is not opening the
    port: when bytes arrive from it, and on the test's own commands for the device.
    """

    def __init__(self, link):
        super().__init__(link)
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)  # no echo, no CR/LF rewriting until the program sets its own mode
        os.set_blocking(self.master, False)
        self.read_fd = self.master
        replace_link(os.ttyname(self.slave), link)

    def rearm(self):
        try:
            attrs = termios.tcgetattr(self.slave)
            if attrs[0] & termios.IGNBRK:
                attrs[0] &= ~termios.IGNBRK
                termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        except termios.error:
            pass

    def on_bytes(self, data):
        self.rearm()
        super().on_bytes(data)

    def take(self, minimum):
        data = super().take(minimum)
        self.rearm()
        return data

    def write(self, data):
        self.rearm()
        view = memoryview(data)
        while view:
            try:
                n = os.write(self.master, view)
                view = view[n:]
            except BlockingIOError:
                select.select([], [self.master], [], 0.05)

    def close(self):
        super().close()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class FifoDevice(Device):
    """An LPT port: a FIFO, kept open at both ends here so that every open by the program
    finds a reader and a close by it is no end of the data."""

    def __init__(self, link, fifo):
        super().__init__(link)
        if os.path.lexists(fifo):
            os.unlink(fifo)
        os.mkfifo(fifo)
        self.fifo = fifo
        self.read_fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.keep_fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        replace_link(fifo, link)

    def close(self):
        super().close()
        for fd in (self.read_fd, self.keep_fd):
            try:
                os.close(fd)
            except OSError:
                pass
        try:
            os.unlink(self.fifo)
        except OSError:
            pass


def check_byte(data):
    x = 0
    for b in data:
        x ^= b
    return x


class PadDevice(PtyDevice):
    """A fake serial PIN pad: reads frames (code, L, data, XOR check) and answers each valid one.

    A success answer carries the code and one data byte 00; PIN entry (0x83) answers the PIN block,
    MAC (0x85) answers its 8 data bytes after the 2 leading ones, each XOR 0x5A. Options:
      silent          answer nothing
      answers=N       answer the first N valid frames, then nothing
      badcheck[=N]    the first N answers (all when N is missing) carry a wrong check byte
      refuse=CC:EE    answer command CC as a refusal (CC & 0x7F) with error code EE
      garble=CC       answer command CC with a first byte that is neither code
      wide=CC         answer command CC with two data bytes
      block=HEX       the PIN block of 0x83 (empty: an answer without data)
    """

    MAC_MASK = 0x5A

    def __init__(self, link, options):
        super().__init__(link)
        self.frames = []
        self.pending = bytearray()
        self.silent = False
        self.answers = None
        self.badcheck = 0
        self.refuse = {}
        self.garble = set()
        self.wide = set()
        self.block = bytes.fromhex("A1B2C3D4E5F60718")
        for opt in options:
            name, _, value = opt.partition("=")
            if name == "silent":
                self.silent = True
            elif name == "answers":
                self.answers = int(value)
            elif name == "badcheck":
                self.badcheck = int(value) if value else 1 << 30
            elif name == "refuse":
                code, _, err = value.partition(":")
                self.refuse[int(code, 16)] = int(err, 16)
            elif name == "garble":
                self.garble.add(int(value, 16))
            elif name == "wide":
                self.wide.add(int(value, 16))
            elif name == "block":
                self.block = bytes.fromhex(value)
            else:
                raise ValueError("unknown pad option " + opt)

    def on_bytes(self, data):
        self.rearm()
        self.pending += data
        while len(self.pending) >= 2 and len(self.pending) >= self.pending[1] + 3:
            n = self.pending[1] + 3
            frame = bytes(self.pending[:n])
            del self.pending[:n]
            with self.lock:
                self.frames.append(frame)
            if check_byte(frame[:-1]) != frame[-1]:
                log("%s: frame with a bad check byte %s" % (self.link, frame.hex()))
                continue
            if self.silent or self.answers == 0:
                continue
            if self.answers is not None:
                self.answers -= 1
            self.write(self.answer(frame[0], frame[2:-1]))

    def answer(self, code, data):
        if code in self.garble:
            body = bytes([code ^ 0x40, 1, 0])
        elif code in self.refuse:
            body = bytes([code & 0x7F, 1, self.refuse[code]])
        elif code in self.wide:
            body = bytes([code, 2, 0, 0])
        elif code == 0x83:
            body = bytes([code, len(self.block)]) + self.block
        elif code == 0x85:
            body = bytes([code, 8]) + bytes(b ^ self.MAC_MASK for b in data[2:10])
        else:
            body = bytes([code, 1, 0])
        check = check_byte(body)
        if self.badcheck > 0:
            self.badcheck -= 1
            check ^= 0xFF
        return body + bytes([check])

    def take_frames(self):
        self.rearm()
        with self.lock:
            frames, self.frames = self.frames, []
        return frames


class Peer:
    def __init__(self, prefix, state):
        self.dosdevices = os.path.join(prefix, "dosdevices")
        self.state = state
        self.devices = {}
        self.lock = threading.Lock()
        self.done = threading.Event()

    def _link(self, name):
        if not name or not name.isalnum() or not (name.startswith("com") or name.startswith("lpt")):
            raise ValueError("not a port name: " + name)
        return os.path.join(self.dosdevices, name)

    def _device(self, name):
        with self.lock:
            dev = self.devices.get(name)
        if not dev:
            raise ValueError(name + " is not mapped")
        return dev

    def _add(self, name, make):
        link = self._link(name)
        with self.lock:
            old = self.devices.pop(name, None)
        if old:
            old.close()
        dev = make(link)
        with self.lock:
            self.devices[name] = dev
        dev.start()
        log("mapped %s -> %s" % (link, os.readlink(link)))
        return dev

    def command(self, line):
        words = line.split()
        if not words:
            return "err empty command"
        op, args = words[0], words[1:]
        try:
            if op == "ping":
                return "ok"
            if op == "quit":
                self.done.set()
                return "ok"
            if op == "printer":
                self._add(args[0], PtyDevice)
                return "ok"
            if op == "lpt":
                fifo = os.path.join(self.state, args[0] + ".fifo")
                self._add(args[0], lambda link: FifoDevice(link, fifo))
                return "ok"
            if op == "pad":
                self._add(args[0], lambda link: PadDevice(link, args[1:]))
                return "ok"
            if op == "send":
                self._device(args[0]).write(bytes.fromhex(args[1] if len(args) > 1 else ""))
                return "ok"
            if op == "take":
                minimum = int(args[1]) if len(args) > 1 else 0
                return "ok " + self._device(args[0]).take(minimum).hex().upper()
            if op == "frames":
                dev = self._device(args[0])
                if not isinstance(dev, PadDevice):
                    return "err not a pad"
                return " ".join(["ok"] + [f.hex().upper() for f in dev.take_frames()])
            if op == "unmap":
                with self.lock:
                    dev = self.devices.pop(args[0], None)
                if dev:
                    dev.close()
                return "ok"
            return "err unknown command " + op
        except (IndexError, ValueError, OSError) as e:
            return "err %s" % e

    def close_all(self):
        with self.lock:
            devices, self.devices = list(self.devices.values()), {}
        for dev in devices:
            dev.close()


def serve(args):
    os.makedirs(args.state, exist_ok=True)
    peer = Peer(args.prefix, args.state)

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            for raw in self.rfile:
                reply = peer.command(raw.decode("ascii", "replace").strip())
                self.wfile.write((reply + "\n").encode("ascii"))
                self.wfile.flush()
                if peer.done.is_set():
                    return

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port_file = os.path.join(args.state, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(port_file + ".tmp", port_file)
    with open(os.path.join(args.state, "pid"), "w") as f:
        f.write("%d\n" % os.getpid())
    log("listening on 127.0.0.1:%d, prefix %s" % (server.server_address[1], args.prefix))
    peer.done.wait(args.lifetime)
    server.shutdown()
    peer.close_all()
    for name in ("port", "pid"):
        try:
            os.unlink(os.path.join(args.state, name))
        except OSError:
            pass
    log("ended")
    return 0


def start(args):
    os.makedirs(args.state, exist_ok=True)
    port_file = os.path.join(args.state, "port")
    if os.path.exists(port_file):
        stop(args)
    logf = open(os.path.join(args.state, "serialpeer.log"), "a")
    cmd = [sys.executable, os.path.abspath(__file__), "serve", "--state", args.state, "--prefix", args.prefix,
           "--lifetime", str(args.lifetime)]
    subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=logf, stderr=logf, start_new_session=True)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if os.path.exists(port_file):
            print("serial peer on port " + open(port_file).read().strip())
            return 0
        time.sleep(0.05)
    print("serial peer did not start (see %s)" % logf.name, file=sys.stderr)
    return 1


def stop(args):
    port_file = os.path.join(args.state, "port")
    pid_file = os.path.join(args.state, "pid")
    try:
        port = int(open(port_file).read())
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(b"quit\n")
            s.recv(64)
    except (OSError, ValueError):
        pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and os.path.exists(pid_file):
        time.sleep(0.05)
    if os.path.exists(pid_file):
        # A stale pid file may name some other process by now: end it only when it is our server.
        try:
            pid = int(open(pid_file).read())
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                cmdline = f.read().split(b"\0")
            if os.path.abspath(__file__).encode() in cmdline and args.state.encode() in cmdline:
                os.kill(pid, 15)
        except (OSError, ValueError):
            pass
        try:
            os.unlink(pid_file)
        except OSError:
            pass
    print("serial peer ended")
    return 0


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("action", choices=("start", "serve", "stop"))
    p.add_argument("--state", required=True, help="folder for the port file, the log and the FIFOs")
    p.add_argument("--prefix", default=os.environ.get("WINEPREFIX", ""), help="the Wine prefix")
    p.add_argument("--lifetime", type=float, default=3600.0, help="the server ends by itself after this")
    args = p.parse_args(argv)
    if args.action != "stop" and not os.path.isdir(os.path.join(args.prefix, "dosdevices")):
        print("no dosdevices folder in prefix [%s]" % args.prefix, file=sys.stderr)
        return 2
    return {"start": start, "serve": serve, "stop": stop}[args.action](args)


if __name__ == "__main__":
    sys.exit(main())
