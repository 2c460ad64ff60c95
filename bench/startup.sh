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
