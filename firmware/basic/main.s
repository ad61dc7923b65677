; main.s: the main loop, line input, program storage and memory set-up.
; A line typed with a number is tokenised and stored in line-number order
; (an empty one deletes the line); without a number it is tokenised into the
; input buffer and run at once. Also: line search, relinking, NEW and CLR,
; the block move used to open and close gaps in memory, the memory check
; against the string space, and AUTO line numbering.

        .include "basic.inc"

        .export main, main_default, inlin, linget, fndlin, fndlin_from
        .export lnkprg, scratch, clearc, clear_vars, warm_clear, restore_data
        .export fnd_next, move_up, move_down, check_room, reset_temps, stxtpt, rstack_reset
        .export exec_direct, set_end, relink_clear
        .import crunch, store_crunched, syntax_error, memory_error, long_error
        .import gone_vec, fout, givuf, release, clear_channel

        .segment "CODE"

main:   jmp (IMAIN)

main_default:
        jsr inlin
        lda #<(BUF - 1)
        sta TXTPTR
        lda #>(BUF - 1)
        sta TXTPTR + 1
        jsr CHRGET
        tax
        beq main_default
        ldx #$ff
        stx CURLIN
        stx CURLIN + 1          ; direct mode: line 65535
        bcc main_number
        jsr crunch
exec_direct:
        lda #<(BUF - 1)
        sta TXTPTR
        lda #>(BUF - 1)
        sta TXTPTR + 1
        jmp gone_vec
main_number:
        jsr linget
        jsr crunch
        jsr store_line
        jsr auto_next
        jmp main

; Read a line from the current input (the screen editor for the keyboard)
; into BUF, zero-terminated. A line longer than the buffer is an error.
inlin:  ldx #0
@loop:  jsr CHRIN
        cmp #$0d
        beq @end
        sta BUF,x
        inx
        cpx #BUFLEN - 1
        bcc @loop
        jmp long_error
@end:   lda #0
        sta BUF,x
        rts

; Parse a line number at the current character into LINNUM (0-63999);
; stops at the first non-digit. Larger numbers are a syntax error.
linget: ldx #0
        stx LINNUM
        stx LINNUM + 1
@loop:  bcs @done
        sbc #'0' - 1            ; C=0 here: the digit's value
        sta CHARAC
        lda LINNUM + 1
        cmp #>6400              ; 6400 * 10 would pass 63999
        bcs @bad
        lda LINNUM
        sta INDEX2
        lda LINNUM + 1
        sta INDEX2 + 1
        asl LINNUM
        rol LINNUM + 1
        asl LINNUM
        rol LINNUM + 1
        lda LINNUM
        clc
        adc INDEX2
        sta LINNUM
        lda LINNUM + 1
        adc INDEX2 + 1
        sta LINNUM + 1
        asl LINNUM
        rol LINNUM + 1
        lda LINNUM
        clc
        adc CHARAC
        sta LINNUM
        bcc @next
        inc LINNUM + 1
@next:  jsr CHRGET
        jmp @loop
@bad:   jmp syntax_error
@done:  rts

; Find line LINNUM from the start of the program. C=1: found, FNDPNT at it.
; C=0: not there, FNDPNT at the first line after it (or the end link).
fndlin: lda TXTTAB
        ldx TXTTAB + 1
fndlin_from:
        sta FNDPNT
        stx FNDPNT + 1
@loop:  ldy #1
        jsr FETFND
        beq @no                 ; link high byte 0: end of program
        ldy #3
        jsr FETFND
        cmp LINNUM + 1
        bcc @next
        bne @no
        dey
        jsr FETFND
        cmp LINNUM
        bcc @next
        bne @no
        sec
        rts
@no:    clc
        rts
@next:  jsr fnd_next
        jmp @loop

; FNDPNT = the line after it (its link).
fnd_next:
        ldy #0
        jsr FETFND
        pha
        iny
        jsr FETFND
        sta FNDPNT + 1
        pla
        sta FNDPNT
        rts

