; errors.s: error messages, the error handler, BREAK and READY.
; error: X = error number, through IERROR. The handler records ER/EL, hands
; the error to a TRAP routine when one is set, else prints
; "?<message>  ERROR[ IN <line>]" (or "BREAK[ IN <line>]"), then READY.
; X >= $80 means no error: just READY.

        .include "basic.inc"

        .export error, error_default, ready, ready_entry, syntax_error, fcerr
        .export overflow_error, memory_error, type_error, undef_error, direct_error
        .export divzero_error, long_error, print_errmsg, errmsg_addr, cr_if_needed
        .export nth_text, print_text
        .export strout, crdo, outspc, linprt_ax, linprt
        .import main, trap_enter, givuf, fout, reset_temps, clear_channel

        .segment "CODE"

syntax_error:
        ldx #ER_SYNTAX
        .byte $2c               ; skip the next LDX
fcerr:  ldx #ER_QUANT
        .byte $2c
overflow_error:
        ldx #ER_OVERFLOW
        .byte $2c
memory_error:
        ldx #ER_MEMORY
        .byte $2c
type_error:
        ldx #ER_TYPE
        .byte $2c
undef_error:
        ldx #ER_UNDEF
        .byte $2c
direct_error:
        ldx #ER_DIRECT
        .byte $2c
divzero_error:
        ldx #ER_DIVZERO
        .byte $2c
long_error:
        ldx #ER_LONG
error:  jmp (IERROR)

error_default:
        txa
        bmi ready_entry
        stx ERRNUM
        lda STMPTR              ; the statement (RESUME, HELP) and the place
        sta ERRTXT              ; in it where the error was found (HELP)
        lda STMPTR + 1
        sta ERRTXT + 1
        lda TXTPTR
        sta ERRPOS
        lda TXTPTR + 1
        sta ERRPOS + 1
        lda CURLIN
        sta ERRLIN
        lda CURLIN + 1
        sta ERRLIN + 1
        cmp #$ff
        beq @report             ; direct mode: never trapped
        lda TRAPNO + 1
        cmp #$ff
        beq @report
        lda TRAPBUSY
        bne @report
        jmp trap_enter
@report:
        cpx #ER_BREAK
        beq @keep
        lda #0
        sta OLDTXT + 1          ; no CONT after an error
@keep:  jsr clear_channel        ; A = 0
        sta TRAPBUSY
        jsr cr_if_needed
        ldx ERRNUM
        cpx #ER_BREAK
        beq @brk
        lda #'?'
        jsr CHROUT
        jsr print_errmsg
        lda #<error_word
        ldy #>error_word
        jsr strout
        jmp @where
@brk:   jsr print_errmsg
@where: lda CURLIN + 1
        cmp #$ff
        beq @nl
        lda #<in_word
        ldy #>in_word
        jsr strout
        lda CURLIN + 1
        ldx CURLIN
        jsr linprt_ax
@nl:    jsr crdo

ready:
ready_entry:
        ldx #$fa
        txs
        jsr reset_temps
        lda #$80
        sta RUNMOD
        jsr SETMSG
        jsr cr_if_needed
        lda #<ready_word
        ldy #>ready_word
        jsr strout
        lda #$ff
        sta CURLIN + 1
        jmp main

; Address of the message of error X in INDEX1 (X = 1..ER_LAST).
errmsg_addr:
        lda #<m1
        ldy #>m1
; INDEX1 = the Xth (from 1) of the texts at A/Y, which follow each other,
; each ending with bit 7 set.
nth_text:
        sta INDEX1
        sty INDEX1 + 1
        ldy #0
@next:  dex
        beq @done
@skip:  lda (INDEX1),y
        inc INDEX1
        bne @s
        inc INDEX1 + 1
@s:     asl
        bcc @skip
        bcs @next
@done:  rts

; Print the message of error X.
print_errmsg:
        jsr errmsg_addr
; Print the text at INDEX1 (bit 7 ends it).
print_text:
        ldy #0
@loop:  lda (INDEX1),y
        pha
        and #$7f
        jsr CHROUT
        iny
        pla
        bpl @loop
        rts

; A new line unless the screen cursor already stands in column 0.
cr_if_needed:
        lda DFLTO
        cmp #3
        bne @done
        sec
        jsr PLOT
        cpy SCLF                ; the left edge of the window, not column 0
        bne crdo
@done:  rts

crdo:   lda #$0d
        jmp CHROUT

; The blank after a number: cursor right on the screen, a space in files.
outspc: lda CHANNL
        bne @space
        lda #$1d
        .byte $2c
@space: lda #' '
        jmp CHROUT

; Print the zero-terminated string at A/Y (ROM or RAM below $8000).
strout: sta INDEX2
        sty INDEX2 + 1
        ldy #0
@loop:  lda (INDEX2),y
        beq @done
        jsr CHROUT
        iny
        bne @loop
@done:  rts

; Print the unsigned number A (high) / X (low) without a leading blank.
linprt_ax:
        sta FACHO
        stx FACHO + 1
linprt: jsr givuf
        jsr fout
        lda #<(CONVBUF + 1)
        ldy #>(CONVBUF + 1)
        jmp strout

        .segment "RODATA"

error_word:
        .byte "  ERROR", 0
in_word:
        .byte " IN ", 0
ready_word:
        .byte "READY.", $0d, 0

.macro msg text
    .repeat .strlen(text) - 1, i
        .byte .strat(text, i)
    .endrepeat
        .byte .strat(text, .strlen(text) - 1) | $80
.endmacro

m1:     msg "TOO MANY FILES"
m2:     msg "FILE OPEN"
m3:     msg "FILE NOT OPEN"
m4:     msg "FILE NOT FOUND"
m5:     msg "DEVICE NOT PRESENT"
m6:     msg "NOT INPUT FILE"
m7:     msg "NOT OUTPUT FILE"
m8:     msg "MISSING FILE NAME"
m9:     msg "ILLEGAL DEVICE NUMBER"
m10:    msg "NEXT WITHOUT FOR"
m11:    msg "SYNTAX"
m12:    msg "RETURN WITHOUT GOSUB"
m13:    msg "OUT OF DATA"
m14:    msg "ILLEGAL QUANTITY"
m15:    msg "OVERFLOW"
m16:    msg "OUT OF MEMORY"
m17:    msg "UNDEF'D STATEMENT"
m18:    msg "BAD SUBSCRIPT"
m19:    msg "REDIM'D ARRAY"
m20:    msg "DIVISION BY ZERO"
m21:    msg "ILLEGAL DIRECT"
m22:    msg "TYPE MISMATCH"
m23:    msg "STRING TOO LONG"
m24:    msg "FILE DATA"
m25:    msg "FORMULA TOO COMPLEX"
m26:    msg "CAN'T CONTINUE"
m27:    msg "UNDEF'D FUNCTION"
m28:    msg "VERIFY"
m29:    msg "LOAD"
m30:    msg "BREAK"
m31:    msg "CAN'T RESUME"
m32:    msg "LOOP NOT FOUND"
m33:    msg "LOOP WITHOUT DO"
m34:    msg "DIRECT MODE ONLY"
m35:    msg "NO GRAPHICS AREA"
m36:    msg "BAD DISK"
