; misc.s: statements and functions that talk to the machine.
; POKE, SYS (registers from/to $07F2-$07F5), WAIT, the numeric functions
; SGN INT ABS USR FRE POS PEEK and the TED ones (RGR RCLR RLUM JOY), the
; screen and sound statements (SCNCLR COLOR VOL SOUND CHAR GRAPHIC 0), KEY,
; HELP, MONITOR, AUTO, DELETE; the graphics statements, RDOT and RGR run in
; the function ROM (kernal/gfxcall.s, function/graphics.s), which falls back
; on the text-mode routines here when it is not ours; PUDEF
; sets the symbols of PRINT USING (using.s). PEEK reads RAM also under the ROM, the
; counterpart of POKE; the I/O pages read as I/O either way.
; SOUND durations run down in BASIC's 60 Hz hook (ITIME), which then goes on
; to the KERNAL's own handler; a SOUND waits until its voice is free.

        .include "basic.inc"

        .export st_poke, st_sys, st_wait, fn_sgn, fn_int, fn_abs, fn_usr
        .export fn_fre, fn_pos, fn_peek, fn_rgr, fn_rclr, fn_rlum, fn_joy
        .export fn_rdot, st_scnclr, st_color, st_vol, st_sound, st_char
        .export st_graphic, st_nograph, st_key, st_help, st_monitor, st_auto
        .export st_delete, st_pudef, sound_hook_install
        .import getnum, getbyt, getbyt_chkcom, chkcom, frmevl, frmnum, conint
        .import sign, givayf, int_fac, fabs, givuf, sngflt, garbag, getadr
        .import fcerr, error, syntax_error, strout, crdo, frefac, chkstr
        .import print_string, break_check, linget, fndlin, lnkprg, clear_vars
        .import fnd_next, ready, move_down, help_lines, list_args, chkcls, chkopn
        .import fout, set_end

SNDTIME2    = $02EB     ; jiffies left on voice 2 / noise ($02EB/$02EC)
SNDTIME1    = $02ED     ; jiffies left on voice 1 ($02ED/$02EE)

        .segment "CODE"

; POKE address, value
st_poke:
        jsr getnum
        lda LINNUM
        pha
        lda LINNUM + 1
        pha
        jsr getbyt_chkcom
        pla
        sta LINNUM + 1
        pla
        sta LINNUM
        txa
        ldy #0
        sta (LINNUM),y
        rts

; SYS address: A, X, Y and P from SAREG..SPREG, back there afterwards.
st_sys: jsr getnum
        lda #>(@back - 1)
        pha
        lda #<(@back - 1)
        pha
        lda SPREG
        pha
        lda SAREG
        ldx SXREG
        ldy SYREG
        plp
        jmp (LINNUM)
@back:  php
        sta SAREG
        stx SXREG
        sty SYREG
        pla
        sta SPREG
        cld
        rts

; WAIT address, mask[, flip]: until (PEEK(address) XOR flip) AND mask <> 0.
st_wait:
        jsr getnum
        lda LINNUM
        pha
        lda LINNUM + 1
        pha
        jsr getbyt_chkcom
        stx FOUR6
        ldx #0
        jsr CHRGOT
        beq @go
        jsr getbyt_chkcom
@go:    stx SYNTMP
        pla
        sta INDEX1 + 1
        pla
        sta INDEX1
        ldy #0
@loop:  jsr FETCH1
        eor SYNTMP
        and FOUR6
        bne @done
        jsr break_check
        jmp @loop
@done:  rts

; ---------------------------------------------------------------------------
; Numeric functions: FAC holds the argument.

fn_sgn: jsr sign
        tay
        bpl @pos
        jmp givayf              ; A = $FF, Y = $FF: -1
@pos:   lda #0
        jmp givayf

fn_int = int_fac
fn_abs = fabs

fn_usr: jmp USRPOK

fn_fre: jsr garbag
        lda FRETOP
        sec
        sbc STREND
        sta FACHO + 1
        lda FRETOP + 1
        sbc STREND + 1
        sta FACHO
        jmp givuf

fn_pos: sec
        jsr PLOT
        jmp sngflt

fn_peek:
        jsr getadr
        lda LINNUM
        sta INDEX1
        lda LINNUM + 1
        sta INDEX1 + 1
        ldy #0
        jsr FETCH1
        tay
        jmp sngflt

; RGR(x) without the graphics ROM: 0 (GRAPHM stays 0 then).
fn_rgr: ldy GRAPHM
        jmp sngflt

