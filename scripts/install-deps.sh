#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and the demo need.
# Idempotent: when everything is present it only checks and returns.
# --fuzz adds what `make fuzz` needs on top: clang, libFuzzer with the sanitizer runtimes, and
# llvm-symbolizer for readable crash reports.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ ccache make pkg-config
  # Qt 6 and the libraries the client links
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-websockets-dev qt6-httpserver-dev
  qt6-multimedia-dev qt6-svg-dev libqt6sql6-sqlite libqt6svg6
  qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0 libicu-dev libssl-dev
  # headless tests: display, private session bus with a keyring, audio sink
  xvfb xauth dbus-daemon gnome-keyring pulseaudio pulseaudio-utils
  # fonts (Inter is also shipped inside the program)
  fonts-inter-variable fonts-inter fonts-dejavu-core
  # integration and cross-checks
  openssl curl xdotool
  # the payment page test: a headless browser (driven by puppeteer-core from npm) and the PDF
  # text reader that checks the saved invoice
  chromium poppler-utils
  # benchmarks
  libbenchmark-dev hyperfine time python3
)
# The SignalR conformance test runs the official JavaScript client: Node.js with npm, from
# Debian unless a Node.js with its own npm is already installed.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
