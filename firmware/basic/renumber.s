; renumber.s: RENUMBER [new start[, increment[, old start]]], direct mode only.
; Defaults 10, 10 and the first line; each may be left out (RENUMBER ,5).
; The lines from old start on get the numbers new start, new start +
; increment, ...; the lines before keep theirs, and the new numbers must
; stay above them and within 63999 (else ILLEGAL QUANTITY, as for an
; increment of 0). Every line-number reference follows its line: GOTO,
; GO TO, GOSUB (with the lists of ON), THEN, ELSE, RUN, RESTORE, TRAP and
; RESUME (a reference to a line before old start keeps its number, written
; again without leading zeros or inner blanks); text in quotes, after REM
; and in DATA is left alone, and so are numbers above 63999.
; A reference to a line that does not exist stops RENUMBER with
; "?UNDEF'D STATEMENT ERROR IN <line>" before anything is changed: left as
; it is, the old number could name one of the renumbered lines afterwards
; and the jump would silently go somewhere else; the error names the line
; to fix (HELP lists it). A line that would grow past the 255 bytes a line
; can hold stops it with "?STRING TOO LONG ERROR IN <line>", as an over-long
; typed line does; too little memory with "?OUT OF MEMORY ERROR". In every
; refusal the program stays as it was (the variables are cleared once the
; arguments are accepted, as after any change of the text).
;
; How: the old and new numbers go into a table at the top of memory, 4 bytes
; a line, where a binary search finds each reference's line. A first pass
; over the text finds the missing lines and the over-long ones and
; checks that the growth of the text fits; then the text moves up to end
; below the table and is written back down from the start of the program,
; line by line with the new numbers. The writer never overtakes the reader
; as long as the free memory below the table covers the growth so far.

        .include "basic.inc"

        .export st_renumber
        .import linget, lnkprg, clear_vars, fnd_next, move_up, set_end
        .import error, syntax_error, fcerr, memory_error, pow10_0, pow10_1

; Work bytes: $84-$8F are BASIC's spare zero page; the float
; accumulators and packed temporaries ($57-$70) are not in use while
; RENUMBER runs (no expression is evaluated).
RN_ROOM     = $84       ; how much the text may grow
RN_FLG      = $86       ; bit 7: the writing pass
RN_POS      = $87       ; offset of the next byte in the line being written
RN_MODE     = $88       ; bit 7 inside quotes, bit 6 after REM, bit 0 DATA
RN_PREV     = $89       ; the last non-blank byte of the line
RN_LIST     = $8A       ; bit 7: a list of numbers may follow (GOTO, GOSUB)
RN_SL       = $8B       ; bytes of the reference's digits (with inner blanks)
RN_BIG      = $8C       ; bit 7: a number above 63999 / digits started
RN_ARGI     = $8D       ; argument being parsed / digit work
RN_NEW      = $57       ; new number of the first line renumbered
RN_INC      = $59       ; increment
RN_OLD      = $5B       ; first old number renumbered
RN_CUR      = $5D       ; next new number while writing lines
RN_TB       = $5F       ; lowest entry of the table (old, new number)
RN_END      = $61       ; end of the program text (after its end link)
RN_LINE     = $63       ; old number of the line being scanned
RN_LO       = $65       ; binary search: the entries left
RN_HI       = $67

        .segment "HICODE"

st_renumber:
        ldx CURLIN + 1
        inx
        beq @direct
        ldx #ER_DIRONLY
        jmp error
@direct:
        ldx #5
@def:   lda rn_defaults,x
        sta RN_NEW,x
        dex
        bpl @def
        inx
        ; up to three numbers, each may be left out: RENUMBER ,5
@arg:   stx RN_ARGI
        jsr CHRGOT
        beq @args
        bcs @sep
        jsr linget
        ldx RN_ARGI
        lda LINNUM
        sta RN_NEW,x
        lda LINNUM + 1
        sta RN_NEW + 1,x
        jsr CHRGOT
        beq @args
@sep:   cmp #','
        bne @syntax
        ldx RN_ARGI
        inx
        inx
        cpx #6
        bcs @syntax
        jsr CHRGET
        jmp @arg
@syntax:
        jmp syntax_error
