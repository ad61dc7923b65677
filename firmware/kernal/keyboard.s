; keyboard.s: keyboard matrix scan, key decoding, the keyboard buffer and
; function-key strings, GETIN from the keyboard, STOP and DEFKEY.
; The scan selects one column at a time with a 0 bit in the $FD30 latch and
; reads the row bits from the TED's $FF08 latch (0 = key down). $FF08 is
; written with $FF so that the joystick lines stay out of the keyboard scan.
; Key index = 8 x column + row; SHIFT (15), CTRL (58) and C= (61) are modifiers.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export scnkey, key_logic, kbd_get, k_stop, defkey_impl
        .import k_clrchn, index_bit

        .segment "KBDCODE"

; SCNKEY: scan the whole matrix. A key that went down since the last scan
; is queued (so a fast typist's next key counts while the last one is still
; held); a key held on its own repeats.
scnkey:
        lda #0
        sta SHFLAG
        lda #KEY_NONE
        sta KEYNEW
        sta KEYANY
        sta KEYNEXT
        ldx #0                  ; key index
        ldy #0                  ; column
        lda #$fe
        sta TMPKEY              ; column mask
@col:   lda TMPKEY
        sta KEYPORT
        lda #$ff
        sta TED_KEYLAT
        lda TED_KEYLAT
        eor #$ff                ; 1 = down
        sta KSCAN
        lda KEYPREV,y
        eor #$ff
        and KSCAN
        sta KFRESH
        lda KSCAN
        sta KEYPREV,y
        tya
        pha
        ldy #8
@row:   lsr KFRESH
        php                     ; C = went down just now
        lsr KSCAN
        bcc @skip
        cpx #15
        beq @shift
        cpx #58
        beq @ctrl
        cpx #61
        beq @cbm
        lda KEYANY
        cmp #KEY_NONE
        bne @any
        stx KEYANY
@any:   plp
        bcc @next
        lda KEYNEW
        cmp #KEY_NONE
        bne @second
        stx KEYNEW
        jmp @next
@second:
        stx KEYNEXT             ; a second new key: its turn comes next scan
        jmp @next
@shift: lda #1
        bne @mod
@ctrl:  lda #4
        bne @mod
@cbm:   lda #2
@mod:   ora SHFLAG
        sta SHFLAG
@skip:  plp
@next:  inx
        dey
        bne @row
        pla
        tay
        iny
        sec
        rol TMPKEY
        bcs @col
        lda #$ff
        sta KEYPORT
        ; a second key that went down in the same scan counts as new next time
        ldx KEYNEXT
        cpx #KEY_NONE
        beq @one
        jsr index_bit
        eor #$ff
        and KEYPREV,y
        sta KEYPREV,y
@one:
        ; SHIFT + C= switches the character set, once per press
        lda SHFLAG
        and #3
        cmp #3
        bne @nocase
        lda LSTSHF
        and #3
        cmp #3
        beq @nocase
        bit MODE
        bmi @nocase
        lda TED_CHBASE
        eor #$04
        sta TED_CHBASE
@nocase:
        lda SHFLAG
        sta LSTSHF
        ldx KEYNEW
        cpx #KEY_NONE
        beq @nonew
        stx SFDX                ; a new press
        stx LSTX
        lda #16
        sta DELAY
        lda #4
        sta KOUNT
        lda STPFLG
        beq @decode
        lda #0                  ; a new key ends a CTRL-S pause
        sta STPFLG
        rts
@nonew: ldx LSTX                ; still holding the key of the last press?
        cpx #KEY_NONE
        beq @other
        jsr index_bit
        and KEYPREV,y
        beq @other
        ldx LSTX
        stx SFDX
        jmp @held
@other: ldx KEYANY              ; an older key is left (or none at all)
        stx SFDX
        stx LSTX
        lda #16
        sta DELAY
        lda #4
        sta KOUNT
        rts
@held:  bit RPTFLG
        bmi @rpt                ; every key repeats
        bvs @done               ; no key repeats
        ldy #rpt_keys_len - 1
@rk:    txa
        cmp rpt_keys,y
        beq @rpt
        dey
        bpl @rk
@done:  rts
@rpt:   lda DELAY
        beq @rate
        dec DELAY
        bne @done
        beq @decode
@rate:  dec KOUNT
        bne @done
        lda #4
        sta KOUNT
@decode:
        jmp (KEYLOG)

