#!/usr/bin/env bash
# Opens the client. Uses the desktop's display when there is one, otherwise explains how to see
# the window.
set -euo pipefail

build_dir=${1:-build/release}
app="$build_dir/bin/orvanta-global"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start the client from a desktop session, or run it under Xvfb:"
  echo "  xvfb-run -a $app"
  exit 1
fi
exec "$app"