; RCLR(source), RLUM(source): colour (1-16) and luminance of a colour
; source: 0 background, 1 characters, 2 and 3 multicolour, 4 border.
fn_rclr:
        jsr colour_source
        and #$0f
        tay
        iny
        jmp sngflt
fn_rlum:
        jsr colour_source
        lsr
        lsr
        lsr
        lsr
        and #7
        tay
        jmp sngflt
colour_source:
        jsr conint
        cpx #5
        bcs @bad
        lda colour_regs,x
        beq @text
        sta INDEX1
        lda #$ff
        sta INDEX1 + 1
        ldy #0
        lda (INDEX1),y
        rts
@text:  lda COLOR
        rts
@bad:   jmp fcerr

; JOY(port): 0 none, 1 up, 2 up-right ... 8 up-left, +128 fire.
fn_joy: jsr conint
        dex
        cpx #2
        bcs @bad
        php
        sei
        lda #$ff
        sta KEYPORT             ; no keyboard row selected
        lda joy_select,x
        sta TED_KEYLAT
        lda TED_KEYLAT
        plp
        eor #$ff
        pha
        and #$0f
        tay
        lda joy_dirs,y
        sta SYNTMP
        pla
        and joy_fire,x
        beq @nf
        lda #$80
        ora SYNTMP
        sta SYNTMP
@nf:    ldy SYNTMP
        jmp sngflt
@bad:   jmp fcerr

; NO GRAPHICS AREA (the graphics entries of the KERNAL raise it themselves).
fn_rdot:
st_nograph:
        ldx #ER_NOGRAPH
        jmp error

; ---------------------------------------------------------------------------
; Screen and sound.

st_scnclr:
        lda #$93
        jmp CHROUT

; GRAPHIC without the graphics ROM: 0[,1] (text mode; 1 also clears) and
; GRAPHIC CLR work; the bitmap modes are not available.
st_graphic:
        cmp #TK_CLR
        bne @mode
        jmp CHRGET
@mode:  jsr getbyt
        txa
        bne st_nograph
        jsr CHRGOT
        beq @done
        jsr getbyt_chkcom
        txa
        beq @done
        jmp st_scnclr
@done:  rts

; COLOR source, colour[, luminance]
st_color:
        jsr getbyt
        cpx #5
        bcs @bad
        txa
        pha                     ; source
        jsr getbyt_chkcom
        dex
        cpx #16
        bcs @bad
        txa
        pha                     ; colour 0-15
        ldx #0
        jsr CHRGOT
        beq @lum
        jsr getbyt_chkcom
        cpx #8
        bcs @bad
@lum:   txa
        asl
        asl
        asl
        asl
        sta FOUR6
        pla
        ora FOUR6
        tay
        pla
        tax
        lda colour_regs,x
        beq @text
        sta INDEX1
        lda #$ff
        sta INDEX1 + 1
        tya
        ldy #0
        sta (INDEX1),y
        rts
@text:  sty COLOR
        rts
@bad:   jmp fcerr

; VOL n (0-8)
st_vol: jsr getbyt
        cpx #9
        bcs @bad
        stx SYNTMP
        lda TED_SNDCTL
        and #$f0
        ora SYNTMP
        sta TED_SNDCTL
        rts
@bad:   jmp fcerr

; SOUND voice (1-3, 3 = noise), frequency (0-1023), duration (jiffies)
st_sound:
        jsr getbyt
        dex
        cpx #3
        bcs @bad0
        stx CHARAC
        jsr chkcom
        jsr getnum
        lda LINNUM + 1
        cmp #4
        bcc @fok
@bad0:  jmp fcerr
@fok:   pha
        lda LINNUM
        pha
        jsr chkcom
        jsr getnum
        jsr sound_hook_install
        ; wait for the voice to be free
@wait:  lda CHARAC
        beq @w1
        lda SNDTIME2
        ora SNDTIME2 + 1
        jmp @wt
@w1:    lda SNDTIME1
        ora SNDTIME1 + 1
@wt:    beq @free
        jsr break_check
        jmp @wait
@free:  pla
        sta SYNTMP              ; frequency low
        pla
        sta FOUR6               ; frequency high
        ldx CHARAC
        sei
        cpx #0
        bne @v2
        lda SYNTMP
        sta TED_SND1LO
        lda TED_BMBASE
        and #$fc
        ora FOUR6
        sta TED_BMBASE
        lda LINNUM
        sta SNDTIME1
        lda LINNUM + 1
        sta SNDTIME1 + 1
        lda #$10
        bne @on
@v2:    lda SYNTMP
        sta TED_SND2LO
        lda TED_SND2HI
        and #$fc
        ora FOUR6
        sta TED_SND2HI
        lda LINNUM
        sta SNDTIME2
        lda LINNUM + 1
        sta SNDTIME2 + 1
        lda TED_SNDCTL
        and #$9f                ; voice 2 off, noise off
        sta TED_SNDCTL
        lda #$20
        cpx #1
        beq @on
        lda #$40
@on:    ldy LINNUM
        bne @set
        ldy LINNUM + 1
        bne @set
        cli                     ; duration 0: just stop the voice
        rts
@set:   ora TED_SNDCTL
        sta TED_SNDCTL
        cli
        rts
@bad:   jmp fcerr

; Point ITIME at the duration counter (again, if a program reset it).
sound_hook_install:
        lda ITIME
        cmp #<sound_itime
        bne @set
        lda ITIME + 1
        cmp #>sound_itime
        beq @done
@set:   sei
        lda #<sound_itime
        sta ITIME
        lda #>sound_itime
        sta ITIME + 1
        cli
@done:  rts

; 60 Hz: count the sound durations down, switch voices off at 0.
sound_itime:
        lda SNDTIME1
        ora SNDTIME1 + 1
        beq @v2
        lda SNDTIME1
        bne @d1
        dec SNDTIME1 + 1
@d1:    dec SNDTIME1
        lda SNDTIME1
        ora SNDTIME1 + 1
        bne @v2
        lda TED_SNDCTL
        and #$ef
        sta TED_SNDCTL
@v2:    lda SNDTIME2
        ora SNDTIME2 + 1
        beq @done
        lda SNDTIME2
        bne @d2
        dec SNDTIME2 + 1
@d2:    dec SNDTIME2
        lda SNDTIME2
        ora SNDTIME2 + 1
        bne @done
        lda TED_SNDCTL
        and #$9f
        sta TED_SNDCTL
@done:  jmp DEF_ITIME

; CHAR mode, column, row, text[, reverse]: the text at that place.
st_char:
        jsr getbyt              ; mode: only matters for graphics
        jsr getbyt_chkcom
        txa
        pha                     ; column
        jsr getbyt_chkcom
        txa
        pha                     ; row
        jsr chkcom
        jsr frmevl
        jsr chkstr
        lda #0
        sta CHARAC
        jsr CHRGOT
        beq @go
        lda FACMO
        pha
        lda FACLO
        pha
        jsr getbyt_chkcom
        stx CHARAC
        pla
        sta FACLO
        pla
        sta FACMO
@go:    sec
        jsr PLOT                ; the cursor comes back afterwards
        stx TMPLIN
        sty TMPLIN + 1
        pla
        tax
        pla
        tay
        cpx #25
        bcs @bad
        cpy #40
        bcs @bad
        clc
        jsr PLOT
        lda CHARAC
        beq @plain
        lda #$12
        jsr CHROUT
@plain: jsr frefac
        jsr print_string
        lda CHARAC
        beq @back
        lda #$92
        jsr CHROUT
@back:  ldx TMPLIN
        ldy TMPLIN + 1
        clc
        jmp PLOT
@bad:   jmp fcerr

; PUDEF "symbols": filler, comma, point and dollar of PRINT USING (a
; shorter string sets the first ones only).
st_pudef:
        jsr frmevl
        jsr chkstr
        jsr frefac
        cmp #5
        bcc @ok
        lda #4
@ok:    tax
        ldy #0
@loop:  dex
        bmi @done
        jsr FETCH1
        sta PUSYMS,y
        iny
        bne @loop
@done:  rts

