#!/bin/sh
# Assembles the built-in ROM images with ca65/ld65.
# Usage: firmware/build.sh OUTDIR
# Produces OUTDIR/basic.bin, kernal.bin, 3p1_lo.bin, 3p1_hi.bin (16384 bytes each).
# Each image folder (kernal, basic, function) holds its .s sources and a link.cfg;
# ld65 runs inside OUTDIR so the file names in link.cfg land there.
set -eu
src=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Character ROM: drawn as text, converted to binary for the KERNAL image.
if [ -f "$src/charset/mkcharset.py" ]; then
    python3 "$src/charset/mkcharset.py" "$src/charset" "$out/charset.bin"
fi

# BASIC first: the KERNAL image includes its overflow code (basic_hi.bin).
for image in basic kernal function; do
    mkdir -p "$out/obj/$image"
    objs=""
    for s in "$src/$image"/*.s; do
        [ -e "$s" ] || continue
        o="$out/obj/$image/$(basename "$s" .s).o"
        ca65 --cpu 6502X -I "$src/include" -I "$src/$image" -I "$out" --bin-include-dir "$out" \
             -o "$o" "$s"
        objs="$objs $o"
    done
    (cd "$out" && ld65 -C "$src/$image/link.cfg" -m "obj/$image.map" $objs)
    if [ "$image" = basic ]; then
        # BASIC's exported addresses as B_name = $addr, for the KERNAL's and the
        # function ROM's calls into BASIC (basic_syms.inc in OUTDIR).
        sed -n '/^Exports list by name:/,/^Exports list by value:/p' "$out/obj/basic.map" |
            awk '{ for (i = 1; i + 1 <= NF; i += 3)
                       if ($i ~ /^[a-z][a-z0-9_]*$/ && $(i+1) ~ /^[0-9A-F]+$/)
                           printf "B_%s = $%s\n", $i, substr($(i+1), 3) }' \
            > "$out/basic_syms.inc"
    fi
done

for f in basic kernal 3p1_lo 3p1_hi; do
    size=$(wc -c < "$out/$f.bin")
    if [ "$size" -ne 16384 ]; then
        echo "firmware: $f.bin is $size bytes, expected 16384" >&2
        exit 1
    fi
done
