; reset.s: cold start and system initialisation.
; The reset vector leads through the stub at $FFF6 (which switches the ROM in)
; to kernal_cold: processor port, TED and TIA ports (IOINIT), RAM test and
; low-memory set-up (RAMTAS), RAM vectors (RESTOR, VECTOR), screen editor
; (CINT), autostart modules, then BASIC's cold start at $8000.
; Holding RUN/STOP during a warm reset keeps RAM as it was and enters the
; machine-language monitor.

        .include "kernal.inc"

        .export kernal_cold, ioinit, ramtas, restor, vector, memtop, membot
        .export default_vectors, fkey_defaults, fkey_defaults_len
        .export colour_defaults
        .import cint, monitor_entry, autostart, ted_tab

        .segment "CODE"

kernal_cold:
        sei
        ldx #$ff
        txs
        cld
        jsr ioinit
        ; STOP held on a machine that has been running: keep RAM, go to the monitor
        jsr stop_held
        bne @full
        lda COLDFLAG
        cmp #$a5
        bne @full
        jsr restor
        jsr cint
        cli
        jmp monitor_entry
@full:  jsr ramtas
        jsr restor
        jsr cint
        jsr autostart           ; modules with module number 1 take over here
        cli
        jmp $8000               ; BASIC cold start

; Z=1 when RUN/STOP is down right now.
stop_held:
        lda #$7f
        sta KEYPORT
        lda #$ff
        sta TED_KEYLAT
        lda TED_KEYLAT
        and #$80
        rts

; ---------------------------------------------------------------------------
; IOINIT: processor port, 6529 latch, TIA ports of devices 8 and 9, TED.
ioinit:
        lda #$0f
        sta PDIR
        lda #$08
        sta PORT
        lda #$ff
        sta USRPORT
        sta KEYPORT
        ; both TIA ports: PA output, PB input, only PC bit 6 driven and high
        ldx #TIA8 - TIA9
        jsr @tia
        ldx #0
        jsr @tia
        ; TED registers $FF00-$FF19
        lda #$80
        sta TED_SNDCTL          ; reset the noise generator
        ldx #0
@ted:   lda ted_tab,x
        sta TED_T1LO,x
        inx
        cpx #$1a
        bne @ted
        lda TED_IRQ             ; acknowledge whatever was pending
        sta TED_IRQ
        rts
@tia:   lda #$ff
        sta TIA9 + TIA_DDRA,x
        lda #0
        sta TIA9 + TIA_DDRB,x
        sta TIA9 + TIA_PA,x
        lda #$40
        sta TIA9 + TIA_DDRC,x
        sta TIA9 + TIA_PC,x
        rts

; ---------------------------------------------------------------------------
; RAMTAS: clear the system RAM, size memory, set MEMTOP/MEMBOT, install the
; reset stub below the ROM, the RAM helpers, function-key strings and colours.
ramtas:
        lda #0
        tax
@clr:   sta a:$0002,x           ; absolute: $0100-$0101 too, never the port at $00/$01
        sta $0200,x
        sta $0300,x
        sta $0400,x
        sta $0700,x
        inx
        bne @clr
        ldx #$0509 - $0500
@clr5:  sta $0500,x
        inx
        bne @clr5
        ; the stack page below the stack (conversion buffer, colour table)
        ldx #$22
@clr1:  sta $0100,x
        dex
        bpl @clr1
        ; memory size: 16 K mirrors $0000 at $4000, 32 K mirrors $0000 at $8000
        ldy #$fd                ; assume 64 K: top $FD00
        lda $3ff0
        pha
        lda $7ff0
        pha
        lda #$5a
        sta $3ff0
        lda #$a5
        sta $7ff0
        lda $3ff0
        cmp #$5a
        beq @not16
        ldy #$40                ; 16 K
        bne @sized
@not16: lda #$c3                ; writes reach RAM even under the ROM
        sta $fff0
        lda $7ff0
        cmp #$a5
        beq @sized              ; 64 K: $7FF0 kept its value
        ldy #$80                ; 32 K
@sized: pla
        sta $7ff0
        pla
        sta $3ff0
        ldx #0
        clc
        jsr memtop
        ldx #0
        ldy #$10
        clc
        jsr membot
        ; the reset stub and vectors under the ROM, for a reset with RAM mapped in
        ldx #7
