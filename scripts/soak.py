"""The soak run's driver (started by scripts/soak.sh inside its X server and D-Bus session).

Starts the local server with the simulated technician, starts the client signed in to it
(ORVANTA_SIGN_IN_EMAIL), then for ORV_SOAK_MINUTES minutes sends ORV_SOAK_EVENTS events through
the control API spread evenly over the run, submits a quote request every two minutes and writes
to the technician every half minute from a second session of the same account, so the
technician's steps and answers reach the client as well. Resident memory and open descriptors of
the client are read from /proc; the events the client has read come from its own stored cursor.
"""

import glob
import json
import os
import sqlite3
import subprocess
import sys
import time
import urllib.error
import urllib.request
import uuid

ACCOUNT = "credits@orvanta.test"
PASSWORD = "credits-pass-1234"
RSS_LIMIT_KB = 10 * 1024
KINDS = ["message", "quote-sent", "deliver", "balance-adjusted", "work-started", "pricing-updated"]


def log(text):
    print(text, flush=True)


class Server:
    def __init__(self, program, scratch):
        self.out = open(os.path.join(scratch, "server.log"), "w+")
        self.process = subprocess.Popen([program, "--port", "0", "--seed", "demo", "--simulate=2"],
                                        stdout=self.out, stderr=subprocess.STDOUT)
        port = None
        for _ in range(100):
            self.out.seek(0)
            for line in self.out:
                if line.startswith("listening on port "):
                    port = int(line.split()[-1])
            if port:
                break
            time.sleep(0.1)
        if not port:
            raise SystemExit("soak: the local server did not start")
        self.base = f"http://127.0.0.1:{port}"
        self.tokens = None

    def call(self, method, path, body=None, raw=None, signed=False):
        headers = {}
        data = None
        if raw is not None:
            data, headers["Content-Type"] = raw, "application/octet-stream"
        elif body is not None:
            data, headers["Content-Type"] = json.dumps(body).encode(), "application/json"
        if path.startswith("/api/"):
            headers["X-Orvanta-Wallets"] = "2"
        for attempt in range(2):
            if signed:
                headers["Authorization"] = "Bearer " + self.tokens["accessToken"]
            request = urllib.request.Request(self.base + path, data=data, method=method,
                                             headers=headers)
            try:
                with urllib.request.urlopen(request, timeout=30) as answer:
                    text = answer.read()
                    return json.loads(text) if text else None
            except urllib.error.HTTPError as error:
                # The driver's access token lasts as long as the client's: refresh it the way
                # the client does, once per call.
                if error.code == 401 and signed and attempt == 0:
                    self.tokens = self.call("POST", "/api/auth/refresh",
                                            {"token": self.tokens["refreshToken"]})
                    continue
                raise

    def sign_in(self):
        self.tokens = self.call("POST", "/api/auth/login", {"email": ACCOUNT, "password": PASSWORD})

    def stop(self):
        self.process.terminate()
        self.process.wait()


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def descriptors(pid):
    """Open descriptors by kind: socket, pipe, anon (eventfd, inotify, ...), device, file."""
    counts = {"socket": 0, "pipe": 0, "anon": 0, "device": 0, "file": 0}
    folder = f"/proc/{pid}/fd"
    for entry in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, entry))
        except OSError:
            continue
        if target.startswith("socket:"):
            counts["socket"] += 1
        elif target.startswith("pipe:"):
            counts["pipe"] += 1
        elif target.startswith("anon_inode:"):
            counts["anon"] += 1
        elif target.startswith("/dev/"):
            counts["device"] += 1
        else:
            counts["file"] += 1
    return counts


def show(counts):
    return ", ".join(f"{kind} {number}" for kind, number in counts.items())


def client_cursor(data_home):
    """The event cursor the client stored for the signed-in user (0 before its first read)."""
    for path in glob.glob(os.path.join(data_home, "**", "state.sqlite"), recursive=True):
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
        try:
            rows = connection.execute("SELECT value FROM kv WHERE key LIKE '%state:%'").fetchall()
        finally:
            connection.close()
        for (value,) in rows:
            try:
                record = json.loads(value)
            except ValueError:
                continue
            if isinstance(record, dict) and "cursor" in record:
                return int(record["cursor"])
    return 0


def submit_request(server, number):
    upload = server.call("POST", f"/api/files?kind=original&name=soak-{number}.bin",
                         raw=os.urandom(4096), signed=True)
    job = server.call("POST", "/api/jobs", {
        "vehicle": {"category": "Camion", "brand": "Iveco", "model": "Stralis",
                    "engine": "Cursor 11", "ecu": "Bosch EDC17CV41", "year": "2019"},
        "operations": [201],
        "files": [upload["id"]],
        "acceptedUnits": 0,
        "priceFingerprint": "",
        "walletKind": "credits",
        "idempotencyKey": str(uuid.uuid4()),
    }, signed=True)
    return job["id"]