; Store the tokenised line (BUF, Y = length with its 0) as line LINNUM.
store_line:
        sty COUNT
        jsr clear_vars          ; entering a line forgets the variables
        jsr fndlin
        bcc @insert
        ; delete the old line: move everything above it down
        ldy #0
        jsr FETFND
        sta LOWTR
        iny
        jsr FETFND
        sta LOWTR + 1           ; LOWTR = next line
        lda VARTAB
        sta HIGHTR
        lda VARTAB + 1
        sta HIGHTR + 1
        lda FNDPNT
        sta HIGHDS
        lda FNDPNT + 1
        sta HIGHDS + 1          ; destination start
        jsr move_down
        lda HIGHDS
        sta VARTAB
        lda HIGHDS + 1
        sta VARTAB + 1
@insert:
        lda BUF
        beq relink_clear        ; only a number: the line is gone
        ; new line length = 4 + text (with its 0)
        lda COUNT
        clc
        adc #4
        sta FOUR6
        ; open a gap of FOUR6 bytes at FNDPNT: move [FNDPNT, VARTAB) up
        lda VARTAB
        clc
        adc FOUR6
        tax
        lda VARTAB + 1
        adc #0
        tay
        jsr check_room          ; X/Y = new end must stay below the strings
        lda FNDPNT
        sta LOWTR
        lda FNDPNT + 1
        sta LOWTR + 1
        lda VARTAB
        sta HIGHTR
        lda VARTAB + 1
        sta HIGHTR + 1
        stx HIGHDS
        sty HIGHDS + 1
        stx VARTAB
        sty VARTAB + 1
        jsr move_up
        ; fill in link (any nonzero value until relinked), number, text
        ldy #0
        lda #1
        sta (FNDPNT),y
        iny
        sta (FNDPNT),y
        iny
        lda LINNUM
        sta (FNDPNT),y
        iny
        lda LINNUM + 1
        sta (FNDPNT),y
        ldx #0
@copy:  lda BUF,x
        iny
        sta (FNDPNT),y
        inx
        cpx COUNT
        bcc @copy
; Relink the program and forget the variables (the text has changed).
relink_clear:
        jsr lnkprg
        jmp clear_vars

; The same after a move that left the end of the text at HIGHDS.
set_end:
        lda HIGHDS
        sta VARTAB
        lda HIGHDS + 1
        sta VARTAB + 1
        jmp relink_clear

; Recompute every line's link from the text (each line ends with a 0).
lnkprg: lda TXTTAB
        sta INDEX1
        lda TXTTAB + 1
        sta INDEX1 + 1
@line:  ldy #1
        jsr FETCH1
        beq @done               ; link high byte 0: end of program
        ldy #4
@scan:  iny
        beq @done               ; no end in 255 bytes: not a program
        jsr FETCH1
        bne @scan
        iny
        tya
        clc
        adc INDEX1
        sta LOWTR
        lda INDEX1 + 1
        adc #0
        sta LOWTR + 1
        ldy #0
        lda LOWTR
        sta (INDEX1),y
        iny
        lda LOWTR + 1
        sta (INDEX1),y
        sta INDEX1 + 1
        lda LOWTR
        sta INDEX1
        jmp @line
@done:  rts

; Block moves. Source [LOWTR, HIGHTR), destination start HIGHDS for
; move_down (downwards, may overlap), destination end HIGHDS for move_up.
move_down:
        ldy #0
@loop:  lda LOWTR
        cmp HIGHTR
        lda LOWTR + 1
        sbc HIGHTR + 1
        bcs @done
        jsr FETLOW
        sta (HIGHDS),y
        inc LOWTR
        bne @s
        inc LOWTR + 1
@s:     inc HIGHDS
        bne @loop
        inc HIGHDS + 1
        bne @loop
@done:  rts

move_up:
        ldy #0
@loop:  lda LOWTR
        cmp HIGHTR
        lda LOWTR + 1
        sbc HIGHTR + 1
        bcs @done
        lda HIGHTR
        bne @s1
        dec HIGHTR + 1