@stub:  lda $fff6,x
        sta $fff6,x
        dex
        bpl @stub
        ; helper that reads a byte under the ROM: LDA (zp),Y with RAM visible
        ldx #kludes_len - 1
@kl:    lda kludes_code,x
        sta KLUDES,x
        dex
        bpl @kl
        ; function keys
        ldx #fkey_defaults_len - 1
@fk:    lda fkey_defaults,x
        sta KEYBUF,x
        dex
        bpl @fk
        ; colour table
        ldx #15
@col:   lda colour_defaults,x
        sta COLTAB,x
        dex
        bpl @col
        lda #$a5
        sta COLDFLAG
        rts

; Copied to KLUDES: LDA (zp),Y from RAM with interrupts held off; callers
; put the zero-page pointer's address into KLUDES+6 first.
kludes_code:
        php
        sei
        sta TED_RAMSEL
        lda (STAL),y
        sta TED_ROMSEL
        plp
        rts
kludes_len = * - kludes_code

; ---------------------------------------------------------------------------
; RESTOR: the 16 KERNAL vectors from ROM.
restor:
        ldx #<default_vectors
        ldy #>default_vectors
        clc
; VECTOR: C=1 copies the vectors to (X/Y), C=0 copies (X/Y) into the vectors.
; Interrupts are held off meanwhile: an IRQ between the two bytes of CINV
; would go to an address made of the old and the new vector.
vector:
        php
        sei
        stx TMP2
        sty TMP2 + 1
        ldy #31
@loop:  bcs @out
        lda (TMP2),y            ; nothing is written to the table read:
        sta ITIME,y             ; RESTOR's lies in ROM, over RAM
        bcc @next
@out:   lda ITIME,y
        sta (TMP2),y
@next:  dey
        bpl @loop
        plp
        rts

; MEMTOP: C=1 reads the top of memory into X/Y, C=0 sets it from X/Y.
memtop:
        bcc @set
        ldx MSIZ
        ldy MSIZ + 1
@set:   stx MSIZ
        sty MSIZ + 1
        rts

; MEMBOT: C=1 reads the bottom of memory into X/Y, C=0 sets it from X/Y.
membot:
        bcc @set
        ldx MEMSTR
        ldy MEMSTR + 1
@set:   stx MEMSTR
        sty MEMSTR + 1
        rts

        .segment "RODATA"

        .import irq_default, itime_default, brk_default
        .import k_open, k_close, k_chkin, k_chkout, k_clrchn, k_basin, k_bsout
        .import k_stop, k_getin, k_clall, k_load, k_save

default_vectors:
        .word itime_default     ; ITIME
        .word irq_default       ; CINV
        .word brk_default       ; CBINV
        .word k_open
        .word k_close
        .word k_chkin
        .word k_chkout
        .word k_clrchn
        .word k_basin
        .word k_bsout
        .word k_stop
        .word k_getin
        .word k_clall
        .word brk_default       ; USRCMD
        .word k_load
        .word k_save

        .segment "FKEYTAB"
; $F3D2, also read by programs that restore the keys when they end: the
; power-on function keys, the 8 lengths, then the strings back to back, in
; the layout of KEYBUF.
fkey_defaults:
        .byte fk1e - fk1, fk2e - fk2, fk3e - fk3, fk4e - fk4
        .byte fk5e - fk5, fk6e - fk6, fk7e - fk7, fk8e - fk8
fk1:    .byte "GRAPHIC"
fk1e:
fk2:    .byte "DLOAD", $22
fk2e:
fk3:    .byte "DIRECTORY", $0d
fk3e:
fk4:    .byte "SCNCLR", $0d
fk4e:
fk5:    .byte "DSAVE", $22
fk5e:
fk6:    .byte "RUN", $0d
fk6e:
fk7:    .byte "LIST", $0d
fk7e:
fk8:    .byte "HELP", $0d
fk8e:
fkey_defaults_len = * - fkey_defaults
        .assert fkey_defaults = FKEYTAB, error, "function-key table moved"
        .assert fkey_defaults_len = 58, error, "function-key table size"

        .segment "RODATA"


; Attribute for each of the 16 colour codes (colour number + luminance).
colour_defaults:
        .byte $00, $71, $32, $63, $44, $35, $46, $77
        .byte $48, $29, $5a, $6b, $5c, $6d, $2e, $5f
