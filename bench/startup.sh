#!/usr/bin/env bash
# Inside an X server: cold start to the first painted window (median of 10) of the client and
# of the minimal Qt window, then the peak resident memory of each window left idle.
set -euo pipefail

build=$1
app="$build/bin/orvanta-global"
hello="$build/bench/hello-window"
json="$BENCH_SCRATCH/startup.json"

ORVANTA_EXIT_AFTER_FIRST_PAINT=1 hyperfine -N --style none --warmup 3 --runs 10 \
  --export-json "$json" --command-name client "$app" --command-name hello-window "$hello" \
  >/dev/null

python3 - "$json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
client, hello = results["client"]["median"], results["hello-window"]["median"]
print(f"cold start to first paint, median of 10: client {client*1000:.1f} ms, "
      f"minimal window {hello*1000:.1f} ms, ratio {client/hello:.2f} (target <= 1.5)")
PY

# Start to the interactive sign-in screen (services started, session known, form painted), with
# the local server as the configured server, against the same minimal window.
server_log="$BENCH_SCRATCH/server.log"
"$build/bin/orvanta-devserver" --port 0 >"$server_log" &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^listening on port' "$server_log" && break
  sleep 0.1
done
port=$(sed -n 's/^listening on port \([0-9]*\)$/\1/p' "$server_log")
ORVANTA_EXIT_WHEN_INTERACTIVE=1 hyperfine -N --style none --warmup 3 --runs 10 \
  --export-json "$BENCH_SCRATCH/signin.json" \
  --command-name client "$app --server http://127.0.0.1:$port" \
  --command-name hello-window "env ORVANTA_EXIT_AFTER_FIRST_PAINT=1 $hello" >/dev/null
python3 - "$BENCH_SCRATCH/signin.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
client, hello = results["client"]["median"], results["hello-window"]["median"]
print(f"start to the interactive sign-in screen, median of 10: client {client*1000:.1f} ms, "
      f"minimal window {hello*1000:.1f} ms, ratio {client/hello:.2f} (target <= 1.25)")
PY

# Peak resident memory of a window left idle for two seconds after it appeared.
peak_rss() {
  "$@" &
  local pid=$!
  sleep 2
  local kb
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$kb"
}
client_kb=$(peak_rss "$app")
hello_kb=$(peak_rss "$hello")
awk -v c="$client_kb" -v h="$hello_kb" 'BEGIN {
  printf "peak RSS of the idle window: client %.1f MB, minimal window %.1f MB, ratio %.2f (target <= 60 MB)\n",
         c / 1024, h / 1024, c / h }'
