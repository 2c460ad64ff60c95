#!/usr/bin/env bash
# Cost at rest: the client signed in to the local server (simulated technician on) for
# ORV_SOAK_MINUTES minutes (default 30) while ORV_SOAK_EVENTS events (default 10000) arrive
# through the control API. Prints resident memory and open descriptors at the start, after the
# first minute and at the end; exits non-zero when memory grew by more than 10 MB after the first
# minute, when open files or sockets grew, or when the client fell behind or ended.
#
# Runs like the tests: a throwaway home, an X server, a private D-Bus session with an unlocked
# keyring and a null audio sink, so tones and the credential store behave as on a desktop.
set -euo pipefail

build_dir=$(realpath "${1:-build/release}")
here=$(dirname "$(realpath "$0")")

for program in orvanta-global orvanta-devserver; do
  if [ ! -x "$build_dir/bin/$program" ]; then
    echo "soak: $build_dir/bin/$program is missing (build it first)" >&2
    exit 2
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" SOAK_SCRATCH="$scratch"
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  printf %s soak-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-level=error \
    -L module-native-protocol-unix -L "module-null-sink sink_name=soak_null" >/dev/null 2>&1 &
  pa=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  python3 "$0" "$1"; rc=$?
  kill $pa 2>/dev/null; wait $pa 2>/dev/null
  exit $rc' "$here/soak.py" "$build_dir" 2> >(grep -v "dbus-daemon" >&2)