@args:  lda RN_INC
        ora RN_INC + 1
        beq @fcerr
        jsr lnkprg
        jsr clear_vars          ; the table takes the place of the strings
        ; one walk: the old numbers into the table (down from MEMSIZ, above
        ; the variables' start); the lines before old start must stay below
        ; the new numbers, the last new number within 63999
        lda #0
        sta RN_BIG
        lda MEMSIZ
        sta INDEX1
        lda MEMSIZ + 1
        sta INDEX1 + 1
        jsr rn_start
@walk:  ldy #1
        jsr FETFND
        beq @walked
        jsr rn_down
        lda INDEX1
        cmp VARTAB
        lda INDEX1 + 1
        sbc VARTAB + 1
        bcc @oom
        iny                     ; Y=2
        jsr FETFND
        sta LINNUM
        ldy #0
        sta (INDEX1),y
        ldy #3
        jsr FETFND
        sta LINNUM + 1
        ldy #1
        sta (INDEX1),y
        ldx #LINNUM
        jsr rn_cmp_old
        bcs @part
        lda LINNUM
        cmp RN_NEW
        lda LINNUM + 1
        sbc RN_NEW + 1
        bcc @new                ; before old start: it keeps its number
@fcerr: jmp fcerr
@part:  bit RN_BIG              ; the one before went past 65535
        bmi @fcerr
        lda RN_CUR + 1
        cmp #>64000             ; 64000 = $FA00
        bcs @fcerr
        ldx #RN_CUR
@new:   lda 0,x                 ; the new number next to the old one
        ldy #2
        sta (INDEX1),y
        lda 1,x
        iny
        sta (INDEX1),y
        cpx #RN_CUR
        bne @nx
        jsr rn_step
        ror RN_BIG
@nx:    jsr fnd_next
        jmp @walk
@oom:   jmp memory_error
@walked:
        lda INDEX1
        sta RN_TB
        lda INDEX1 + 1
        sta RN_TB + 1
        lda FNDPNT
        clc
        adc #2
        sta RN_END
        lda FNDPNT + 1
        adc #0
        sta RN_END + 1
        ; the text will move up to end at the table: how much it may grow
        lda RN_TB
        sec
        sbc RN_END
        sta RN_ROOM
        lda RN_TB + 1
        sbc RN_END + 1
        sta RN_ROOM + 1
        ; first pass: check, and measure the growth
        lda #0
        sta RN_FLG
        lda TXTTAB
        ldx TXTTAB + 1
        jsr rn_pass
        lda TXTTAB
        sta LOWTR
        lda TXTTAB + 1
        sta LOWTR + 1
        lda RN_END
        sta HIGHTR
        lda RN_END + 1
        sta HIGHTR + 1
        lda RN_TB
        sta HIGHDS
        lda RN_TB + 1
        sta HIGHDS + 1
        jsr move_up             ; HIGHDS = where the copy starts
        sec
        ror RN_FLG
        lda HIGHDS
        ldx HIGHDS + 1
        jsr rn_pass
        jmp set_end             ; the end of the new text

; INDEX1 -= 4: the next entry of the table.
rn_down:
        lda INDEX1
        sec
        sbc #4
        sta INDEX1
        bcs @r
        dec INDEX1 + 1
@r:     rts

; FNDPNT at the first line, RN_CUR = the first new number.
rn_start:
        lda TXTTAB
        ldx TXTTAB + 1
        sta FNDPNT
        stx FNDPNT + 1
        lda RN_NEW
        ldx RN_NEW + 1
        sta RN_CUR
        stx RN_CUR + 1
        rts

; The 16-bit number at zero page X: C=1 when it is old start or above.
rn_cmp_old:
        lda 0,x
        cmp RN_OLD
        lda 1,x
        sbc RN_OLD + 1
        rts

; Zero page X += increment; C=1 past 65535.
rn_step:
        lda 0,x
        clc
        adc RN_INC
        sta 0,x
        lda 1,x
        adc RN_INC + 1
        sta 1,x
        rts

; One pass over the program text at A/X, written at TXTTAB (the writing
; pass stores it, the first only counts). LOWTR reads, HIGHDS writes.
rn_pass:
        sta LOWTR
        stx LOWTR + 1
        jsr rn_start
        lda TXTTAB
        sta HIGHDS
        lda TXTTAB + 1
        sta HIGHDS + 1
@line:  ldy #1
        jsr FETLOW
        bne @more
        jsr rd                  ; the end link: two zeros
        jsr wrb
        jsr rd
        jmp wrb
@more:  jsr rd                  ; link: rebuilt afterwards, nonzero till then
        jsr rd
        lda #1
        jsr wrb
        jsr wrb
        jsr rd
        sta RN_LINE
        jsr rd
        sta RN_LINE + 1
        ldx #RN_LINE
        jsr rn_cmp_old
        bcc @hdr
        ldx #RN_CUR
@hdr:   lda 0,x
        jsr wrb
        lda 1,x
        jsr wrb
        cpx #RN_CUR
        bne @text0
        jsr rn_step
@text0: lda #4
        sta RN_POS
        lda #0
        sta RN_MODE
        sta RN_PREV
@text:  jsr cp
        tax
        beq @line
        cmp #'"'
        bne @nq
        lda RN_MODE
        eor #$80
        sta RN_MODE
        jmp @text
@nq:    ldx RN_MODE
        beq @code
        bmi @text               ; in quotes
        cpx #1
        bne @text               ; after REM
        cmp #':'                ; DATA ends with the statement
        bne @text
        lda #0
        sta RN_MODE
        beq @text
@code:  cmp #' '
        beq @text
        ldx RN_PREV
        sta RN_PREV
        cmp #TK_REM
        beq @rem
        cmp #TK_DATA
        beq @data
        cmp #TK_ESCAPE
        beq @esc
        cmp #TK_GOTO
        beq @list
        cmp #TK_GOSUB
        beq @list
        cmp #TK_TO
        bne @one
        cpx #TK_GO
        beq @list
@one:   ldx #single_refs_end - single_refs - 1
@find:  cmp single_refs,x
        beq @single
        dex
        bpl @find
        bmi @text
@rem:   lda #$40
        .byte $2c
@data:  lda #1
        sta RN_MODE
        bne @text
@esc:   ldy #0                  ; the extension token after it, as it is
        jsr FETLOW
        beq @text
        jsr cp
@text2: jmp @text
@single:
        lda #0
        .byte $2c
@list:  lda #$80
        sta RN_LIST
@ref:   ldy #0                  ; blanks before the number
        jsr FETLOW
        cmp #' '
        bne @num
        jsr cp
        jmp @ref
@num:   jsr is_digit
        bcs @text2
        jsr rn_reference
        bit RN_LIST
        bpl @text2
        ldy #0                  ; in a list: blanks, a comma, the next one
@lb:    jsr FETLOW
        iny
        cmp #' '
        beq @lb
        cmp #','
        bne @text2
        sty RN_SL
@copy:  jsr cp
        dec RN_SL
        bne @copy
        beq @ref

; The number at LOWTR (a digit first): its old text, or the new number.
rn_reference:
        lda #0
        sta LINNUM
        sta LINNUM + 1
        sta RN_BIG
        tay
@dg:    jsr FETLOW
        cmp #' '
        beq @blank
        jsr is_digit
        bcs @end
        sta RN_ARGI
        iny
        sty RN_SL
        lda LINNUM + 1
        cmp #>6400              ; 6400 and more: over 63999 with one more digit
        bcc @mul
        ror RN_BIG              ; C=1
        bne @dg
@mul:   asl LINNUM
        rol LINNUM + 1
        lda LINNUM
        ldx LINNUM + 1
        asl LINNUM
        rol LINNUM + 1
        asl LINNUM
        rol LINNUM + 1
        clc
        adc LINNUM
        sta LINNUM
        txa
        adc LINNUM + 1
        sta LINNUM + 1
        lda RN_ARGI
        adc LINNUM              ; C=0: at most 63999
        sta LINNUM
        bcc @dg
        inc LINNUM + 1
        bne @dg
@blank: iny
        bne @dg
@end:   bit RN_BIG
        bmi @raw
        jsr rn_map
        bcs @found
        ldx #ER_UNDEF           ; only in the first pass: nothing changed yet
        jmp rn_error
@found: ; the new number: past the old digits first, then write
        lda LOWTR
        clc
        adc RN_SL
        sta LOWTR
        bcc @d
        inc LOWTR + 1
@d:     jsr rn_number
        ; first pass: the growth so far must fit below the table
        bit RN_FLG
        bmi @done
        lda LOWTR
        clc
        adc RN_ROOM
        tax
        lda LOWTR + 1
        adc RN_ROOM + 1
        cpx HIGHDS
        sbc HIGHDS + 1
        bcs @done
        jmp memory_error
@done:  rts
@raw:   jsr cp
        dec RN_SL
        bne @raw
        rts

; C=0 when A is a digit; A = its value.
is_digit:
        sec
        sbc #'0'
        cmp #10
        rts

; Line LINNUM in the table? C=1: LINNUM = its new number; C=0: no such
; line. Binary search: the entries (old number, new number) lie from RN_TB
; to MEMSIZ, the first line at the top.
rn_map: lda RN_TB
        ldx RN_TB + 1
        sta RN_LO
        stx RN_LO + 1
        lda MEMSIZ
        ldx MEMSIZ + 1
        sta RN_HI
        stx RN_HI + 1
@loop:  lda RN_HI               ; the entries left: RN_LO up to RN_HI
        sec
        sbc RN_LO
        tax
        lda RN_HI + 1
        sbc RN_LO + 1
        bne @some
        cpx #0
        beq @no
@some:  lsr                     ; the middle one
        sta INDEX1 + 1
        txa
        ror
        and #$fc
        adc RN_LO               ; C=0: the bytes left are a multiple of 4
        sta INDEX1
        lda INDEX1 + 1
        adc RN_LO + 1
        sta INDEX1 + 1
        ldy #1
        jsr FETCH1
        cmp LINNUM + 1
        bne @ne
        dey
        jsr FETCH1
        cmp LINNUM
        beq @hit
@ne:    bcs @above              ; a later line: the one searched is above it
        lda INDEX1
        sta RN_HI
        lda INDEX1 + 1
        sta RN_HI + 1
        jmp @loop
@above: lda INDEX1
        adc #3                  ; C=1: the entry above
        sta RN_LO
        lda INDEX1 + 1
        adc #0
        sta RN_LO + 1
        jmp @loop
@hit:   ldy #2
        jsr FETCH1
        tax
        iny
        jsr FETCH1
        stx LINNUM
        sta LINNUM + 1
        sec
        rts
@no:    clc
        rts

; LINNUM (0-63999) written in decimal without leading zeros (RN_BIG = 0).
rn_number:
        ldx #0
@pow:   lda #'0'
        sta RN_ARGI
@sub:   lda LINNUM
        sec
        sbc pow10_0 + 4,x       ; 10000, 1000, 100, 10
        tay
        lda LINNUM + 1
        sbc pow10_1 + 4,x
        bcc @less
        sta LINNUM + 1
        sty LINNUM
        inc RN_ARGI
        bne @sub
@less:  lda RN_ARGI
        cmp #'0'
        bne @put
        bit RN_BIG
        bpl @skip               ; a leading zero
@put:   jsr wr
        sec
        ror RN_BIG
@skip:  inx
        cpx #4
        bcc @pow
        lda LINNUM
        ora #'0'
        jmp wr

; Reading and writing the text. cp: the next byte (in A) copied.
cp:     jsr rd
        jmp wr
; rd: A = the byte at LOWTR, which moves on.
rd:     ldy #0
        jsr FETLOW
        inc LOWTR
        bne @r
        inc LOWTR + 1
@r:     rts

; wr: A as the next byte of the line (A and X are kept); a line's end must
; stay within 255 bytes of its start. wrb: A without that count.
wr:     ldy RN_POS
        beq rn_long
        iny
        sty RN_POS
wrb:    bit RN_FLG
        bpl @count
        ldy #0
        sta (HIGHDS),y
@count: inc HIGHDS
        bne @r
        inc HIGHDS + 1
@r:     rts
rn_long:
        ldx #ER_LONG
; Error X in the line being scanned (first pass only).
rn_error:
        lda RN_LINE
        sta CURLIN
        lda RN_LINE + 1
        sta CURLIN + 1
        jmp error

rn_defaults:
        .word 10, 10, 0
single_refs:
        .byte TK_THEN, TK_ELSE, TK_RUN, TK_RESTORE, TK_TRAP, TK_RESUME
single_refs_end:
