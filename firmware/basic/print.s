; print.s: PRINT, PRINT#, CMD, INPUT, INPUT#, GET, GET#, GETKEY and READ.
; PRINT writes numbers with a leading blank or minus and a trailing cursor
; right (a blank in files), strings as they are; "," moves to the next
; 10-column zone, ";" joins, TAB( and SPC( move the cursor; a CR ends the
; output unless "," or ";" ends the statement. INPUT and READ share the item
; reader: the source (input line or DATA) is read with CHRGET by swapping
; TXTPTR with INPPTR. INPUT asks "? " (and "?? " for more), answers a bad
; number with "?REDO FROM START" and ignores extra items with
; "?EXTRA IGNORED". PRINT USING is in using.s.

        .include "basic.inc"

        .export st_print, st_printn, st_cmd, st_input, st_inputn, st_get
        .export st_read, clear_channel, print_string, io_error
        .import frmevl, frefac, fout, outspc, crdo, strout, getbyt, chkcom
        .import synchr, ptrget_forpnt, let_store, strlit, push_temp, assign_string
        .import fin, error, syntax_error, direct_error, inlin, chkcls
        .import skip_statement, sngflt, zero_fac, getspa, break_check
        .import txtptr_back, chkopn, next_text_line, print_using

        .segment "CODE"

; ---------------------------------------------------------------------------
; CMD lf[,list]: output goes to file lf until PRINT# or an error.
st_cmd: jsr getbyt
        jsr out_channel
        jsr CHRGOT
        beq @print
        jsr chkcom
@print: jmp st_print

; PRINT# lf[,list]
st_printn:
        jsr st_cmd
; Default channels; also after an error: a DIM or FOR cut short leaves
; DIMFLG or SUBFLG set, and the next array reference would make the array
; (or take it for a plain variable) instead of reading it. A = 0.
clear_channel:
        jsr CLRCHN
        lda #0
        sta CHANNL
        sta DIMFLG
        sta SUBFLG
        rts

; Make file X the output; errors are reported.
out_channel:
        stx CHANNL
        jsr CHKOUT
        bcs io_error
        rts

; A KERNAL error code in A as a BASIC error (0 = RUN/STOP: BREAK).
io_error:
        tax
        bne @err
        ldx #ER_BREAK
@err:   jmp error

st_print:
        bne @item
        jmp crdo
@item:  bne @some
        jmp crdo
@some:  cmp #TK_TAB
        beq @tab
        cmp #TK_SPC
        beq @tab
        cmp #','
        beq @comma
        cmp #';'
        beq @next
        cmp #TK_USING
        bne @expr
        jmp print_using
@expr:  jsr frmevl
        lda VALTYP
        bmi @str
        jsr fout
        jsr strout
        jsr outspc
        jmp @after
@str:   jsr frefac
        jsr print_string
@after: jsr CHRGOT
        jmp @item
@comma: sec
        jsr PLOT
        tya
        sec
@zone:  sbc #10
        bcs @zone
        eor #$ff
        adc #1
        tax
@sp:    jsr outspc
        dex
        bne @sp
@next:  jsr CHRGET
        bne @item
        rts                     ; ended with , or ;: no new line
@tab:   pha
        jsr CHRGET
        jsr getbyt
        jsr chkcls_nochr
        pla
        cmp #TK_SPC
        beq @spc
        sec
        jsr PLOT
        sty SYNTMP
        lda FOUR6
        sec
        sbc SYNTMP
        bcc @after_tab
        beq @after_tab
        tax
        bne @sp2
@spc:   ldx FOUR6
        beq @after_tab
@sp2:   jsr outspc
        dex
        bne @sp2
@after_tab:
        jsr CHRGOT
        beq @end
        jmp @item
@end:   rts

; ")" after TAB( / SPC(, the value kept in FOUR6.
chkcls_nochr:
        stx FOUR6
        jmp chkcls

; Print the A bytes at INDEX1.
print_string:
        tax
        ldy #0
@loop:  dex
        cpx #$ff
        beq @done
        jsr FETCH1
        jsr CHROUT
        iny
        bne @loop
@done:  rts

; ---------------------------------------------------------------------------
; INPUT ["prompt";] var[,var...]
st_input:
        ldx CURLIN + 1
        inx
        bne @prog
        jmp direct_error
@prog:  cmp #'"'
        bne @noprompt
        jsr strlit
        jsr frefac
        jsr print_string
        lda #';'
        jsr synchr
@noprompt:
        lda TXTPTR
        sta SAVTXT
        lda TXTPTR + 1
        sta SAVTXT + 1
@ask:   jsr ask_line
        lda BUF
        bne @have
        ; nothing typed: the variables keep their values
        jmp skip_statement
@have:  lda #0
        sta INPFLG
        jsr read_items
        bcc @ok
        ; a bad number: ask again from the first variable
        lda #<redo_msg
        ldy #>redo_msg
        jsr strout
        lda SAVTXT
        sta TXTPTR
        lda SAVTXT + 1
        sta TXTPTR + 1
        jmp @ask
@ok:    rts

; Prompt "? " (screen only) and read a line into BUF; INPPTR before it.
ask_line:
        lda CHANNL
        bne @read
        jsr qmark_space
@read:  jsr inlin
        lda #<(BUF - 1)
        sta INPPTR
        lda #>(BUF - 1)
        sta INPPTR + 1
        rts

qmark_space:
        lda #'?'
        jsr CHROUT
        lda #' '
        jmp CHROUT

; INPUT# lf, var[,var...]
st_inputn:
        jsr getbyt
        jsr in_channel
        jsr chkcom
        jsr ask_line
        lda #0
        sta INPFLG
        jsr read_items
        jmp clear_channel

in_channel:
        stx CHANNL
        jsr CHKIN
        bcc @ok
        jmp io_error
@ok:    rts

; READ var[,var...]
st_read:
        lda DATPTR
        sta INPPTR
        lda DATPTR + 1
        sta INPPTR + 1
        lda #$98
        sta INPFLG
        jsr read_items
        bcc @ok
        jmp data_error
@ok:    lda INPPTR
        sta DATPTR
        lda INPPTR + 1
        sta DATPTR + 1
        rts

; A bad DATA item: SYNTAX ERROR reported in the DATA line.
data_error:
        lda DATLIN
        sta CURLIN
        lda DATLIN + 1
        sta CURLIN + 1
        jmp syntax_error

; Read items from INPPTR into the variables at TXTPTR. C=1: a bad number.
read_items:
@var:   jsr ptrget_forpnt
        lda VALTYP
        pha
        lda INTFLG
        pha
        jsr swap_ptr            ; now reading the source
        jsr next_item
        pla
        sta INTFLG
        pla
        sta VALTYP
        bmi @string
        jsr fin
        jsr CHRGOT
        beq @stored_num
        cmp #','
        beq @stored_num
        jsr swap_ptr
        sec
        rts
@stored_num:
        jsr swap_ptr
        jsr let_store
        jmp @more
@string:
        jsr str_item
        jsr swap_ptr
        jsr assign_string
@more:  jsr CHRGOT
        cmp #','
        bne @end
        jsr CHRGET
        jmp @var
@end:   ; INPUT: items left over?
        lda INPFLG
        bne @done
        jsr swap_ptr
        jsr CHRGOT
        php
        jsr swap_ptr
        plp
        beq @done
        lda CHANNL
        bne @done
        lda #<extra_msg
        ldy #>extra_msg
        jsr strout
@done:  clc
        rts

swap_ptr:
        ldx TXTPTR
        ldy INPPTR
        stx INPPTR
        sty TXTPTR
        ldx TXTPTR + 1
        ldy INPPTR + 1
        stx INPPTR + 1
        sty TXTPTR + 1
        rts

; Step to the next item of the source (TXTPTR on the source): its first
; character at CHRGOT.
next_item:
        bit INPFLG
        bmi @data
        ; input line: the first item of a fresh line comes after BUF - 1
        lda TXTPTR
        cmp #<(BUF - 1)
        bne @cont
        lda TXTPTR + 1
        cmp #>(BUF - 1)
        beq @skip
@cont:  jsr CHRGOT
        cmp #','
        beq @skip
        tax
        beq @more               ; line used up (a ':' too)
        cmp #':'
        beq @more
        rts
@more:  lda CHANNL
        bne @read
        jsr outqst2             ; "?? " and another line
@read:  jsr inlin
        lda #<(BUF - 1)
        sta TXTPTR
        lda #>(BUF - 1)
        sta TXTPTR + 1
@skip:  jmp CHRGET
@data:  jsr CHRGOT
        cmp #','
        beq @skip
        ; find the next DATA statement
@scan:  jsr skip_statement
        ldy #0
        jsr FETTXT
        bne @colon
        jsr next_text_line
        bcc @line
        ldx #ER_DATA
        jmp error
@line:  sta DATLIN
        stx DATLIN + 1
@colon: jsr CHRGET
        cmp #TK_DATA
        bne @scan
        jmp CHRGET

outqst2:
        lda #'?'
        jsr CHROUT
        jmp qmark_space

; A string item at CHRGOT: quoted, or up to ',' ':' or the end. Leaves a
; temporary in FAC; CHRGOT is the character after it.
str_item:
        jsr CHRGOT
        cmp #'"'
        beq @quoted
        ldy #0
@scan:  jsr FETTXT
        beq @end
        cmp #','
        beq @end
        cmp #':'
        beq @end
        iny
        bne @scan
@end:   lda TXTPTR
        sta FRESPC
        lda TXTPTR + 1
        sta FRESPC + 1
        tya
        pha
        clc
        adc TXTPTR
        sta TXTPTR
        bcc @t
        inc TXTPTR + 1
@t:     pla
        jmp push_temp
@quoted:
        jmp strlit

; ---------------------------------------------------------------------------
; GET var[,...] / GET# lf,var[,...] / GETKEY var[,...]
st_get: ldx #0
        stx SYNTMP              ; bit 7: GETKEY, bit 6: GET#
        cmp #'#'
        bne @nf
        jsr CHRGET
        jsr getbyt
        jsr in_channel
        jsr chkcom
        lda #$40
        sta SYNTMP
        bne @var
@nf:    cmp #TK_KEY
        bne @direct
        jsr CHRGET
        lda #$80
        sta SYNTMP
@direct:
        ldx CURLIN + 1
        inx
        bne @var
        jmp direct_error
@var:   lda SYNTMP
        pha
        jsr ptrget_forpnt
        lda VALTYP
        pha
        lda INTFLG
        pha
@key:   jsr GETIN
        sta CHARAC
        tax
        bne @got
        tsx
        lda $0103,x
        bpl @got
        jsr break_check
        jmp @key
@got:   pla
        sta INTFLG
        pla
        sta VALTYP
        bmi @str
        lda CHARAC
        beq @zero
        sec
        sbc #'0'
        cmp #10
        bcc @digit
        jmp syntax_error
@zero:  jsr zero_fac
        jmp @store
@digit: tay
        jsr sngflt
@store: jsr let_store
        jmp @next
@str:   lda CHARAC
        beq @empty
        lda #1
        jsr getspa
        lda CHARAC
        ldy #0
        sta (FRESPC),y
        lda #1
@empty: jsr push_temp
        jsr assign_string
@next:  pla
        sta SYNTMP
        jsr CHRGOT
        cmp #','
        bne @end
        jsr CHRGET
        jmp @var
@end:   bit SYNTMP
        bvc @done
        jmp clear_channel
@done:  rts

        .segment "RODATA"

redo_msg:
        .byte "?REDO FROM START", $0d, 0
extra_msg:
        .byte "?EXTRA IGNORED", $0d, 0
