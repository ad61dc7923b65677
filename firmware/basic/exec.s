; exec.s: running statements, and the statements that steer the program.
; newstt runs one statement after another: RUN/STOP check, ':' or end of
; line, next line (with TRON's trace), then IGONE, which fetches the first
; character and dispatches through the statement table (token) or to LET
; (a letter). The statement routines start with the character after their
; keyword in A (as CHRGET left it) and return to newstt.
; FOR, GOSUB and DO keep their entries on the run-time stack $06EC-$07AF
; (TOS = its lowest used byte): FOR 18 bytes (token, variable, STEP, sign
; of STEP, limit, line, text pointer), GOSUB and DO 5 (token, line, text).

        .include "basic.inc"

        .export newstt, gone_vec, gone_default, escape_exec, break_check
        .export st_end, st_stop, st_cont, st_run, st_goto, st_gosub, st_return
        .export st_if, st_on, st_rem, st_data, st_else, st_for, st_next, st_clr
        .export st_new, st_restore, st_tron, st_troff, st_trap, st_resume
        .export st_do, st_loop, st_exit, trap_enter, goto_linnum, skip_statement
        .export rstack_alloc, find_for, st_go, next_text_line
        .import error, ready, syntax_error, undef_error, memory_error, type_error
        .import linget, fndlin, fndlin_from, stxtpt, clearc, scratch, restore_data
        .import reset_temps, linprt_ax, frmevl, frmnum, getbyt, st_let, ptrget
        .import synchr, movfm_ram, movfm, movmf, conupk, fadd, fcomp_arg, sign
        .import frefac, stmt_table, one_const, pack_push, pull_pack, clear_channel

        .segment "CODE"

; ---------------------------------------------------------------------------
; The statement loop.
newstt: jsr STOP
        bne @run
        jsr save_cont           ; between statements: CONT goes on from here
        ldx #ER_BREAK
        jmp error
@run:   ldy #0
        jsr FETTXT
        beq @eol
        cmp #':'
        beq gone_vec
        jmp syntax_error
@eol:   lda CURLIN + 1
        cmp #$ff
        beq direct_end
        jsr next_text_line
        bcs end_program
        sta CURLIN
        stx CURLIN + 1
        lda TRCFLG
        beq gone_vec
        lda #'['
        jsr CHROUT
        lda CURLIN + 1
        ldx CURLIN
        jsr linprt_ax
        lda #']'
        jsr CHROUT
gone_vec:
        jmp (IGONE)
direct_end:
        jmp ready

end_program:
        jsr save_cont
        jmp ready

; TXTPTR at the 0 that ends a line: C=1 when no line follows; else A/X =
; the next line's number and TXTPTR at the byte before its text.
next_text_line:
        ldy #2
        jsr FETTXT              ; link high byte
        sec
        beq @done
        iny
        jsr FETTXT
        pha
        iny
        jsr FETTXT
        tax
        lda TXTPTR
        clc
        adc #4
        sta TXTPTR
        bcc @t
        inc TXTPTR + 1
@t:     pla
        clc
@done:  rts

gone_default:
        lda TXTPTR
        sta STMPTR
        lda TXTPTR + 1
        sta STMPTR + 1
        jsr CHRGET
        jsr execute
        jmp newstt

; Run the statement that starts with A (flags as from CHRGET).
execute:
        beq @done
        cmp #$80
        bcs @token
        jmp st_let
@token: cmp #TK_NEW + 1
        bcc @basic
        cmp #TK_ESCAPE
        beq @esc
        cmp #TK_GO
        beq st_go
        cmp #TK_ELSE
        bcc @bad
        cmp #TK_USING
        bcs @bad
        sbc #TK_ELSE - (TK_NEW + 1 - $80) - 1   ; C=0: into the second block
        bne @index
@basic: sec
        sbc #$80
@index: asl
        tay
        lda stmt_table + 1,y
        pha
        lda stmt_table,y
        pha
        jmp CHRGET
@esc:   jmp (IESCEX)
@bad:   jmp syntax_error
@done:  rts

; Extension statements: none built in.
escape_exec:
        jmp syntax_error

; GO TO (written apart).
st_go:  jsr CHRGET
        cmp #TK_TO
        bne @bad
        jsr CHRGET
        jmp st_goto
@bad:   jmp syntax_error

; RUN/STOP pressed inside a statement (LIST, WAIT, GETKEY...): BREAK, and
; no CONT into the middle of it.
break_check:
        jsr STOP
        beq @break
        rts
@break: lda #0
        sta OLDTXT + 1
        ldx #ER_BREAK
        jmp error

; Remember where the program stopped, for CONT.
save_cont:
        lda CURLIN + 1
        cmp #$ff
        beq @done
        sta OLDLIN + 1
        lda CURLIN
        sta OLDLIN
        lda TXTPTR
        sta OLDTXT
        lda TXTPTR + 1
        sta OLDTXT + 1
@done:  rts

; ---------------------------------------------------------------------------
st_end: bne bad1
        jsr save_cont
        jmp ready

st_stop:
        bne bad1
        jsr save_cont
        ldx #ER_BREAK
        jmp error

st_cont:
        bne bad1
        lda OLDTXT + 1
        bne @ok
        ldx #ER_CONT
        jmp error
@ok:    sta TXTPTR + 1
        lda OLDTXT
        sta TXTPTR
        lda OLDLIN
        sta CURLIN
        lda OLDLIN + 1
        sta CURLIN + 1
program_mode:
        lda #0
        sta RUNMOD
        jmp SETMSG

bad1:   jmp syntax_error

st_clr: bne bad1
        jmp clearc

st_new: bne bad1
        jsr scratch
        jmp ready

; RUN [line]
st_run: php
        jsr program_mode
        plp
        bne @line
        jsr clearc
        jsr stxtpt
        lda #0
        sta CURLIN
        sta CURLIN + 1
        rts
@line:  bcs bad1
        jsr clearc
        jsr CHRGOT
        jmp st_goto

; GOTO line
st_goto:
        jsr linget
goto_linnum:
        ; a later line: search from the end of the current one
        lda CURLIN + 1
        cmp #$ff
        beq @start
        lda CURLIN
        cmp LINNUM
        lda CURLIN + 1
        sbc LINNUM + 1
        bcs @start
        ldy #0
@eol:   jsr FETTXT
        beq @here
        iny
        bne @eol
@here:  iny
        tya
        clc
        adc TXTPTR
        pha
        lda TXTPTR + 1
        adc #0
        tax
        pla
        jsr fndlin_from
        jmp @test
@start: jsr fndlin
@test:  bcs @found
        jmp undef_error
@found: lda CURLIN + 1
        cmp #$ff
        bne @prog
        jsr program_mode
@prog:  lda FNDPNT
        sec
        sbc #1
        sta TXTPTR
        lda FNDPNT + 1
        sbc #0
        sta TXTPTR + 1
        lda LINNUM
        sta CURLIN
        lda LINNUM + 1
        sta CURLIN + 1
        rts

; GOSUB line
st_gosub:
        lda #5
        jsr rstack_alloc
        ldy #0
        lda #TK_GOSUB
        jsr push_place
        jsr CHRGOT
        jmp st_goto

; Store token A, CURLIN and TXTPTR at TOS (a 5-byte entry).
push_place:
        sta (TOS),y
        iny
; CURLIN and TXTPTR into the entry at TOS from offset Y.
store_place:
        lda CURLIN
        sta (TOS),y
        iny
        lda CURLIN + 1
        sta (TOS),y
        iny
        lda TXTPTR
        sta (TOS),y
        iny
        lda TXTPTR + 1
        sta (TOS),y
        rts

; Reserve A bytes on the run-time stack.
rstack_alloc:
        sta FOUR6
        lda TOS
        sec
        sbc FOUR6
        tax
        lda TOS + 1
        sbc #0
        cmp #>RSTACK_BOT
        bcc @full
        bne @ok
        cpx #<RSTACK_BOT
        bcc @full
@ok:    stx TOS
        sta TOS + 1
        rts
@full:  jmp memory_error

; Step LOWTR over the entry it points at.
rstack_skip:
        ldy #0
        lda (LOWTR),y
        ldx #5
        cmp #TK_FOR
        bne @add
        ldx #18
@add:   txa
        clc
        adc LOWTR
        sta LOWTR
        bcc @done
        inc LOWTR + 1
@done:  rts

; C=1 when LOWTR is at the bottom of the stack (no entry left).
rstack_empty:
        lda LOWTR
        cmp #<RSTACK_TOP
        lda LOWTR + 1
        sbc #>RSTACK_TOP
        rts

; Find the FOR entry of variable FORPNT (any FOR when FORPNT high is 0),
; looking through FOR entries from the top. C=1: found at LOWTR.
find_for:
        lda TOS
        sta LOWTR
        lda TOS + 1
        sta LOWTR + 1
@loop:  jsr rstack_empty
        bcs @no
        ldy #0
        lda (LOWTR),y
        cmp #TK_FOR
        bne @no
        lda FORPNT + 1
        beq @yes
        ldy #2
        cmp (LOWTR),y
        bne @next
        dey
        lda FORPNT
        cmp (LOWTR),y
        beq @yes
@next:  jsr rstack_skip
        jmp @loop
@yes:   sec
        rts
@no:    clc
        rts

; Find the newest entry with token SRCHTK, dropping the entries above it
; (FOR entries only are skipped when A=0 on entry; any entry when A<>0).
; C=1: found, LOWTR = TOS = the entry.
find_entry:
        sta FOUR6
        lda TOS
        sta LOWTR
        lda TOS + 1
        sta LOWTR + 1
@loop:  jsr rstack_empty
        bcs @no
        ldy #0
        lda (LOWTR),y
        cmp SRCHTK
        beq @yes
        cmp #TK_FOR
        beq @skip
        lda FOUR6
        beq @no
@skip:  jsr rstack_skip
        jmp @loop
@yes:   lda LOWTR
        sta TOS
        lda LOWTR + 1
        sta TOS + 1
        sec
        rts
@no:    clc
        rts

; CURLIN and TXTPTR from the run-time stack entry at TOS, from offset Y.
load_place:
        lda (TOS),y
        sta CURLIN
        iny
        lda (TOS),y
        sta CURLIN + 1
        iny
        lda (TOS),y
        sta TXTPTR
        iny
        lda (TOS),y
        sta TXTPTR + 1
        rts

; Fetch line and text pointer of the 5-byte entry at TOS and drop it.
pop_place:
        ldy #1
        jsr load_place
drop5:  lda TOS
        clc
        adc #5
        sta TOS
        bcc @done
        inc TOS + 1
@done:  rts

st_return:
        lda #TK_GOSUB
        sta SRCHTK
        lda #0
        jsr find_entry
        bcs @ok
        ldx #ER_RETURN
        jmp error
@ok:    jsr pop_place
        jmp st_data

; ---------------------------------------------------------------------------
; REM and ELSE: skip the rest of the line. DATA: skip to the end of the
; statement (a ':' outside quotes).
st_rem:
st_else:
        ldx #0
        .byte $2c
st_data:
skip_statement:
        ldx #':'
        stx CHARAC
        ldx #0                  ; quote state
        ldy #0
@loop:  jsr FETTXT
        beq @done
        cmp #'"'
        bne @nq
        txa
        eor #$ff
        tax
        lda #'"'
@nq:    cpx #0
        bne @next
        cmp CHARAC
        beq @done
@next:  iny
        bne @loop
@done:  tya
        clc
        adc TXTPTR
        sta TXTPTR
        bcc @r
        inc TXTPTR + 1
@r:     rts

; ---------------------------------------------------------------------------
; IF expr THEN statements | line [:ELSE statements | line]; IF expr GOTO line
st_if:  jsr frmevl
        jsr CHRGOT
        cmp #TK_GOTO
        beq @kw
        cmp #TK_THEN
        beq @kw
        jmp syntax_error
@kw:    jsr truth
        beq @false
        jsr CHRGET
@then:  bcs @stmt
        jmp st_goto
@stmt:  jmp execute
@false: ; look for ELSE on this line, outside quotes
        ldx #0
        ldy #0
@scan:  jsr FETTXT
        beq @noelse
        cmp #'"'
        bne @nq
        txa
        eor #$ff
        tax
        jmp @nx
@nq:    cpx #0
        bne @nx
        cmp #TK_ELSE
        beq @else
@nx:    iny
        bne @scan
@noelse:
        jmp st_rem
@else:  tya
        clc
        adc TXTPTR
        sta TXTPTR
        bcc @e
        inc TXTPTR + 1
@e:     jsr CHRGET
        jmp @then

; Z=1 when the value in FAC is false: number 0 or empty string.
truth:  lda VALTYP
        bpl @num
        jsr frefac
        tax
        rts
@num:   lda FAC
        rts

; ON expr GOTO|GOSUB line, line...
st_on:  jsr getbyt
        jsr CHRGOT
        cmp #TK_GOTO
        beq @ok
        cmp #TK_GOSUB
        beq @ok
        jmp syntax_error
@ok:    sta SYNTMP
        stx FOUR6
@loop:  jsr CHRGET
        dec FOUR6
        beq @take
        jsr linget
        jsr CHRGOT
        cmp #','
        beq @loop
        rts
@take:  lda SYNTMP
        cmp #TK_GOSUB
        bne @goto
        jmp st_gosub
@goto:  jsr CHRGOT
        jmp st_goto

; ---------------------------------------------------------------------------
; FOR var = start TO limit [STEP step]
st_for: lda #$80
        sta SUBFLG
        jsr st_let
        lda VALTYP
        beq @num
        jmp type_error
@num:   jsr find_for
        bcc @new
        jsr rstack_skip         ; drop the old loop of this variable and above
        lda LOWTR
        sta TOS
        lda LOWTR + 1
        sta TOS + 1
@new:   lda #TK_TO
        jsr synchr
        jsr frmnum
        jsr pack_push           ; limit, packed, onto the CPU stack
        jsr CHRGOT
        cmp #TK_STEP
        bne @one
        jsr CHRGET
        jsr frmnum
        jmp @have
@one:   lda #<one_const
        ldy #>one_const
        jsr movfm
@have:  lda #18
        jsr rstack_alloc
        ldy #0
        lda #TK_FOR
        sta (TOS),y
        iny
        lda FORPNT
        sta (TOS),y
        iny
        lda FORPNT + 1
        sta (TOS),y
        lda TOS
        clc
        adc #3
        tax
        lda TOS + 1
        adc #0
        tay
        jsr movmf               ; STEP at +3
        jsr sign
        ldy #8
        sta (TOS),y
        lda TOS
        clc
        adc #9
        tax
        lda TOS + 1
        adc #0
        tay
        jsr pull_pack           ; limit at +9
        ldy #14
        jmp store_place

; NEXT [var[,var...]]
st_next:
        bne @named
        lda #0
        sta FORPNT + 1
        beq @find
@named: jsr ptrget
        lda VARPNT
        sta FORPNT
        lda VARPNT + 1
        sta FORPNT + 1
@find:  jsr find_for
        bcs @found
        ldx #ER_NEXT
        jmp error
@found: lda LOWTR
        sta TOS
        lda LOWTR + 1
        sta TOS + 1
        ldy #1
        lda (TOS),y
        sta FORPNT
        iny
        lda (TOS),y
        sta FORPNT + 1
        ; variable + STEP
        lda FORPNT
        ldy FORPNT + 1
        jsr movfm_ram
        lda TOS
        clc
        adc #3
        pha
        lda TOS + 1
        adc #0
        tay
        pla
        jsr conupk
        jsr fadd
        ldx FORPNT
        ldy FORPNT + 1
        jsr movmf
        ; compare with the limit; done when the sign of (var - limit) is
        ; the sign of STEP
        lda TOS
        clc
        adc #9
        pha
        lda TOS + 1
        adc #0
        tay
        pla
        jsr conupk
        jsr fcomp_arg
        ldy #8
        cmp (TOS),y
        beq @done
        ldy #14
        jmp load_place
@done:  lda TOS
        clc
        adc #18
        sta TOS
        bcc @more
        inc TOS + 1
@more:  jsr CHRGOT
        cmp #','
        bne @end
        jsr CHRGET
        jmp @named
@end:   rts

; ---------------------------------------------------------------------------
; RESTORE [line]
st_restore:
        bne @line
        jmp restore_data
@line:  jsr linget
        jsr fndlin
        bcs @ok
        jmp undef_error
@ok:    lda FNDPNT
        sec
        sbc #1
        sta DATPTR
        lda FNDPNT + 1
        sbc #0
        sta DATPTR + 1
        rts

st_tron:
        lda #1
        .byte $2c
st_troff:
        lda #0
        sta TRCFLG
        jmp CHRGOT

; TRAP [line]: errors go to the line (ER, EL and ERR$ tell which).
st_trap:
        beq @off
        jsr linget
        lda LINNUM
        sta TRAPNO
        lda LINNUM + 1
        sta TRAPNO + 1
        rts
@off:   lda #$ff
        sta TRAPNO + 1
        rts

; From the error handler: run the TRAP line.
trap_enter:
        ldx #$fa
        txs
        jsr reset_temps
        jsr clear_channel
        lda #1
        sta TRAPBUSY
        lda TRAPNO
        sta LINNUM
        lda TRAPNO + 1
        sta LINNUM + 1
        jsr goto_linnum
        jmp newstt

; RESUME [NEXT | line]
st_resume:
        ldx TRAPBUSY
        bne @ok
        ldx #ER_RESUME
        jmp error
@ok:    ldx #0
        stx TRAPBUSY
        jsr CHRGOT
        beq @again
        cmp #TK_NEXT
        beq @next
        jmp st_goto
@again: jsr back_to_error
        pla                     ; not back to gone: run the statement again
        pla
        jmp gone_vec
@next:  jsr back_to_error
        jsr CHRGET
        jmp skip_statement

back_to_error:
        lda ERRTXT
        sta TXTPTR
        lda ERRTXT + 1
        sta TXTPTR + 1
        lda ERRLIN
        sta CURLIN
        lda ERRLIN + 1
        sta CURLIN + 1
        rts

; ---------------------------------------------------------------------------
; DO [WHILE expr | UNTIL expr] ... LOOP [WHILE expr | UNTIL expr]; EXIT
st_do:  lda #5
        jsr rstack_alloc
        ldy #0
        lda #TK_DO
        jsr push_place
        jsr CHRGOT
do_test:
        jsr loop_condition
        bcs @go
        ; leave: drop the entry and continue after the matching LOOP
        jsr drop5
        jmp skip_to_loop
@go:    rts

st_loop:
        jsr loop_condition
        bcc @leave
        lda #TK_DO
        sta SRCHTK
        lda #0
        jsr find_entry
        bcc @nodo
        ; back to just after DO, test its condition again
        ldy #1
        jsr load_place
        jsr CHRGOT
        jmp do_test
@leave: lda #TK_DO
        sta SRCHTK
        lda #0
        jsr find_entry
        bcc @nodo
        jmp drop5
@nodo:  ldx #ER_NODO
        jmp error

st_exit:
        lda #TK_DO
        sta SRCHTK
        lda #0
        jsr find_entry
        bcs @ok
        ldx #ER_NODO
        jmp error
@ok:    jsr drop5
        jmp skip_to_loop

; At WHILE/UNTIL or the end of the statement: C=1 to go on looping.
loop_condition:
        beq @yes
        cmp #TK_WHILE
        beq @while
        cmp #TK_UNTIL
        beq @until
        jmp syntax_error
@while: jsr CHRGET
        jsr frmevl
        jsr truth
        beq @no
@yes:   sec
        rts
@until: jsr CHRGET
        jsr frmevl
        jsr truth
        beq @yes
@no:    clc
        rts

; Move TXTPTR past the LOOP that closes the current DO (nesting counted,
; quotes, REM and DATA skipped), then past LOOP's condition.
skip_to_loop:
        lda #0
        sta DEPTH
@stmt:  jsr skip_statement      ; to ':' or the end of the line
        ldy #0
        jsr FETTXT
        bne @colon
        ; end of line: next line, if any
        jsr next_text_line
        bcc @nextline
        ldx #ER_NOLOOP
        jmp error
@nextline:
        sta CURLIN
        stx CURLIN + 1
@colon: jsr CHRGET              ; first character of the next statement
        beq @stmt
        cmp #TK_DO
        beq @do
        cmp #TK_REM
        beq @rem
        cmp #TK_LOOP
        bne @stmt2
        lda DEPTH
        beq @found
        dec DEPTH
        jmp @stmt
@do:    inc DEPTH
@stmt2: jmp @stmt
@rem:   jsr st_rem
        jmp @stmt
@found: jsr CHRGET
        jmp skip_statement
