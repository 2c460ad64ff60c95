#!/usr/bin/env python3
"""Records the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from a local server.

Starts orvanta-devserver on a free port, signs in, and keeps what it answers: the signed-in
user, the client configuration, sessions, events, the immobilizer list, catalogues and prices,
refusals, a file's download headers, the hub's negotiation and its event stream. Adds what no
server sends (drafts, stored preferences, typed numbers, hand-over blocks) and cut-down copies of
the shipped data files. Seeds stay small (a few KB): the fuzzers grow the corpus themselves.

    python3 scripts/fuzz-seeds.py [build/dev]

The build folder must hold bin/orvanta-devserver (`make build` makes it); the generated data
files are taken from its resources/data/, or from the fuzz build's.
"""

import http.client
import json
import pathlib
import subprocess
import sys
import threading
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
MAX_SEED = 4096
RS = b"\x1e"


def data_file(build, name):
    for folder in (build, ROOT / "build" / "fuzz", ROOT / "build" / "dev"):
        path = folder / "resources" / "data" / name
        if path.exists():
            return path.read_bytes()
    raise SystemExit(f"resources/data/{name} is missing: build orv_resources first")


def save(target, name, data):
    if isinstance(data, str):
        data = data.encode()
    if len(data) > MAX_SEED:
        raise SystemExit(f"seed {target}/{name} is {len(data)} bytes; cut it down")
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode()


def provider_strings(*texts, rest=b""):
    """Bytes that FuzzedDataProvider::ConsumeRandomLengthString hands back as `texts` in order
    (a backslash doubles, backslash + another byte ends a text), followed by `rest`."""
    out = b""
    for text in texts:
        if isinstance(text, str):
            text = text.encode()
        out += text.replace(b"\\", b"\\\\") + b"\\ "
    return out + rest


