; crunch.s: the tokeniser and the keyword table.
; crunch turns the text from TXTPTR on (inside BUF) into tokens, writing the
; result from BUF+0 on (it never grows), zero-terminated; Y = its length with
; the 0. Keywords are matched in table order (token = $80 + position), so
; INPUT# wins over INPUT and GOTO over GO; a shifted letter ends an
; abbreviation ("pO" for POKE). "?" is PRINT. Text in quotes, after REM and
; in DATA (up to a ':' outside quotes) stays as typed; digits and ":;<=>"
; are never keyword starts... except the operators, which are keywords.
; Keywords are stored with the last letter's bit 7 set.

        .include "basic.inc"

        .export crunch, crunch_default, escape_crunch, keywords

        .segment "CODE"

crunch: jmp (ICRNCH)

crunch_default:
        ldx TXTPTR              ; read index into BUF (TXTPTR lies in BUF)
        ldy #0                  ; write index
        sty DORES               ; bit 7 quote, bit 6 DATA, bit 5 REM
@next:  lda BUF,x
        bne @more
        jmp @end
@more:  bit DORES
        bmi @quoted
        bvs @data
        lda DORES
        and #$20
        bne @copy1              ; after REM: everything as typed
        lda BUF,x
        cmp #'"'
        beq @quote
        cmp #' '
        beq @copy1
        cmp #$80
        bcs @copy1              ; graphics and pi stay as they are
        cmp #'?'
        bne @notq
        lda #TK_PRINT
        bne @store1
@notq:  cmp #'0'
        bcc @search
        cmp #'<'
        bcc @copy1              ; digits, ':' and ';'
@search:
        jsr match_keyword
        bcs @escape
        ; A = token, X advanced past the keyword
        cmp #TK_REM
        bne @notrem
        pha
        lda #$20
        sta DORES
        pla
        bne @store
@notrem:
        cmp #TK_DATA
        bne @store
        pha
        lda #$40
        sta DORES
        pla
@store: sta BUF,y
        iny
        jmp @next
@escape:
        jsr call_esclk          ; extension keywords: C=0, A = token after $FE
        bcs @copy1
        pha
        lda #TK_ESCAPE
        sta BUF,y
        iny
        pla
        jmp @store
@quote: lda DORES
        ora #$80
        sta DORES
@copy1: lda BUF,x
@store1:
        sta BUF,y
        inx
        iny
        jmp @next
@quoted:
        lda BUF,x
        cmp #'"'
        bne @copy1
        lda DORES
        and #$7f
        sta DORES
        jmp @copy1
@data:  lda BUF,x
        cmp #'"'
        beq @quote
        cmp #':'
        bne @copy1
        lda #0
        sta DORES
        beq @copy1
@end:   sta BUF,y
        sta BUF + 1,y
        sta BUF + 2,y
        iny
        rts

call_esclk:
        jmp (IESCLK)

; Extension keywords: none built in. An extension sees X = read index in BUF,
; returns C=0, A = its token and X past its keyword, or C=1.
escape_crunch:
        sec
        rts

; Match the keyword table against BUF from X. C=0: A = token, X after the
; keyword. C=1: no keyword starts here, X unchanged.
match_keyword:
        stx SYNTMP
        lda #<keywords
        sta INDEX1
        lda #>keywords
        sta INDEX1 + 1
        lda #$80
        sta FOUR6               ; token of the keyword being tried
@try:   ldx SYNTMP
        sty SCANY
        ldy #0
@cmp:   lda BUF,x
        sec
        sbc (INDEX1),y
        beq @same
        cmp #$80
        beq @found              ; shifted letter: abbreviation ends here
        bne @skip
@same:  lda (INDEX1),y
        bmi @found              ; last letter matched
        inx
        iny
        bne @cmp
@found: inx
        ldy SCANY
        lda FOUR6
        clc
        rts
@skip:  ; to the end of this keyword, then the next one
@skp:   lda (INDEX1),y
        bmi @nextkw
        iny
        bne @skp