def main():
    build = sys.argv[1]
    scratch = os.environ["SOAK_SCRATCH"]
    minutes = float(os.environ.get("ORV_SOAK_MINUTES", "30"))
    total_events = int(os.environ.get("ORV_SOAK_EVENTS", "10000"))
    duration = minutes * 60

    server = Server(os.path.join(build, "bin", "orvanta-devserver"), scratch)
    data_home = os.path.join(scratch, "data")
    environment = dict(os.environ, XDG_DATA_HOME=data_home,
                       XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                       ORVANTA_SIGN_IN_EMAIL=ACCOUNT, ORVANTA_SIGN_IN_PASSWORD=PASSWORD)
    client_log = open(os.path.join(scratch, "client.log"), "w+")
    client = subprocess.Popen(
        [os.path.join(build, "bin", "orvanta-global"), "--server", server.base],
        env=environment, stdout=client_log, stderr=subprocess.STDOUT)
    failures = []
    try:
        # Signed in once the client's hub connection has finished its handshake.
        deadline = time.monotonic() + 120
        while True:
            if client.poll() is not None:
                client_log.seek(0)
                raise SystemExit(f"soak: the client ended before signing in (status "
                                 f"{client.returncode}): {client_log.read().strip()}")
            hub = server.call("GET", "/_dev/hub")
            if any(c["email"] == ACCOUNT and c["ready"] for c in hub["connections"]):
                break
            if time.monotonic() > deadline:
                raise SystemExit("soak: the client did not sign in within two minutes")
            time.sleep(0.5)
        server.sign_in()
        job_ids = [job["id"] for job in server.call("GET", f"/_dev/jobs?email={ACCOUNT}")]

        start = time.monotonic()
        rss_start, fds_start = rss_kb(client.pid), descriptors(client.pid)
        log(f"signed in; soak of {minutes:g} min with {total_events} events "
            f"(server {server.base}, client pid {client.pid})")
        rss_minute = fds_minute = None
        rss_samples = []
        sent = 0
        submitted = []
        next_request, next_message, next_sample = 5.0, 30.0, 0.0
        while True:
            elapsed = time.monotonic() - start
            if client.poll() is not None:
                failures.append(f"the client ended during the run (status {client.returncode})")
                break
            if elapsed >= duration and sent >= total_events:
                break
            due = total_events if elapsed >= duration else int(total_events * elapsed / duration)
            if due > sent:
                batch = []
                for number in range(sent, due):
                    event = {"email": ACCOUNT, "kind": KINDS[number % len(KINDS)]}
                    if job_ids and event["kind"] != "pricing-updated":
                        event["jobId"] = job_ids[number % len(job_ids)]
                    batch.append(event)
                server.call("POST", "/_dev/events", batch)
                sent = due
            if elapsed >= next_request and elapsed < duration:
                submitted.append(submit_request(server, len(submitted) + 1))
                next_request += 120
            if elapsed >= next_message and submitted and elapsed < duration:
                server.call("POST", f"/api/jobs/{submitted[-1]}/messages", {
                    "body": "Any news on this one?", "internal": False, "files": [],
                    "idempotencyKey": str(uuid.uuid4())}, signed=True)
                next_message += 30
            if elapsed >= next_sample:
                rss_samples.append(rss_kb(client.pid))
                next_sample += 10
            if rss_minute is None and elapsed >= 60:
                rss_minute, fds_minute = rss_kb(client.pid), descriptors(client.pid)
                log(f"after 1 min: RSS {rss_minute / 1024:.1f} MB; descriptors {show(fds_minute)}")
            time.sleep(1)

        # The client reads the last events on the hub's word; give it up to a minute to catch up
        # with the stream (the technician's last answers included), then ten quiet seconds.
        cursor = client_cursor(data_home)
        behind = None
        deadline = time.monotonic() + 60
        while client.poll() is None:
            cursor = client_cursor(data_home)
            page = server.call("GET", f"/api/events?after={cursor}", signed=True)
            behind = len(page["events"]) + (1 if page["hasMore"] else 0)
            if behind == 0 and not page["reset"] or time.monotonic() > deadline:
                break
            time.sleep(1)
        last = server.call("GET", f"/api/events?after={max(cursor - 1, 0)}", signed=True)
        stream_end = max([e["sequence"] for e in last["events"]] + [cursor])
        time.sleep(10)
        if client.poll() is not None:
            failures.append(f"the client ended during the run (status {client.returncode})")
            raise SystemExit(1)
        rss_end, fds_end = rss_kb(client.pid), descriptors(client.pid)
        if rss_minute is None:
            rss_minute, fds_minute = rss_samples[-1], fds_start
    finally:
        if client.poll() is None:
            client.terminate()
            client.wait()
        server.stop()

    growth = rss_end - rss_minute
    log(f"RSS: start {rss_start / 1024:.1f} MB, after 1 min {rss_minute / 1024:.1f} MB, "
        f"end {rss_end / 1024:.1f} MB, growth after the first minute {growth / 1024:+.1f} MB "
        f"(limit +10.0 MB); samples every 10 s from {min(rss_samples) / 1024:.1f} "
        f"to {max(rss_samples) / 1024:.1f} MB")
    log(f"descriptors at start: {show(fds_start)}")
    log(f"descriptors at end:   {show(fds_end)}")
    log(f"events: {sent} sent through the control API, {len(submitted)} requests submitted; "
        f"the stream ends at sequence {stream_end}, the client read up to {cursor}")
    if growth > RSS_LIMIT_KB:
        failures.append(f"resident memory grew by {growth / 1024:.1f} MB after the first minute")
    for kind in ("file", "socket"):
        baseline = max(fds_start[kind], fds_minute[kind])
        if fds_end[kind] > baseline:
            failures.append(f"open {kind}s grew from {baseline} to {fds_end[kind]}")
    if behind:
        failures.append(f"the client did not read the last {behind} events of the stream")
    for failure in failures:
        log(f"FAILED: {failure}")
    if not failures:
        log("soak passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
