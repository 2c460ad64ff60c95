#!/usr/bin/env bash
# Runs every benchmark against the optimised build and prints each figure beside its reference
# measured in the same run (these machines are shared: only ratios mean something).
set -euo pipefail

build=$(realpath "${1:-build/release}")
here=$(dirname "$(realpath "$0")")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" BENCH_SCRATCH="$scratch"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

echo "== Start-up and idle memory (Xvfb) =="
# Inside a session bus, as on a desktop (without one, D-Bus clients try to launch one).
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash "$here/startup.sh" "$build" 2> >(grep -v "dbus-daemon" >&2)

for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo
  echo "== $(basename "$bench") =="
  "$bench" --benchmark_format=json --benchmark_out="$scratch/bench.json" >/dev/null 2>&1
  python3 "$here/report.py" "$scratch/bench.json"
done

# Whole-program figures that print their own comparison lines.
for figures in "$build"/bench/figures_*; do
  [ -f "$figures" ] && [ -x "$figures" ] || continue
  echo
  echo "== $(basename "$figures") =="
  ORV_TEST_BIN_DIR="$build/bin" "$figures"
done