@s1:    dec HIGHTR
        lda HIGHDS
        bne @s2
        dec HIGHDS + 1
@s2:    dec HIGHDS
        jsr FETDAT
        sta (HIGHDS),y
        jmp @loop
@done:  rts

; X/Y = an address that memory in use would reach: it must stay below the
; string space (after a garbage collection if needed).
check_room:
        cpy FRETOP + 1
        bcc @ok
        bne @full
        cpx FRETOP
        bcc @ok
@full:  txa
        pha
        tya
        pha
        jsr garbage_call
        pla
        tay
        pla
        tax
        cpy FRETOP + 1
        bcc @ok
        bne @err
        cpx FRETOP
        bcc @ok
@err:   jmp memory_error
@ok:    rts

        .import garbag
garbage_call:
        jmp garbag

; NEW: an empty program, then CLR.
scratch:
        lda #0
        tay
        sta (TXTTAB),y
        iny
        sta (TXTTAB),y
        lda TXTTAB
        sec
        sbc #1
        sta INDEX1
        lda TXTTAB + 1
        sbc #0
        sta INDEX1 + 1
        lda #0
        dey
        sta (INDEX1),y          ; the byte before the text is 0
        lda TXTTAB
        clc
        adc #2
        sta VARTAB
        lda TXTTAB + 1
        adc #0
        sta VARTAB + 1
        lda #0
        sta AUTINC
        sta AUTINC + 1
        sta TRCFLG
; CLR: forget variables, arrays and strings, close files, reset the stacks
; and the DATA pointer.
clearc: jsr CLALL
clear_vars:
        lda VARTAB
        ldy VARTAB + 1
        sta ARYTAB
        sty ARYTAB + 1
        sta STREND
        sty STREND + 1
        lda MEMSIZ
        ldy MEMSIZ + 1
        sta FRETOP
        sty FRETOP + 1
        lda #0
        sta OLDTXT + 1
        sta DSDESC
        lda #$ff
        sta TRAPNO + 1
        jsr restore_data
        jsr rstack_reset
; Drop the temporaries (their strings become free).
reset_temps:
        lda TEMPPT
        cmp #TEMPST
        beq @done
        sec
        sbc #3
        sta TEMPPT
        ldy #0
        jsr release
        jmp reset_temps
@done:  rts

; Warm start: default channels, empty stacks.
warm_clear:
        jsr clear_channel
        jsr rstack_reset
        jmp reset_temps

rstack_reset:
        lda #<RSTACK_TOP
        sta TOS
        lda #>RSTACK_TOP
        sta TOS + 1
        rts

; RESTORE: DATA from the start of the program.
restore_data:
        lda TXTTAB
        sec
        sbc #1
        sta DATPTR
        lda TXTTAB + 1
        sbc #0
        sta DATPTR + 1
        rts

; TXTPTR = start of program - 1.
stxtpt: lda TXTTAB
        sec
        sbc #1
        sta TXTPTR
        lda TXTTAB + 1
        sbc #0
        sta TXTPTR + 1
        rts

; AUTO: after a stored line, type the next number for the user. A line
; entered with only its number offers none, so that commands can be typed.
auto_next:
        lda BUF                 ; a line with only its number: no next number
        beq @done
        lda AUTINC
        ora AUTINC + 1
        beq @done
        lda LINNUM
        clc
        adc AUTINC
        sta FACHO + 1
        lda LINNUM + 1
        adc AUTINC + 1
        sta FACHO
        bcs @done
        cmp #>64000
        bcc @ok
        bne @done
        lda FACHO + 1
        cmp #<64000
        bcs @done
@ok:    jsr givuf
        jsr fout
        ldx #0
@copy:  lda CONVBUF + 1,x
        beq @sp
        sta KEYD,x
        inx
        bne @copy
@sp:    lda #' '
        sta KEYD,x
        inx
        stx NDX
@done:  rts
