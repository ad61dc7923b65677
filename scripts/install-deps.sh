#!/bin/sh
# Installs the Debian packages the build and the tests need, skipping what is
# already there. Runs apt-get update once, only when something is missing.
set -eu
packages="cmake g++ make pkg-config python3 cc65 console-setup-linux libsdl2-dev libadplug-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev"
if [ "${1:-}" = "--test" ]; then
    # Peers the tests compare with, and a virtual display with a window manager
    # and xdotool for the window tests.
    packages="$packages cc1541 cbmconvert xvfb xauth xdotool openbox"
fi
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--web" ]; then
    # The web build (emscripten, and dpkg-source for its libraries' Debian
    # sources) and the browser its test opens.
    packages="$packages emscripten dpkg-dev chromium"
fi
missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
if ! command -v apt-get >/dev/null 2>&1; then
    echo "tedbox: these packages are missing and apt-get is not available:$missing" >&2
    echo "tedbox: install them with your system's package manager, then run make again." >&2
    exit 1
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "tedbox: installing$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
