; tcbm.s: the bus routines for the disk drives on the TIA parallel ports.
; Device 8's port is at $FEF0, device 9's at $FEC0. Every byte is preceded
; by a code in PA: $81 bus command, $82 secondary address, $83 data byte
; for the drive, $84 byte request. The computer drives PC bit 6 (DAV), the
; drive answers on PC bit 7 (ACK) and reports the byte's status in PB bits
; 0-1 (0 ok, 1 write error, 2 read error or no data, 3 end of data), which
; land in ST ($40 for the end of data). LISTEN and TALK first check that a
; port and a drive are there; USEKDY then remembers the port (bits 4-5) and
; whether the device listens (bit 7) or talks (bit 6). Without a drive,
; ST bit 7 says "device not present". Waits for ACK give up after 65536
; polls so that a port without a drive cannot hang the machine.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export listen_impl, talk_impl, second_impl, tksa_impl, ciout_impl
        .export acptr_impl, unlsn_impl, untlk_impl

PA_     = TIA9 + TIA_PA
PB_     = TIA9 + TIA_PB
PC_     = TIA9 + TIA_PC
DDRA_   = TIA9 + TIA_DDRA

        .segment "LOWCODE"

; LISTEN: A = device.
listen_impl:
        jsr probe
        bcs absent
        lda USEKDY
        ora #$80
        sta USEKDY
        lda #$20
        bne bus_command

; TALK: A = device.
talk_impl:
        jsr probe
        bcs absent
        lda USEKDY
        ora #$40
        sta USEKDY
        lda #$40
bus_command:
        pha
        lda #$81
        sta KDYCMD
        pla
        jsr send_keep
        clc
        rts

; Send code KDYCMD, then byte A, keeping X and Y.
send_keep:
        stx KDATA
        sty KDYNUM
        tay
        lda KDYCMD
        jsr send
        ldx KDATA
        ldy KDYNUM
        rts

absent: lda USEKDY
        and #$3f
        sta USEKDY
        lda STATUS
        ora #$80
        sta STATUS
        rts

; SECOND / TKSA: A = secondary address byte ($60+n, $E0+n, $F0+n).
second_impl:
tksa_impl:
        pha
        bit USEKDY
        bvs @go
        bmi @go
        pla
        jmp absent
@go:    lda #$82
        sta KDYCMD
        pla
        jmp send_keep

; CIOUT: A = data byte for the listening drive. Registers preserved, C=0.
ciout_impl:
        pha
        bit USEKDY
        bmi @go
        jsr absent
        pla
        clc
        rts
@go:    lda #$83
        sta KDYCMD
        pla
        pha
        jsr send_keep
        pla
        clc
        rts

; UNLISTEN / UNTALK: only when the drive listens / talks.
unlsn_impl:
        bit USEKDY
        bpl done
        lda USEKDY
        and #$7f
        sta USEKDY
        lda #$3f
        bne end_command
untlk_impl:
        bit USEKDY
        bvc done
        lda USEKDY
        and #$bf
        sta USEKDY
        lda #$5f
end_command:
        jsr bus_command
done:   clc
        rts

; ACPTR: A = next byte from the talking drive. X/Y preserved, C=0.
acptr_impl:
        bit USEKDY
        bvs @go
        jsr absent
        lda #$0d
        clc
        rts
@go:    stx KDATA
        sty KDYNUM
        jsr port
        lda #$84
        sta PA_,x
        jsr ack_low
        lda #$00
        sta DDRA_,x             ; PA becomes input
        sta PC_,x               ; DAV low: the drive puts the byte in PA
        jsr ack_high
        lda PB_,x
        and #$03
        cmp #$03
        bne @st
        lda #$40                ; end of data
@st:    ora STATUS
        sta STATUS
        lda PA_,x
        sta KDYCMD
        lda #$40
        sta PC_,x               ; DAV high
        jsr ack_low
        lda #$ff                ; close the exchange
        sta DDRA_,x
        lda #$00
        sta PA_,x
        sta PC_,x
        jsr ack_high
        lda #$40
        sta PC_,x
        lda KDYCMD
        ldx KDATA
        ldy KDYNUM
        clc
        rts

; Send code A, then byte Y, to the drive whose port USEKDY names.
send:   jsr port
        sta PA_,x
        jsr ack_low
        tya
        sta PA_,x
        lda #$00
        sta PC_,x               ; DAV low
        jsr ack_high
        lda PB_,x
        and #$03
        ora STATUS
        sta STATUS
        lda #$00
        sta PA_,x
        lda #$40
        sta PC_,x               ; DAV high
        rts

; X = port offset from USEKDY (A kept).
port:   pha
        lda USEKDY
        and #$30
        tax
        pla
        rts

; Wait for ACK (PC bit 7) to go low / high. A kept.
ack_low:
        pha
        lda #0
        sta KDYPRS
        sta KDYTYP
@l:     lda PC_,x
        bpl @ok
        inc KDYPRS
        bne @l
        inc KDYTYP
        bne @l
        jsr timeout
@ok:    pla
        rts
ack_high:
        pha
        lda #0
        sta KDYPRS
        sta KDYTYP
@l:     lda PC_,x
        bmi @ok
        inc KDYPRS
        bne @l
        inc KDYTYP
        bne @l
        jsr timeout
@ok:    pla
        rts
timeout:
        lda STATUS
        ora #$80
        sta STATUS
        rts

; Device A: C=0 when it is 8 or 9 and its port holds a drive; the port
; offset then sits in USEKDY bits 4-5. X is kept.
probe:  stx KDATA
        ldx #TIA8 - TIA9
        cmp #8
        beq @try
        ldx #0
        cmp #9
        bne @no
@try:   lda #$ff
        sta DDRA_,x
        lda #$55                ; a TIA keeps what is written to PA
        sta PA_,x
        lda PA_,x
        cmp #$55
        bne @no
        lda PB_,x               ; PB bit 1 high: no drive behind the port
        and #$02
        bne @no
        lda #$00
        sta PA_,x
        stx KDYCMD
        lda USEKDY
        and #$cf
        ora KDYCMD
        sta USEKDY
        ldx KDATA
        clc
        rts
@no:    ldx KDATA
        sec
        rts