class Server:
    def __init__(self, binary):
        self.process = subprocess.Popen([str(binary), "--port", "0", "--seed", "test"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()
        if not line.startswith("listening on port "):
            self.process.kill()
            raise SystemExit("the local server did not start")
        self.port = int(line.split()[-1])

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def request(self, method, path, body=None, token=None, headers=None, api=True):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        sent = dict(headers or {})
        if api:
            sent["X-Orvanta-Wallets"] = "2"
        if token:
            sent["Authorization"] = "Bearer " + token
        payload = None
        if body is not None:
            payload = body if isinstance(body, bytes) else compact(body)
            sent["Content-Type"] = "application/json"
        connection.request(method, path, body=payload, headers=sent)
        response = connection.getresponse()
        data = response.read()
        result = (response.status, dict(response.getheaders()), data)
        connection.close()
        return result

    def api(self, method, path, body=None, token=None):
        return self.request(method, "/api" + path, body, token)

    def control(self, method, path, body=None):
        return self.request(method, "/_dev" + path, body, api=False)

    def sign_in(self, email, password):
        status, _, data = self.api("POST", "/auth/login", {"email": email, "password": password})
        if status != 200:
            raise SystemExit(f"sign-in of {email} answered {status}")
        return json.loads(data)


def without_secrets(record):
    """A token record with its secrets replaced: the seeds keep the shape, not the tokens."""
    record = dict(record)
    for key in ("accessToken", "refreshToken"):
        if key in record:
            record[key] = "x" * 12
    return record


def record_api(server, credits, euro):
    token = credits["accessToken"]
    for name, path, who in [("me-credits", "/me", token), ("me-euro", "/me", euro["accessToken"]),
                            ("client-config", "/client/config", None),
                            ("sessions", "/auth/sessions", token)]:
        status, _, body = server.api("GET", path, token=who)
        assert status == 200, (path, status)
        save("api_body", name, body)
        if name.startswith("me") or name == "client-config":
            save("session_records", name, body)
    # Refusals: no token, a bad price request, a bad sign-in.
    save("api_body", "refusal-session", server.api("GET", "/me")[2])
    save("api_body", "refusal-operations", server.api("POST", "/price", [], token)[2])
    save("api_body", "refusal-login", server.api(
        "POST", "/auth/login", {"email": "credits@orvanta.test", "password": "wrong"})[2])
    save("api_body", "scalar", b" 42 ")
    save("api_body", "token-record", compact(without_secrets(credits)))


def record_catalogue(server, credits, euro):
    token = credits["accessToken"]
    queries = {
        "catalog": "/catalog",
        "catalog-ecu": "/catalog?brand=" + urllib.parse.quote("Škoda")
                       + "&ecu=" + urllib.parse.quote("Bosch EDC17C64"),
        "catalog-unmatched": "/catalog?brand=Fiat&ecu=Nothing",
        "catalog-quote": "/catalog/quote",
    }
    for name, path in queries.items():
        status, _, body = server.api("GET", path, token=token)
        assert status == 200, (path, status)
        save("catalog_records", name, body)
    status, _, body = server.api("GET", "/catalog", token=euro["accessToken"])
    save("catalog_records", "catalog-euro", body)
    for name, ids in [("price-pack", [101, 110, 111]), ("price-single", [121]),
                      ("price-sport", [132, 133, 134, 102])]:
        status, _, body = server.api("POST", "/price", ids, token)
        assert status == 200, (name, status, body)
        save("catalog_records", name, body)


def record_events(server, credits):
    token = credits["accessToken"]
    email = "credits@orvanta.test"
    server.control("POST", "/events", [
        {"email": email, "kind": "deliver", "jobId": "J-1"},
        {"email": email, "kind": "quote-sent", "jobId": "J/2", "at": "2026-01-05T09:30:00.1234567+02:00"},
        {"email": email, "kind": "pricing-updated"},
        {"email": email, "kind": "invoice-issued", "at": "2026-01-05"},
    ])
    status, _, body = server.api("GET", "/events?after=0", token=token)
    assert status == 200, status
    save("events_page", "page", body)
    save("api_body", "events", body)
    save("events_page", "page-after", server.api("GET", "/events?after=2", token=token)[2])
    server.control("POST", "/events/reset", {"email": email})
    save("events_page", "page-reset", server.api("GET", "/events?after=3", token=token)[2])
    save("api_body", "unread-jobs", server.api("GET", "/unread-jobs", token=token)[2])


def record_immo(server, credits, build):
    status, _, body = server.api("GET", "/immo/ecus", token=credits["accessToken"])
    assert status == 200, status
    answer = json.loads(body)
    brands = json.loads(data_file(build, "immo-brands.json"))
    # A few records and brands that meet: the same maker names on both sides, a bike group.
    records = answer["ecus"]
    keys = {key for record in records[:6] for key in record.get("brandKeys", [])}
    def key_of(name):
        return "".join(c for c in name.upper() if c.isalnum())
    picked = [b for b in brands["brands"] if key_of(b[0]) in keys][:6]
    picked += [b for b in brands["brands"] if "bike" in b[1]][:2]
    small_brands = compact({"v": 1, "brands": [[b[0], b[1], b[2][:3]] for b in picked]})
    for count, name in [(4, "first"), (8, "more")]:
        small = compact({"importedAt": answer.get("importedAt"), "ecus": records[:count]})
        save("immo_data", name, small_brands + b"\0" + small)
    bikes = [r for r in records if "bike" in r.get("group", "").lower()
             or "moto" in r.get("group", "").lower()][:4]
    save("immo_data", "bike-groups", small_brands + b"\0"
         + compact({"importedAt": answer.get("importedAt"), "ecus": bikes}))
    save("json_cursor", "immo-brands", small_brands)


def record_files(server, credits):
    token = credits["accessToken"]
    content = b"ECU read\x00\x01\x02"
    status, _, body = server.request("POST", "/api/files?kind=original&name="
                                     + urllib.parse.quote("ecu read 1.bin"), content, token,
                                     {"Content-Type": "application/octet-stream"})
    assert status == 201, (status, body)
    record = json.loads(body)
    status, headers, _ = server.request("GET", "/api/files/" + urllib.parse.quote(record["id"]),
                                        token=token)
    assert status == 200, status
    lower = {k.lower(): v for k, v in headers.items()}
    save("download_headers", "file", provider_strings(
        lower.get("content-length", ""), lower.get("x-checksum-sha256", ""), "",
        record["name"], rest=body))
    save("download_headers", "record-digest", provider_strings(
        "12", "", record["sha256"].upper(), "../../evil\u202egnp.exe", rest=body))
    save("download_headers", "device-name", provider_strings(
        "", lower.get("x-checksum-sha256", ""), "", "nul.txt", rest=b'{"id":7,"name":"CON"}'))
    save("api_body", "file-record", body)


def record_jobs(server, credits):
    """A job list page and full job records: as submitted, with a chat attachment, delivered."""
    token = credits["accessToken"]
    status, _, body = server.request("POST", "/api/files?kind=original&name=read.bin",
                                     b"ECU read", token,
                                     {"Content-Type": "application/octet-stream"})
    assert status == 201, (status, body)
    original = json.loads(body)["id"]
    status, _, body = server.api("POST", "/price", [101], token)
    assert status == 200, (status, body)
    quote = json.loads(body)
    vehicle = {field: "" for field in ("category", "brand", "model", "engine", "ecu", "year",
                                       "displacement", "power", "powerUnit", "tool", "method",
                                       "plate", "vin", "notes")}
    vehicle.update(category="Auto", brand="Volkswagen", model="Golf",
                   plate="AB123CD", notes="Prima riga\nseconda riga")
    status, _, body = server.api("POST", "/jobs", {
        "vehicle": vehicle, "operations": [101], "files": [original],
        "acceptedUnits": quote["price"]["units"], "priceFingerprint": quote["fingerprint"],
        "walletKind": quote["price"]["walletKind"], "idempotencyKey": "seed-job-1"}, token)
    assert status == 201, (status, body)
    job_id = json.loads(body)["id"]
    save("job_records", "job-received", body)
    server.control("POST", f"/jobs/{job_id}/message", {"body": "Ricevuto.", "attach": True})
    for step in ("start", "verify", "deliver"):
        status, _, body = server.control("POST", f"/jobs/{job_id}/step", {"step": step})
        assert status == 200, (step, status, body)
    status, _, body = server.api("GET", f"/jobs/{job_id}", token=token)
    assert status == 200, status
    save("job_records", "job-delivered", body)
    status, _, body = server.api("GET", "/jobs?take=5", token=token)
    assert status == 200, status
    save("job_records", "jobs-page", body)


class SseReader(threading.Thread):
    def __init__(self, port, path):
        super().__init__(daemon=True)
        self.port, self.path, self.data = port, path, b""
        self.ready = threading.Event()

    def run(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("GET", self.path, headers={"Accept": "text/event-stream"})
        response = connection.getresponse()
        self.ready.set()
        try:
            while True:
                piece = response.read1(4096)
                if not piece:
                    break
                self.data += piece
        except OSError:
            pass


def sse_data(stream):
    """The data of each event, as the client's SSE parser joins it."""
    events, data = [], None
    for line in stream.split(b"\n"):
        line = line.rstrip(b"\r")
        if not line:
            if data is not None:
                events.append(data)
            data = None
        elif line.startswith(b"data:"):
            value = line[5:]
            value = value[1:] if value.startswith(b" ") else value
            data = value if data is None else data + b"\n" + value
    return events


def record_hub(server, credits):
    token = credits["accessToken"]
    status, _, body = server.request("POST", "/hubs/client/negotiate?negotiateVersion=1",
                                     token=token, api=False)
    assert status == 200, status
    negotiated = json.loads(body)
    save("negotiate", "version1", body)
    save("negotiate", "version0", server.request("POST", "/hubs/client/negotiate", token=token,
                                                 api=False)[2])
    save("negotiate", "refused", server.request("POST", "/hubs/client/negotiate?negotiateVersion=1",
                                                api=False)[2])
    save("negotiate", "redirect", compact({"url": "https://hub.orvanta.example/hubs/client",
                                           "accessToken": "a+b/c=="}))

    connection = urllib.parse.quote(negotiated["connectionToken"], safe="")
    reader = SseReader(server.port, f"/hubs/client?id={connection}&access_token="
                       + urllib.parse.quote(token, safe=""))
    reader.start()
    reader.ready.wait(10)
    server.request("POST", f"/hubs/client?id={connection}",
                   b'{"protocol":"json","version":1}' + RS + b'{"type":6}' + RS, api=False)
    server.control("POST", "/events", {"email": "credits@orvanta.test", "kind": "deliver"})
    # The server writes the update on its own schedule; wait until it is there, then close.
    for _ in range(100):
        if b"update" in reader.data:
            break
        time.sleep(0.05)
    server.control("POST", "/hub/drop", {"close": True, "error": "bye", "allowReconnect": True})
    reader.join(10)
    stream = reader.data
    save("sse_events", "stream", b"\x07" + stream)
    save("sse_events", "stream-bytewise", b"\x00" + stream)
    records = b"".join(sse_data(stream))
    save("hub_frames", "stream", b"\x05" + records)
    save("hub_frames", "invocation-with-id", b"\x01" + b'{"type":1,"target":"Update",'
         b'"arguments":[1,"a"],"invocationId":"7"}' + RS + b'{"type":7}' + RS)
    save("hub_frames", "handshake-error", b"\x02" + b'{"error":"Requested protocol is not'
         b' supported."}' + RS)


def record_local_state():
    prefs = {"language": "en", "server": "http://127.0.0.1:47800/", "notifications": False,
             "sound": True, "keepSignedIn": True, "savedEmail": "credits@orvanta.test",
             "futureSetting": {"a": [1, 2]}}
    state = {"cursor": 42, "seen": {"J-1:Chat": 40, "J-1:Delivery": 41.5}}
    draft = {"type": "car", "brand": "Škoda", "model": "Octavia", "engine": "2.0 TDI",
             "ecu": "Bosch EDC17C64", "manual": False, "operations": [101, "110", 1.5],
             "details": {"tool": "OBD flasher", "powerUnit": "kW", "power": "110"},
             "key": "4c0d7c8e-1f7a-4f5e-9a53-0e4f5a1b2c3d"}
    tokens = {"accessToken": "x" * 12, "refreshToken": "y" * 12,
              "expiresAt": "2026-01-05T09:30:00.000Z", "scope": "http://127.0.0.1:47800/"}
    stamp = {"changedAt": 1767225600000, "change": "a1b2c3"}
    save("local_stores", "all", provider_strings(
        compact(prefs), "it-IT", "7", compact(state), compact(draft), compact(stamp),
        compact(tokens), rest=compact(tokens)))
    save("local_stores", "defaults", provider_strings("", "", "", "", "", "", ""))
    save("wizard_draft", "draft", compact(draft))
    save("wizard_draft", "manual", compact({"type": "truck", "manual": True, "brand": "Iveco",
                                            "operations": [], "details": {"notes": "a\nb"}}))


def record_texts():
    for name, text in [("italian", "1.234,5"), ("english", "1,234.5"), ("spaced", "\u00a01 000,50 "),
                       ("plain", "12.50"), ("thousands", "1.500")]:
        save("user_number", name, text)
    # The first byte picks the field (the order of detailFieldOrder, then the power unit) and,
    # with its top bit, UTF-8 for the rest.
    for name, field, text in [("plate", 2, "ab 123 cd"), ("vin", 3, "wvwzzz1kz6w000001ß"),
                              ("year", 4, "20 17a"), ("power", 5, "110,5 kW"),
                              ("notes", 7, "Lettura \u00e0 banco\n\U0001F697" * 3)]:
        save("typed_details", name, bytes([0x80 | field]) + text.encode())
    for name, text in [("utc", "2026-01-05T09:30:00.000Z"),
                       ("offset-seven-digits", "2026-01-05T09:30:59.9999999+02:00"),
                       ("date", "2026-12-31"), ("local", "2026-01-05T09:30:00")]:
        save("server_dates", name, text)
    save("handover", "nul", b"\x00/home/user\x00/usr/bin/orvanta-global\x00--server\x00"
         b"https://api.orvanta.example/")
    save("handover", "bar", b"\x01C:\\Users\\u|orvanta-global.exe|/jobs/42?unread=1")


def record_vehicle_files(build):
    source = ROOT / "tests" / "requests" / "data"
    for name in ["vehicles-valid.json", "vehicles-bad-index.json", "vehicles-not-a-pair.json"]:
        save("vehicle_file", name, (source / name).read_bytes())
    shipped = json.loads(data_file(build, "vehicles.json"))
    # The shipped file cut to its first brand per type, with the ECU list it needs.
    used, types = set(), {}
    for key, brands in shipped["types"].items():
        types[key] = brands[:1]
        for brand in brands[:1]:
            for model in brand[1][:2]:
                for engine in model[1]:
                    used.update(engine[1])
    for key in types:
        types[key] = [[b[0], b[1][:2]] for b in types[key]]
    order = sorted(used)
    remap = {old: new for new, old in enumerate(order)}
    for brands in types.values():
        for brand in brands:
            for model in brand[1]:
                for engine in model[1]:
                    engine[1] = [remap[i] for i in engine[1]]
    small = compact({"v": 1, "generated": shipped["generated"],
                     "ecus": [shipped["ecus"][i] for i in order], "types": types})
    save("vehicle_file", "shipped-cut", small)
    save("json_cursor", "shipped-cut", small)
    save("json_cursor", "escapes", b'["\\u00e9\\ud83d\\ude97","\\"\\\\\\/\\b\\f\\n\\r\\t",'
         b'{"a":[-0,12,1.5e3,true,false,null]}]')


def main():
    build = (ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build/dev")).resolve()
    binary = build / "bin" / "orvanta-devserver"
    if not binary.exists():
        raise SystemExit(f"{binary} is missing: build it first (make build)")
    server = Server(binary)
    try:
        credits = server.sign_in("credits@orvanta.test", "credits-pass-1234")
        euro = server.sign_in("euro@orvanta.test", "euro-pass-123456")
        record_api(server, credits, euro)
        record_catalogue(server, credits, euro)
        record_events(server, credits)
        record_immo(server, credits, build)
        record_files(server, credits)
        record_jobs(server, credits)
        record_hub(server, credits)
    finally:
        server.stop()
    record_local_state()
    record_texts()
    record_vehicle_files(build)
    total = sum(1 for _ in CORPUS.rglob("*") if _.is_file())
    print(f"{total} seeds in {CORPUS.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