; Default KEYLOG: pick the table for the modifiers, decode, queue.
key_logic:
        lda SHFLAG
        ldx #6
        and #4
        bne @tab                ; any combination with CTRL
        ldx #2
        lda SHFLAG
        lsr
        bcs @tab                ; SHIFT (also SHIFT + C=)
        ldx #4
        lsr
        bcs @tab                ; C=
        ldx #0
@tab:   lda key_tables,x
        sta KEYTAB
        lda key_tables + 1,x
        sta KEYTAB + 1
        ldy SFDX
        lda (KEYTAB),y
        cmp #$ff
        beq @none
        cpx #6
        bne @notctl
        cpy #13                 ; CTRL + S: pause output
        bne @notctl
        ldx STPDSB
        bne @notctl
        lda #$ff
        sta STPFLG
        rts
@notctl:
        cmp #$85
        bcc @put
        cmp #$8d
        bcs @put
        ; a function key plays its string (a held key does not restart it)
        ldy KYNDX
        bne @none
        sbc #$85 - 1            ; carry is clear here
        tax
        ldy fkey_number,x
        lda KEYBUF,y
        beq @none
        sta KYNDX
        lda #0
        clc
@sum:   dey
        bmi @start
        adc KEYBUF,y
        bcc @sum
@start: sta KEYIDX
@none:  rts
@put:   ldx NDX
        cpx XMAX
        bcs @none
        sta KEYD,x
        inc NDX
        rts

        .segment "KEYGET"
; $D8C1, also called by programs: GETIN from the keyboard, the next
; character of a playing function-key string, else of the keyboard buffer;
; 0 when there is none. C=0; X and Y are preserved.
kbd_get:
        php
        sei
        txa
        pha
        tya
        pha
        lda KYNDX
        beq @buf
        ldx KEYIDX
        lda PKYBUF,x
        inc KEYIDX
        dec KYNDX
        jmp @got
@buf:   lda NDX
        beq @got
        ldy KEYD
        ldx #0
@shift: lda KEYD + 1,x
        sta KEYD,x
        inx
        cpx #9
        bne @shift
        dec NDX
        tya
@got:   sta TMPKEY              ; the scan's temp: free while interrupts are off
        pla
        tay
        pla
        tax
        lda TMPKEY
        plp
        clc
        and #$ff                ; Z and N for the character
        rts
        .assert kbd_get = KEYGET, error, "key fetch moved"

        .segment "KBDCODE"

; STOP: Z=1 when RUN/STOP was down at the last clock tick; then the default
; channels are restored and the keyboard buffer is emptied.
k_stop:
        lda STKEY
        cmp #$7f
        bne @no
        php
        jsr k_clrchn
        lda #0
        sta NDX
        sta KYNDX
        plp
@no:    rts

; DEFKEY: define function key KEYNUM (0-7) as the A bytes at ($22).
; C=1 when the 128-byte key area has no room.
KEYNUM_ = $76
DKPTR_  = $22
defkey_impl:
        sta SEDT2               ; new length
        ldx KEYNUM_
        cpx #8
        bcc @k
@f0:    sec
        rts
@k:
        ; total of the other keys' strings plus the new one
        ldy #7
        lda #0
        clc
@tot:   adc KEYBUF,y
        dey
        bpl @tot
        sec
        sbc KEYBUF,x
        clc
        adc SEDT2
        bcs @f0
        cmp #PKYBUF_LEN + 1
        bcs @f0
        sta SEDT1               ; total afterwards
        ; offset of key X = sum of the lengths before it
        lda #0
        ldy #0
@off:   cpy KEYNUM_
        beq @gotoff
        clc
        adc KEYBUF,y
        iny
        bne @off
@gotoff:
        sta TMPKEY              ; start of key X's string
        clc
        adc KEYBUF,x
        sta CIRSEG              ; end of the old string = start of the tail
        ; tail length = old total - tail start
        ldy #7
        lda #0
        clc
@ot:    adc KEYBUF,y
        dey
        bpl @ot
        sec
        sbc CIRSEG
        tay                     ; tail length
        lda KEYBUF,x
        cmp SEDT2
        beq @copy
        bcc @grow
        ; shrink: move the tail down, first byte first
        lda TMPKEY
        clc
        adc SEDT2
        tax                     ; destination
        sty SEDT1
        ldy CIRSEG              ; source
