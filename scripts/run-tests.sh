#!/usr/bin/env bash
# Runs every test headless: a throwaway HOME and runtime folder, an X server for the tests that
# need a real window system, a private D-Bus session with an unlocked keyring for the credential
# store, and a null audio sink. Exits with CTest's status.
set -euo pipefail

build_dir=$(realpath "${1:-build/dev}")
shift || true

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS
# Inside this wrapper the credential store must work: tests that need it fail instead of skipping.
export ORV_REQUIRE_KEYRING=1

exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  printf %s ci-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-level=error \
    -L module-native-protocol-unix -L "module-null-sink sink_name=ci_null" >/dev/null 2>&1 &
  pa=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  ctest --test-dir "$0" --output-on-failure -j2 "$@"; rc=$?
  kill $pa 2>/dev/null; wait $pa 2>/dev/null
  exit $rc' "$build_dir" "$@"
