"""What the loopback test peers share: the listener and its threads, the action queue, the record log, the
script file and the command-line life (port file, signals, lifetime). Standard library only."""

import json
import os
import signal
import socket
import threading
import time


class Stopped(Exception):
    """Raised inside a connection thread once the peer is stopping."""


def check_action(action, default, actions, keys):
    """The common checks of a scripted action: a name or an object, a known action, known keys.
    Returns a copy with "action" set (default when it names none)."""
    if isinstance(action, str):
        action = {"action": action}
    if not isinstance(action, dict):
        raise ValueError("an action is a name or an object, not %r" % (action,))
    a = dict(action)
    a.setdefault("action", default)
    if a["action"] not in actions:
        raise ValueError("unknown action %r (known: %s)" % (a["action"], ", ".join(actions)))
    unknown = set(a) - keys
    if unknown:
        raise ValueError("unknown action keys: %s" % ", ".join(sorted(unknown)))
    return a


def load_script(path, normalise):
    """A script file: a list of actions, or {"default": action, "actions": [...]}; each goes through normalise.
    Returns (default or None, actions)."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if isinstance(data, list):
        return None, [normalise(a) for a in data]
    if not isinstance(data, dict) or set(data) - {"default", "actions"}:
        raise ValueError("a script is a list of actions or an object with \"default\" and \"actions\"")
    default = normalise(data["default"]) if "default" in data else None
    return default, [normalise(a) for a in data.get("actions", [])]


def write_port_file(path, port):
    """The port on one line, in place at once: a reader never sees a half-written file."""
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, path)


def run_until_told(done, lifetime, stop_file=None):
    """Wait until SIGTERM or SIGINT, done being set, the lifetime (seconds; 0 for none) passing or stop_file
    appearing."""
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: done.set())
    end = time.monotonic() + lifetime if lifetime > 0 else None
    while not done.wait(0.2):
        if end is not None and time.monotonic() >= end:
            break
        if stop_file and os.path.exists(stop_file):
            break


class LoopbackPeer:
    """A server on a loopback address: start() binds and returns the port, stop() ends every thread. Each
    connection is served by self._serve(*self._serve_args(conn, number)) in a thread of its own. Subclasses
    give normalise_action (a staticmethod) and _serve."""

    def __init__(self, name, host, port, log_path, default_action):
        self._name = name
        self._host, self._want_port = host, port
        self._log_path = log_path
        self._lock = threading.Condition()
        self._queue, self._records = [], []
        self._default = self.normalise_action(default_action)
        self._conn_no = 0
        self._stopping = threading.Event()
        self._listener, self._port, self._log_file = None, None, None
        self._threads = []

    # -- life ----------------------------------------------------------------------------------------------------
    def start(self):
        if self._listener is not None:
            return self._port
        if self._log_path:
            self._log_file = open(self._log_path, "a", encoding="utf-8")
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((self._host, self._want_port))
        s.listen(16)
        s.settimeout(0.2)
        self._listener, self._port = s, s.getsockname()[1]
        t = threading.Thread(target=self._accept_loop, name=self._name + "-accept", daemon=True)
        t.start()
        self._threads.append(t)
        return self._port

    def stop(self, timeout=5.0):
        self._stopping.set()
        deadline = time.monotonic() + timeout
        for t in list(self._threads):
            t.join(max(0.0, deadline - time.monotonic()))
        if self._listener is not None:
            self._listener.close()
        with self._lock:
            if self._log_file is not None:
                self._log_file.close()
                self._log_file = None
            self._lock.notify_all()

    @property
    def port(self):
        return self._port

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def _wait(self, seconds):
        """Sleep; Stopped when the peer stops meanwhile."""
        if self._stopping.wait(seconds):
            raise Stopped()

    # -- scripting -----------------------------------------------------------------------------------------------
    def script(self, *actions):
        """Queue actions in order; each argument is an action or a list of actions. Returns how many."""
        flat = []
        for a in actions:
            flat.extend(a if isinstance(a, list) else [a])
        norm = [self.normalise_action(a) for a in flat]
        with self._lock:
            self._queue.extend(norm)
        return len(norm)

    def set_default(self, action):
        a = self.normalise_action(action)
        with self._lock:
            self._default = a

    # -- records -------------------------------------------------------------------------------------------------
    def _file_form(self, rec):
        """What of a record goes into the log file."""
        return rec

    def _record(self, rec):
        with self._lock:
            self._records.append(rec)
            if self._log_file is not None:
                self._log_file.write(json.dumps(self._file_form(rec), ensure_ascii=False) + "\n")
                self._log_file.flush()
            self._lock.notify_all()

    def _wait_for(self, find, timeout, fault):
        """find() under the lock until it returns something other than None; TimeoutError(fault()) when
        nothing comes within timeout seconds."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = find()
                if found is not None:
                    return found
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(fault())
                self._lock.wait(min(left, 0.5))

    # -- network -------------------------------------------------------------------------------------------------
    def _serve_args(self, conn, number):
        return conn, number

    def _accept_loop(self):
        while not self._stopping.is_set():
            try:
                conn, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            with self._lock:
                self._conn_no += 1
                number = self._conn_no
            t = threading.Thread(target=self._serve, args=self._serve_args(conn, number),
                                 name="%s-conn-%d" % (self._name, number), daemon=True)
            t.start()
            with self._lock:
                self._threads = [x for x in self._threads if x.is_alive()] + [t]