@dn:    lda SEDT1
        beq @copy
        lda PKYBUF,y
        sta PKYBUF,x
        inx
        iny
        dec SEDT1
        jmp @dn
@grow:  ; move the tail up, last byte first
        tya
        beq @copy
        clc
        adc CIRSEG
        tax                     ; source end + 1
        dex
        lda SEDT2
        sec
        ldy KEYNUM_
        sbc KEYBUF,y            ; growth
        sta SEDT1
        txa
        clc
        adc SEDT1
        tay                     ; destination of the last byte
        lda CIRSEG
        sta SEDT1
@up:    lda PKYBUF,x
        sta PKYBUF,y
        dey
        cpx SEDT1
        beq @copy
        dex
        jmp @up
@copy:  ldx KEYNUM_
        lda SEDT2
        sta KEYBUF,x
        lda #DKPTR_             ; the string may lie under the ROM
        sta KLUDES_ZP
        ldx TMPKEY
        ldy #0
@cp:    cpy SEDT2
        beq @ok
        jsr KLUDES
        sta PKYBUF,x
        inx
        iny
        bne @cp
@ok:    lda #0
        sta KYNDX
        clc
        rts

        .segment "RODATA"

; Keys that repeat when RPTFLG is 0: INST/DEL, the cursor keys, SPACE.
rpt_keys:
        .byte 0, 40, 43, 48, 51, 60
rpt_keys_len = * - rpt_keys

; Function-key code $85-$8C -> key number 0-7.
fkey_number:
        .byte 0, 2, 4, 6, 1, 3, 5, 7

key_tables:
        .word keys_plain, keys_shift, keys_cbm, keys_ctrl

; Decode tables by key index; $FF = no character (modifier or unused).
keys_plain:
        .byte $14, $0d, $5c, $8c, $85, $89, $86, $40
        .byte $33, $57, $41, $34, $5a, $53, $45, $ff
        .byte $35, $52, $44, $36, $43, $46, $54, $58
        .byte $37, $59, $47, $38, $42, $48, $55, $56
        .byte $39, $49, $4a, $30, $4d, $4b, $4f, $4e
        .byte $11, $50, $4c, $91, $2e, $3a, $2d, $2c
        .byte $9d, $2a, $3b, $1d, $1b, $3d, $2b, $2f
        .byte $31, $13, $ff, $32, $20, $ff, $51, $03
keys_shift:
        .byte $94, $8d, $a9, $88, $8a, $87, $8b, $ba
        .byte $23, $d7, $c1, $24, $da, $d3, $c5, $ff
        .byte $25, $d2, $c4, $26, $c3, $c6, $d4, $d8
        .byte $27, $d9, $c7, $28, $c2, $c8, $d5, $d6
        .byte $29, $c9, $ca, $5e, $cd, $cb, $cf, $ce
        .byte $11, $d0, $cc, $91, $3e, $5b, $dd, $3c
        .byte $9d, $c0, $5d, $1d, $1b, $5f, $db, $3f
        .byte $21, $93, $ff, $22, $a0, $ff, $d1, $83
keys_cbm:
        .byte $94, $8d, $a8, $88, $8a, $87, $8b, $a4
        .byte $96, $b3, $b0, $97, $ad, $ae, $b1, $ff
        .byte $98, $b2, $ac, $99, $bc, $bb, $a3, $bd
        .byte $9a, $b7, $a5, $9b, $bf, $b4, $b8, $be
        .byte $29, $a2, $b5, $30, $a7, $a1, $b9, $aa
        .byte $11, $af, $b6, $91, $3e, $5b, $dc, $3c
        .byte $9d, $df, $5d, $1d, $1b, $de, $a6, $3f
        .byte $81, $93, $ff, $95, $a0, $ff, $ab, $83
keys_ctrl:
        .byte $ff, $ff, $1c, $ff, $ff, $ff, $ff, $ff
        .byte $1c, $17, $01, $9f, $1a, $13, $05, $ff
        .byte $9c, $12, $04, $1e, $03, $06, $14, $18
        .byte $1f, $19, $07, $9e, $02, $08, $15, $16
        .byte $12, $09, $0a, $92, $0d, $0b, $0f, $0e
        .byte $ff, $10, $0c, $ff, $84, $1b, $ff, $82
        .byte $ff, $ff, $1d, $ff, $1b, $06, $ff, $ff
        .byte $90, $ff, $ff, $05, $ff, $ff, $11, $ff
