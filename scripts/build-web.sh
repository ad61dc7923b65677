#!/bin/sh
# Builds the web page into DIR/site (default build-web): the Debian sources
# of its libraries first (scripts/fetch-web-sources.sh), then the core and
# the browser host with emscripten.
set -eu
dir=${1:-build-web}
jobs=${2:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
# Debian's emcc runs Node.js, which finds Debian's own modules (acorn) here.
if [ -d /usr/share/nodejs ]; then
    export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
fi
sh "$root/scripts/fetch-web-sources.sh" "$dir/deps"
emcmake cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTEDBOX_WEB_DEPS="$dir/deps" >/dev/null
cmake --build "$dir" -j "$jobs"
