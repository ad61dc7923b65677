#!/bin/sh
# Builds the web page into DIR/site (default build-web): the Debian sources
# of its libraries first (scripts/fetch-web-sources.sh), then the core and
# the browser host with emscripten. With --for-test (the native build's page
# for the web test) a failure leaves no page and is reported, but does not
# stop the rest of the build: the web test then fails and says so.
set -eu
dir=${1:-build-web}
jobs=${2:-2}
if [ "${3:-}" = "--for-test" ]; then
    sh "$0" "$dir" "$jobs" && exit 0
    rm -f "$dir/site/tedbox.wasm"
    echo "tedbox: the web page could not be built (see above); the web test will fail" >&2
    exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# Debian's emcc runs Node.js, which finds Debian's own modules (acorn) here.
if [ -d /usr/share/nodejs ]; then
    export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
fi
sh "$root/scripts/fetch-web-sources.sh" "$dir/deps"
emcmake cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTEDBOX_WEB_DEPS="$dir/deps" >/dev/null
# A failed build leaves no page behind that could pass for this one.
cmake --build "$dir" -j "$jobs" || { rm -f "$dir/site/tedbox.wasm"; exit 1; }