@nextkw:
        iny
        tya
        clc
        adc INDEX1
        sta INDEX1
        bcc @n
        inc INDEX1 + 1
@n:     ldy SCANY
        inc FOUR6
        lda FOUR6
        cmp #TK_ESCAPE
        bcc @try
        ldx SYNTMP
        sec
        rts

        .segment "RODATA"

.macro kw text
    .repeat .strlen(text) - 1, i
        .byte .strat(text, i)
    .endrepeat
        .byte .strat(text, .strlen(text) - 1) | $80
.endmacro

keywords:
        kw "END"                ; $80
        kw "FOR"
        kw "NEXT"
        kw "DATA"
        kw "INPUT#"
        kw "INPUT"
        kw "DIM"
        kw "READ"
        kw "LET"                ; $88
        kw "GOTO"
        kw "RUN"
        kw "IF"
        kw "RESTORE"
        kw "GOSUB"
        kw "RETURN"
        kw "REM"
        kw "STOP"               ; $90
        kw "ON"
        kw "WAIT"
        kw "LOAD"
        kw "SAVE"
        kw "VERIFY"
        kw "DEF"
        kw "POKE"
        kw "PRINT#"             ; $98
        kw "PRINT"
        kw "CONT"
        kw "LIST"
        kw "CLR"
        kw "CMD"
        kw "SYS"
        kw "OPEN"
        kw "CLOSE"              ; $A0
        kw "GET"
        kw "NEW"
        kw "TAB("
        kw "TO"
        kw "FN"
        kw "SPC("
        kw "THEN"
        kw "NOT"                ; $A8
        kw "STEP"
        kw "+"
        kw "-"
        kw "*"
        kw "/"
        .byte $de               ; $AE: the up-arrow (power)
        kw "AND"
        kw "OR"                 ; $B0
        kw ">"
        kw "="
        kw "<"
        kw "SGN"
        kw "INT"
        kw "ABS"
        kw "USR"
        kw "FRE"                ; $B8
        kw "POS"
        kw "SQR"
        kw "RND"
        kw "LOG"
        kw "EXP"
        kw "COS"
        kw "SIN"
        kw "TAN"                ; $C0
        kw "ATN"
        kw "PEEK"
        kw "LEN"
        kw "STR$"
        kw "VAL"
        kw "ASC"
        kw "CHR$"
        kw "LEFT$"              ; $C8
        kw "RIGHT$"
        kw "MID$"
        kw "GO"
        kw "RGR"
        kw "RCLR"
        kw "RLUM"
        kw "JOY"
        kw "RDOT"               ; $D0
        kw "DEC"
        kw "HEX$"
        kw "ERR$"
        kw "INSTR"
        kw "ELSE"
        kw "RESUME"
        kw "TRAP"
        kw "TRON"               ; $D8
        kw "TROFF"
        kw "SOUND"
        kw "VOL"
        kw "AUTO"
        kw "PUDEF"
        kw "GRAPHIC"
        kw "PAINT"
        kw "CHAR"               ; $E0
        kw "BOX"
        kw "CIRCLE"
        kw "GSHAPE"
        kw "SSHAPE"
        kw "DRAW"
        kw "LOCATE"
        kw "COLOR"
        kw "SCNCLR"             ; $E8
        kw "SCALE"
        kw "HELP"
        kw "DO"
        kw "LOOP"
        kw "EXIT"
        kw "DIRECTORY"
        kw "DSAVE"
        kw "DLOAD"              ; $F0
        kw "HEADER"
        kw "SCRATCH"
        kw "COLLECT"
        kw "COPY"
        kw "RENAME"
        kw "BACKUP"
        kw "DELETE"
        kw "RENUMBER"           ; $F8
        kw "KEY"
        kw "MONITOR"
        kw "USING"
        kw "UNTIL"
        kw "WHILE"              ; $FD
        .byte 0
