#!/bin/sh
# Builds the firmware images into OUTDIR.
# During development several people edit firmware/ at once; when the working
# tree does not assemble and we are not in CI, fall back to the firmware of the
# last commit (with a warning) so that the rest of the build goes on.
# Usage: build_firmware.sh SOURCE_DIR OUTDIR
set -u
src=$1
out=$2
log=$(mktemp)
if sh "$src/firmware/build.sh" "$out" >"$log" 2>&1; then
    cat "$log"; rm -f "$log"; exit 0
fi
cat "$log" >&2; rm -f "$log"
if [ "${CI:-}" = "true" ] || [ "${TEDBOX_STRICT_FIRMWARE:-}" = "1" ]; then
    exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if git -C "$src" archive HEAD firmware 2>/dev/null | tar -x -C "$tmp" 2>/dev/null &&
   sh "$tmp/firmware/build.sh" "$out" >/dev/null 2>&1; then
    echo "WARNING: firmware in the work tree does not assemble; using the last commit's firmware" >&2
    exit 0
fi
exit 1
