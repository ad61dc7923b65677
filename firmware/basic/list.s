; list.s: LIST and the detokeniser.
; LIST [first][-[last]] prints the lines in range: number, a blank, the text
; with every token outside quotes spelled out (through IQPLOP, so extensions
; can list their own words). RUN/STOP ends it with BREAK.

        .include "basic.inc"

        .export st_list, qplop, qplop_default, escape_list, print_keyword
        .export list_args, list_lines, help_lines
        .import fnd_next, linget, fndlin, syntax_error, linprt_ax, crdo, ready, keywords
        .import error, break_check, nth_text, print_text

        .segment "CODE"

st_list:
        jsr list_args
        jsr list_lines
        jmp ready

; Parse [first][-[last]] into LINNUM (default 0) and TMPLIN (default
; 63999 and more; first alone: just that line).
list_args:
        lda #0
        sta LINNUM
        sta LINNUM + 1
        lda #$ff
        sta TMPLIN
        sta TMPLIN + 1
        jsr CHRGOT
        bcs @nofirst
        jsr linget
        lda LINNUM
        sta TMPLIN
        lda LINNUM + 1
        sta TMPLIN + 1
        jsr CHRGOT
@nofirst:
        beq @done
        cmp #TK_MINUS
        bne @bad
        lda #$ff
        sta TMPLIN
        sta TMPLIN + 1
        jsr CHRGET
        beq @done
        bcs @bad
        lda LINNUM
        pha
        lda LINNUM + 1
        pha
        jsr CHRGOT
        jsr linget
        lda LINNUM
        sta TMPLIN
        lda LINNUM + 1
        sta TMPLIN + 1
        pla
        sta LINNUM + 1
        pla
        sta LINNUM
        jsr CHRGOT
        bne @bad
@done:  rts
@bad:   jmp syntax_error

; List the lines from LINNUM to TMPLIN (help_lines: HELP's listing).
list_lines:
        lda #0
        .byte $2c
help_lines:
        lda #$80
        sta HLFLAG
        jsr fndlin
@line:  ldy #1
        jsr FETFND
        beq @done
        jsr break_check
        ldy #3
        jsr FETFND
        cmp TMPLIN + 1
        bcc @show
        bne @done
        dey
        jsr FETFND
        cmp TMPLIN
        beq @show
        bcs @done
@show:  ldy #3
        jsr FETFND
        pha
        dey
        jsr FETFND
        tax
        pla
        jsr linprt_ax
        lda #' '
        jsr CHROUT
        lda #0
        sta LSTFLG
        ldy #4
@text:  jsr FETFND
        beq @eol
        sty SCANY
        bit HLFLAG
        bpl @plain
        jsr help_mark
@plain: jsr qplop
        ldy SCANY
        iny
        bne @text
@eol:   jsr crdo
        jsr fnd_next
        jmp @line
@done:  rts

; HELP shows the span of the last error flashing: from the first byte of
; the statement in which it was found (the byte after ERRTXT, which points
; at the ':' before the statement or at the last byte of the line number;
; the THEN part belongs to its IF) up to and including the byte at ERRPOS,
; the character the interpreter was looking at when it found the error (a
; ':' or the end of the line when the error came once the statement was
; read). The flash is switched in the editor's
; FLASH at those bytes, so that quote mode cannot turn it into a character;
; RETURN at the end of the line switches it off. Y = the index from FNDPNT
; of the byte about to be listed, A = that byte (kept); Y is changed.
; (The span names addresses: after the program was edited it may lie
; elsewhere in the line, or in no line.)
        .segment "HICODE"
help_mark:
        pha
        dey                     ; the address of the byte before it
        tya
        clc
        adc FNDPNT
        tax
        lda FNDPNT + 1
        adc #0
        tay
        lda #0
        cpx ERRPOS              ; after the last byte of the span: off
        bne @on
        cpy ERRPOS + 1
        beq @set
@on:    cpx ERRTXT              ; after the byte before the statement: on
        bne @done
        cpy ERRTXT + 1
        bne @done
        lda #$80
@set:   sta FLASH
@done:  pla
        rts
        .segment "CODE"

; Print one byte of program text as LIST shows it. A = byte; the quote state
; is in LSTFLG. Y may be changed.
qplop:  jmp (IQPLOP)

qplop_default:
        cmp #'"'
        bne @nq
        pha
        lda LSTFLG
        eor #$ff
        sta LSTFLG
        pla
@nq:    bit LSTFLG
        bmi @raw
        cmp #TK_ESCAPE
        beq @esc
        cmp #TK_PI
        beq @raw
        cmp #$80
        bcc @raw
        jmp print_keyword
@esc:   jmp (IESCPR)
@raw:   jmp CHROUT

; Extension tokens: none built in; the escape byte is shown as it is.
escape_list:
        lda #TK_ESCAPE
        jmp CHROUT

; Print the keyword of token A ($80-$FD).
print_keyword:
        sec
        sbc #$7f
        tax                     ; X = 1 for the first keyword
        lda #<keywords
        ldy #>keywords
        jsr nth_text
        jmp print_text