KEYIDX_     = TMPLIN    ; KEY listing: key number (LIST's work bytes)
KEYOFS      = TMPLIN + 1 ; offset of its string

; ---------------------------------------------------------------------------
; KEY: list the function keys. KEY n, text: define key n (1-8).
st_key: beq @showkeys
        jmp @define
@showkeys:
        ldx #0                  ; key index
        lda #0
        sta KEYOFS               ; offset of its string in PKYBUF
@list:  stx KEYIDX_
        lda #<key_word
        ldy #>key_word
        jsr strout
        ldx KEYIDX_
        inx
        txa
        ora #'0'
        jsr CHROUT
        lda #','
        jsr CHROUT
        ; the string: printable runs in quotes, others as +CHR$(n)
        ldx KEYIDX_
        lda KEYBUF,x
        sta CHARAC              ; characters left
        lda #0
        sta ENDCHR              ; bit 7: inside quotes; bit 6: something printed
@char:  lda CHARAC
        beq @end
        ldy KEYOFS
        lda PKYBUF,y
        inc KEYOFS
        dec CHARAC
        cmp #$22
        beq @code
        cmp #$0d
        beq @code
        cmp #$20
        bcc @code
        pha
        jsr @open
        pla
        jsr CHROUT
        jmp @char
@code:  pha
        jsr @close
        lda ENDCHR
        and #$40
        beq @first
        lda #'+'
        jsr CHROUT
@first: lda #<chr_word
        ldy #>chr_word
        jsr strout
        pla
        tay
        lda #0
        sta FACHO
        sty FACHO + 1
        jsr givuf
        jsr fout_plain
        lda #')'
        jsr CHROUT
        lda ENDCHR
        ora #$40
        sta ENDCHR
        jmp @char
@end:   jsr @close
        lda ENDCHR
        and #$40
        bne @nl
        lda #$22                ; an empty key: ""
        jsr CHROUT
        jsr CHROUT
@nl:    jsr crdo
        ldx KEYIDX_
        inx
        cpx #8
        bcs @listed
        jmp @list
@listed:
        rts
@open:  bit ENDCHR
        bmi @r
        lda ENDCHR
        and #$40
        beq @o1
        lda #'+'
        jsr CHROUT
@o1:    lda #$22
        jsr CHROUT
        lda #$c0
        ora ENDCHR
        sta ENDCHR
@r:     rts
@close: bit ENDCHR
        bpl @r
        lda #$22
        jsr CHROUT
        lda ENDCHR
        and #$7f
        sta ENDCHR
        rts
@define:
        jsr getbyt
        dex
        cpx #8
        bcs @bad
        stx KEYNUM
        jsr chkcom
        jsr frmevl
        jsr chkstr
        jsr frefac
        cmp #NAMEBUF_LEN + 1
        bcs @bad
        tax
        ldy #0
@copy:  dex
        bmi @copied
        jsr FETCH1
        sta NAMEBUF,y
        iny
        bne @copy
@copied:
        lda #<NAMEBUF
        sta INDEX1
        lda #>NAMEBUF
        sta INDEX1 + 1
        tya
        jsr DEFKEY
        bcc @done
        ldx #ER_MEMORY
        jmp error
@done:  rts
@bad:   jmp fcerr

fout_plain:
        jsr fout
        lda #<(CONVBUF + 1)
        ldy #>(CONVBUF + 1)
        jmp strout

; HELP: list the line of the last error, the part of it where the error
; was found flashing (help_mark).
        .segment "HICODE"
st_help:
        lda ERRLIN + 1
        cmp #$ff
        beq @done
        sta LINNUM + 1
        sta TMPLIN + 1
        lda ERRLIN
        sta LINNUM
        sta TMPLIN
        jmp help_lines
@done:  rts
        .segment "CODE"

st_monitor:
        jmp MONITOR

; AUTO [increment]: number the lines typed from now on (AUTO alone: off).
st_auto:
        beq @off
        jsr linget
        lda LINNUM
        sta AUTINC
        lda LINNUM + 1
        sta AUTINC + 1
        rts
@off:   lda #0
        sta AUTINC
        sta AUTINC + 1
        rts

; DELETE [first][-[last]]
st_delete:
        jsr CHRGOT              ; DELETE alone is an error, not the whole program
        bne @range
        jmp syntax_error
@range: jsr list_args           ; LINNUM = first, TMPLIN = last
        jsr fndlin
        lda FNDPNT
        sta HIGHDS
        lda FNDPNT + 1
        sta HIGHDS + 1
        ; find the first line after the range
@skip:  ldy #1
        jsr FETFND
        beq @end
        ldy #3
        jsr FETFND
        cmp TMPLIN + 1
        bcc @next
        bne @end
        dey
        jsr FETFND
        cmp TMPLIN
        beq @next
        bcs @end
@next:  jsr fnd_next
        jmp @skip
@end:   lda FNDPNT
        sta LOWTR
        lda FNDPNT + 1
        sta LOWTR + 1
        lda VARTAB
        sta HIGHTR
        lda VARTAB + 1
        sta HIGHTR + 1
        jsr move_down
        jsr set_end
        jmp ready

        .segment "RODATA"

colour_regs:
        .byte <TED_BG0, 0, <TED_BG1, <TED_BG2, <TED_BORDER
joy_select:
        .byte $fb, $fd
joy_fire:
        .byte $40, $80
; direction bits (1 up, 2 down, 4 left, 8 right) -> JOY value
joy_dirs:
        .byte 0, 1, 5, 0, 7, 8, 6, 0, 3, 2, 4, 0, 0, 0, 0, 0
key_word:
        .byte "KEY ", 0
chr_word:
        .byte "CHR$(", 0
