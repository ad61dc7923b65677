#!/bin/sh
# Builds the seed inputs under fuzz/corpus/<target>/: D64 images made with
# cc1541 (an independent tool), tapes and snapshots written by tedbox-run,
# and hand-written command lines. The results are committed; run this again
# only to change them.
#
#   sh fuzz/corpus/make_corpus.sh BUILDDIR     (BUILDDIR holds tedbox-run)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
run=$(cd "$1" && pwd)/tedbox-run
command -v cc1541 >/dev/null || { echo "make_corpus: needs cc1541" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- D64 images ---------------------------------------------------------------
printf '\001\010\012\000\231"HELLO"\000\000\000' > hello.prg
head -c 3000 /dev/zero | tr '\0' 'A' > long.seq
printf 'A SHORT USR FILE' > short.usr
cc1541 -n "FUZZ DISK" -i "FZ" -f "HELLO" -w hello.prg -T SEQ -f "LONG" -w long.seq \
    -T USR -P -f "LOCKED" -w short.usr -T DEL -f "GONE" -L files.d64 >/dev/null
cc1541 -n "EMPTY" -i "E1" blank.d64 >/dev/null
# A directory of more than one sector and an open file.
set --
i=0
while [ $i -lt 12 ]; do set -- "$@" -f "FILE$i" -w hello.prg; i=$((i + 1)); done
cc1541 -n "MANY" -i "M2" "$@" -O -f "OPEN" -w short.usr many.d64 >/dev/null
cc1541 -n "HIGH" -i "H3" -r 19 -f "HELLO" -w hello.prg -T SEQ -f "LONG" -w long.seq high.d64 >/dev/null

# The d64 target takes a shape byte and 258-byte records (track, sector,
# data) of the image's non-zero sectors; the file manager takes a kind byte
# and the image from track 18 on, trailing zeros dropped.
python3 - "$here" <<'EOF'
import os, sys
here = sys.argv[1]
def sectors(track):
    return 21 if track <= 17 else 19 if track <= 24 else 18 if track <= 30 else 17
layout = [(t, s) for t in range(1, 36) for s in range(sectors(t))]
def records(img, shape):
    out = bytearray([shape])
    for i, (t, s) in enumerate(layout):
        sec = img[i * 256:(i + 1) * 256]
        if any(sec):
            out += bytes([t, s]) + sec
    return out
os.makedirs(f"{here}/d64", exist_ok=True)
os.makedirs(f"{here}/filemanager", exist_ok=True)
for name in ["files", "blank", "many", "high"]:
    img = open(f"{name}.d64", "rb").read()
    open(f"{here}/d64/{name}", "wb").write(records(img, 0))
    if name == "many":
        open(f"{here}/d64/{name}-both-readonly", "wb").write(records(img, 4 | 8))
    if name == "files":
        r = records(img, 2)
        open(f"{here}/d64/{name}-cut", "wb").write(r[:1] + bytes([0x01, 0x60]) + r[1:])
    if name in ("files", "high"):
        open(f"{here}/filemanager/{name}", "wb").write(b"\x00" + img[91392:].rstrip(b"\x00"))
EOF

# --- Tapes and snapshots, written by the emulator's own firmware --------------
printf '\000\000\001\000\001\000' > T.CTF
"$run" --frames 1500 --tape T.CTF --type '10 PRINT "HI"\nSAVE "HI"\n' \
    --keys SCROLLLOCK@150,NUMLOCK@150 >/dev/null
mkdir -p "$here/tape" "$here/snapshot"
# tape target: mode byte, two bytes of read spacing, the image
printf '\000\040\000' | cat - T.CTF > "$here/tape/saved-program"
printf '\001\040\000' | cat - T.CTF > "$here/tape/saved-program-record"
printf '\001' | cat - T.CTF > "$here/filemanager/tape"
"$run" --frames 200 --type '10 PRINT "HI"\n' --snapshot-out S.C2F >/dev/null
cp S.C2F "$here/snapshot/ready"
head -c 52 S.C2F > "$here/snapshot/ready-head"

# --- Drive: a header file, and names and commands -----------------------------
mkdir -p "$here/drive"
{ printf '\000C64File\000HELLO'; head -c 11 /dev/zero; printf '\000'; cat hello.prg; } > "$here/drive/p00-program"
{ printf '\000C64File\000RECORDS'; head -c 9 /dev/zero; printf '\020'; head -c 64 /dev/zero | tr '\0' 'R'; } > "$here/drive/r00-relative"
printf '\001$\nI\n$0:H*=P\nS:X*\n#\nU1 2 0 18 0\nR:A=B\nHELLO,S,W\nC:COPY=HELLO\n@:HELLO,P,W\nHELLO,S,A\nREL,L,\020\nP\142\002\000\001\nV\nB-P 2 1\nB-A 0 18 5\nB-F 0 18 5\nUI\nN:DISK,ID\n*,R\n' > "$here/drive/commands"
printf '\001HELLO,P,W\nS:HELLO\nHELLO,P,R\nU2 2 0 1 0\n#3\nM-R\nR:HELLO=GONE\n0:*\n:X\n$:*=S\n' > "$here/drive/names"

# --- Monitor lines and host paths -------------------------------------------------
mkdir -p "$here/monitor" "$here/host_paths"
printf 'R\nD 1000\nA 2000\nLDA #$01\nSTA ($FB),Y\nJMP 2000\n\nU 2000\nM 1000 1010 3000\nF 3000 L10 AA\nS 3000 L10 AA\nE 3000 12 34\nH 77 17\nC 1000 L10 3000\nR PC\n' > "$here/monitor/memory"
printf 'N TEST.PRG\nW 1000 1010\nL 2000\nT 3\nP 2\nY\nX\nO=1000 3000\nG=FFF6 FFF0\nGL 20\nZ\nV\n?\nQ\n' > "$here/monitor/files-and-runs"
printf '\000GAMES\\LONGDI~1' > "$here/host_paths/change-directory"
printf '\001*.*' > "$here/host_paths/find"
printf '\002GAMES\\LONGDI~1\\DEEP.P00' > "$here/host_paths/open"
printf '\003C:\\GAMES\\..\\ALONGN~1.D64' > "$here/host_paths/host-path"
printf '\004a long name.d64\nA LONG NAME.D64\nx.y.z\nGAME.PRG\ngame.prg\n' > "$here/host_paths/aliases"
# the same lines on an image
{ printf '\002'; tail -c +2 "$here/drive/commands"; } > "$here/drive/commands-image"
{ printf '\002'; tail -c +2 "$here/drive/names"; } > "$here/drive/names-image"
