#!/usr/bin/env bash
# Starts the local server with demo data and opens the client on it, in a profile of its own
# (build/demo-profile) so the demo never touches the user's own settings. The server stops when
# the client window closes.
set -euo pipefail

build_dir=$(realpath "${1:-build/release}")
app="$build_dir/bin/orvanta-global"
server="$build_dir/bin/orvanta-devserver"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: run 'make demo' from a desktop session (or under xvfb-run)."
  exit 1
fi

# A fixed port, so the server address stored in the demo profile stays right from one run to
# the next; ORV_DEMO_PORT picks another one when this one is taken.
demo_port=${ORV_DEMO_PORT:-47800}
log=$(mktemp)
"$server" --port "$demo_port" --seed demo --simulate=4 >"$log" 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q '^listening on port' "$log" && break
  sleep 0.1
done
port=$(sed -n 's/^listening on port \([0-9]*\)$/\1/p' "$log")
if [ -z "$port" ]; then
  echo "The local server did not start on port $demo_port (is it taken? set ORV_DEMO_PORT=<port>)."
  exit 1
fi

echo "Local server on http://127.0.0.1:$port (demo data; more accounts in devserver/README.md)"
echo "Sign in with:  e-mail credits@orvanta.test   password credits-pass-1234"
echo "          or:  e-mail euro@orvanta.test      password euro-pass-123456"
echo "Codes of registration, verification and password recovery: http://127.0.0.1:$port/_dev/outbox"
export XDG_DATA_HOME="$build_dir/demo-profile/data" XDG_CONFIG_HOME="$build_dir/demo-profile/config"
"$app" --server "http://127.0.0.1:$port"
