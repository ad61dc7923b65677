; eval.s: expressions, variables and arrays.
; frmevl evaluates the expression at CHRGOT into FAC (VALTYP $FF: a string,
; FACMO/FACLO = its descriptor) by precedence climbing: each level pushes
; the left operand (7 bytes) and the operator on the CPU stack, evaluates the
; right side with the operator's precedence, and combines. Precedences:
; ^ $7F, unary - $7D, * / $7B, + - $79, relations $64, NOT $5A, AND $50,
; OR $46; equal precedences group from the left. Elements (IEVAL) are
; numbers, strings, variables, array elements, functions, FN, pi and
; parentheses. Reading a variable that does not exist gives 0 or "" without
; creating it, so that no variable moves while an expression is evaluated.
; Variables: 7 bytes (2 name bytes, type in their bit 7: float 0/0, integer
; 1/1, string 0/1, FN 1/0; 5 value bytes). Arrays: name, total size, number
; of dimensions, the dimensions last first (high byte first), elements with
; the first subscript running fastest.

        .include "basic.inc"

        .export frmevl, frmnum, eval_default, eval_prec, getbyt, getnum, chkcom
        .export chkopn, chkcls, synchr, ptrget, st_let, st_dim, st_def
        .export txtptr_back, isletter, parse_name, find_simple, getbyt_chkcom
        .export umul16, div24, let_store, fn_name, ptrget_forpnt
        .import syntax_error, type_error, memory_error, fcerr, undef_error
        .import direct_error, error, check_room, move_up, chknum, chkstr
        .import fin, strlit, concat, strcmp, assign_string, frefac, push_temp
        .import movfm, movfm_ram, movmf, round, negate, fac_to_s16, givayf
        .import getadr, conint, fadd, fsub, fmul, fdiv, fcomp_arg, sign
        .import pi_const, fn_table, fpow, st_data, make_string_ay, givuf
        .import giv32, sngflt, fix_owners

        .segment "CODE"

chkcls: lda #')'
        .byte $2c
chkopn: lda #'('
        .byte $2c
chkcom: lda #','
; The current character must be A; then step past it.
synchr: sta SYNTMP
        jsr CHRGOT
        cmp SYNTMP
        bne @bad
        jmp CHRGET
@bad:   jmp syntax_error

frmnum: jsr frmevl
        jmp chknum

; An expression 0-255 in X.
getbyt: jsr frmnum
        jmp conint

; ",", then an expression 0-255 in X.
getbyt_chkcom:
        jsr chkcom
        jmp getbyt

; An expression 0-65535 in LINNUM.
getnum: jsr frmnum
        jmp getadr

txtptr_back:
        lda TXTPTR
        bne @d
        dec TXTPTR + 1
@d:     dec TXTPTR
        rts

; C=1 when A is a letter.
isletter:
        cmp #'A'
        bcc @no
        cmp #'Z' + 1
        bcs @no
        sec
        rts
@no:    clc
        rts

; ---------------------------------------------------------------------------
frmevl: jsr txtptr_back
        lda #0
; Evaluate operands and operators that bind more tightly than A.
eval_prec:
        tsx
        cpx #$48
        bcs @room
        jmp memory_error
@room:  pha
        jsr eval_elem
@loop:  jsr CHRGOT
        cmp #TK_PLUS
        bcc @done0
        cmp #TK_LESS + 1
        bcc @isop
@done0: jmp @done
@isop:  cmp #TK_GREATER
        bcs @rel
        sbc #TK_PLUS - 1        ; C=0: operator number 0-6
        tax
        lda prec_tab,x
        bne @have               ; (always)
; A relation ($64) that binds less tightly than the operator on the left goes
; back to that operator's level still unread: "<=" scanned here would leave
; TXTPTR on its last character.
@rel:   tsx
        ldy $0101,x
        cpy #$64
        bcs @done0
        ldx #0
        stx OPMASK
@relnx: sec
        sbc #TK_GREATER
        tax
        lda rel_bits,x
        and OPMASK
        beq @newbit
        jmp syntax_error
@newbit:
        lda rel_bits,x
        ora OPMASK
        sta OPMASK
        jsr CHRGET
        cmp #TK_GREATER
        bcc @relend
        cmp #TK_LESS + 1
        bcc @relnx
@relend:
        jsr txtptr_back
        lda OPMASK
        ora #$80
        tax
        lda #$64
@have:  stx SYNTMP
        sta FOUR6
        tsx
        cmp $0101,x
        bcc @done
        beq @done
        lda VALTYP
        bmi @push
        jsr round
@push:  lda FACSGN
        pha
        lda FACLO
        pha
        lda FACMO
        pha
        lda FACMOH
        pha
        lda FACHO
        pha
        lda FAC
        pha
        lda VALTYP
        pha
        lda SYNTMP
        pha
        lda FOUR6
        jsr eval_prec
        pla
        sta SYNTMP
        pla
        eor VALTYP
        beq @same
        jmp type_error
@same:  pla
        sta ARG
        pla
        sta ARGHO
        pla
        sta ARGMOH
        pla
        sta ARGMO
        pla
        sta ARGLO
        pla
        sta ARGSGN
        lda #0
        sta ARGOV
        jsr apply
        jmp @loop
@done:  pla
        rts

; Combine ARG (left) and FAC (right) with operator SYNTMP.
apply:  lda SYNTMP
        bmi relation
        bne @num
        lda VALTYP
        bpl @num
        jmp concat
@num:   lda VALTYP
        bpl @ok
        jmp type_error
@ok:    lda SYNTMP
        asl
        tax
        lda op_tab + 1,x
        pha
        lda op_tab,x
        pha
        rts

relation:
        lda VALTYP
        bpl @num
        jsr strcmp              ; sign of left - right
        jmp @sign
@num:   jsr fcomp_arg           ; sign of right - left
        eor #$ff
        clc
        adc #1
@sign:  ldx #1                  ; '>' bit
        cmp #1
        beq @bit
        ldx #2                  ; '='
        cmp #0
        beq @bit
        ldx #4                  ; '<'
@bit:   txa
        and SYNTMP
        beq @false
        lda #$ff
        .byte $2c
@false: lda #0
        tay
        ldx #0
        stx VALTYP
        jmp givayf

op_and: jsr bool_args
        lda FACMO
        and ARGMO
        tax
        lda FACLO
        and ARGLO
        jmp bool_give
op_or:  jsr bool_args
        lda FACMO
        ora ARGMO
        tax
        lda FACLO
        ora ARGLO
bool_give:
        tay
        txa
        jmp givayf

; Both operands as 16-bit integers: FAC in FACMO/FACLO, ARG in ARGMO/ARGLO.
bool_args:
        jsr fac_to_s16
        lda FACMO
        pha
        lda FACLO
        pha
        ldx #5
@cp:    lda ARG,x
        sta FAC,x
        dex
        bpl @cp
        lda #0
        sta FACOV
        jsr fac_to_s16
        sta ARGMO
        sty ARGLO
        pla
        sta FACLO
        pla
        sta FACMO
        rts

op_not: jsr fac_to_s16
        eor #$ff
        tax
        tya
        eor #$ff
        jmp bool_give

; ---------------------------------------------------------------------------
; One element of an expression; TXTPTR is just before it.
eval_elem:
        jmp (IEVAL)

eval_default:
        lda #0
        sta VALTYP
        jsr CHRGET
        bcs @nd
@num:   jmp fin
@nd:    cmp #'.'
        beq @num
        jsr isletter
        bcc @nv
        jmp eval_var
@nv:    cmp #'"'
        bne @nq
        jmp strlit
@nq:    cmp #TK_PI
        bne @npi
        lda #<pi_const
        ldy #>pi_const
        jsr movfm
        jmp CHRGET
@npi:   cmp #'('
        bne @np
        lda #0
        jsr eval_prec
        jmp chkcls
@np:    cmp #TK_MINUS
        bne @nm
        lda #$7d
        jsr eval_prec
        jsr chknum
        jmp negate
@nm:    cmp #TK_PLUS
        bne @npl
        jmp eval_elem
@npl:   cmp #TK_NOT
        bne @nn
        lda #$5a
        jsr eval_prec
        jsr chknum
        jmp op_not
@nn:    cmp #TK_FN
        bne @nf
        jmp fn_call
@nf:    cmp #TK_SGN
        bcc @bad
        cmp #TK_INSTR + 1
        bcs @bad
        cmp #TK_GO
        beq @bad
        sec
        sbc #TK_SGN
        pha
        cmp #TK_LEN - TK_SGN
        bcc @pre                ; SGN .. PEEK: "(" number ")" first
        cmp #TK_RGR - TK_SGN
        bcc @call
        cmp #TK_DEC - TK_SGN
        bcs @call
@pre:   jsr CHRGET
        jsr chkopn
        jsr frmevl
        jsr chkcls
        pla
        pha
        cmp #TK_SGN + 4 - TK_SGN        ; FRE and POS take any value
        beq @any
        cmp #TK_SGN + 5 - TK_SGN
        beq @any
        jsr chknum
        jmp @call
@any:   lda VALTYP
        bpl @call
        jsr frefac
@call:  lda #0
        sta VALTYP
        pla
        asl
        tax
        lda fn_table + 1,x
        pha
        lda fn_table,x
        pha
        rts
@bad:   jmp syntax_error

; A variable or an array element: its value.
eval_var:
        jsr parse_name
        cmp #'('
        bne @simple
        jsr array_ref
        jmp @load
@simple:
        jsr special_index
        bcc @plain
        lda special_get_tab + 1,x
        pha
        lda special_get_tab,x
        pha
        rts
@plain: lda #$80
        sta NOCREAT
        jsr find_simple
@load:  lda VALTYP
        bmi @str
        lda INTFLG
        bmi @int
        lda VARPNT
        ldy VARPNT + 1
        jmp movfm_ram
@int:   ldy #0
        jsr FETVAR
        pha
        iny
        jsr FETVAR
        tay
        pla
        jmp givayf
@str:   lda VARPNT
        sta FACMO
        lda VARPNT + 1
        sta FACLO
        rts

; ---------------------------------------------------------------------------
; Variable names.

; Parse a name at CHRGOT: VARNAM (type bits set), VALTYP, INTFLG. Returns
; with A = the character after the name (also CHRGOT).
parse_name:
        lda #0
        sta VALTYP
        sta INTFLG
        jsr CHRGOT
        jsr isletter
        bcs @ok
        jmp syntax_error
@ok:    sta VARNAM
        lda #0
        sta VARNAM + 1
        jsr CHRGET
        bcc @second
        jsr isletter
        bcc @suffix
@second:
        sta VARNAM + 1
@skip:  jsr CHRGET
        bcc @skip
        jsr isletter
        bcs @skip
@suffix:
        cmp #'$'
        bne @pct
        lda #$ff
        sta VALTYP
        lda VARNAM + 1
        ora #$80
        sta VARNAM + 1
        jmp CHRGET
@pct:   cmp #'%'
        bne @done
        bit SUBFLG
        bpl @int
        jmp syntax_error
@int:   lda #$80
        sta INTFLG
        ora VARNAM
        sta VARNAM
        lda VARNAM + 1
        ora #$80
        sta VARNAM + 1
        jmp CHRGET
@done:  rts

; The variable at CHRGOT for storing into: VARPNT = its value (created if
; new; array elements too).
ptrget: jsr parse_name
        cmp #'('
        bne @simple
        bit SUBFLG
        bmi @simple
        jsr array_ref
        jmp @done
@simple:
        lda #0
        sta NOCREAT
        jsr find_simple
@done:  lda #0
        sta SUBFLG
        rts

; Find simple variable VARNAM: VARPNT = its value. Not there: created, or,
; with NOCREAT bit 7, VARPNT = five zero bytes.
find_simple:
        lda VARTAB
        sta LOWTR
        lda VARTAB + 1
        sta LOWTR + 1
@loop:  lda LOWTR
        cmp ARYTAB
        lda LOWTR + 1
        sbc ARYTAB + 1
        bcs @absent
        jsr name_at_lowtr
        beq @found
@next:  lda LOWTR
        clc
        adc #7
        sta LOWTR
        bcc @loop
        inc LOWTR + 1
        bne @loop
@found: lda LOWTR
        clc
        adc #2
        sta VARPNT
        lda LOWTR + 1
        adc #0
        sta VARPNT + 1
        rts
@absent:
        bit NOCREAT
        bpl @create
        lda #<ZERO5
        sta VARPNT
        lda #>ZERO5
        sta VARPNT + 1
        rts
@create:
        lda STREND
        clc
        adc #7
        tax
        lda STREND + 1
        adc #0
        tay
        jsr check_room
        stx HIGHDS
        sty HIGHDS + 1
        lda ARYTAB
        sta LOWTR
        lda ARYTAB + 1
        sta LOWTR + 1
        lda STREND
        sta HIGHTR
        lda STREND + 1
        sta HIGHTR + 1
        jsr move_up
        lda STREND
        clc
        adc #7
        sta STREND
        bcc @s
        inc STREND + 1
@s:
        lda ARYTAB
        clc
        adc #7
        sta ARYTAB
        bcc @a
        inc ARYTAB + 1
@a:     ldy #0
        lda VARNAM
        sta (LOWTR),y
        iny
        lda VARNAM + 1
        sta (LOWTR),y
        lda #0
@z:     iny
        sta (LOWTR),y
        cpy #6
        bcc @z
        lda LOWTR
        pha
        lda LOWTR + 1
        pha
        jsr fix_owners          ; string elements moved with the arrays
        pla
        sta LOWTR + 1
        pla
        sta LOWTR
        jmp @found

; ---------------------------------------------------------------------------
; Arrays. At CHRGOT '(' after the name; DIMFLG nonzero: DIM creates it.
; VARPNT = the element (not for DIM). Up to 8 subscripts; they are gathered
; in SUBS (last subscript first) once all are evaluated.
SUBS        = CONVBUF           ; 8 x (low, high); FOUT's buffer is free here

array_ref:
        lda DIMFLG
        pha
        lda INTFLG
        pha
        lda VALTYP
        pha
        lda VARNAM + 1
        pha
        lda VARNAM
        pha
        lda #0
        pha                     ; number of subscripts so far
@sub:   jsr CHRGET
        jsr frmnum
        jsr fac_to_s16
        cmp #$80
        bcc @pos
        jmp fcerr
@pos:   tax
        pla
        sta FOUR6
        txa
        pha                     ; subscript high
        tya
        pha                     ; subscript low
        ldx FOUR6
        inx
        txa
        pha
        jsr CHRGOT
        cmp #','
        beq @sub
        cmp #')'
        beq @close
        jmp syntax_error
@close: jsr CHRGET
        pla
        asl
        sta COUNT               ; 2 x subscripts
        cmp #17
        bcs @bads
        ldx #0
@pop:   pla
        sta SUBS,x
        inx
        cpx COUNT
        bcc @pop
        pla
        sta VARNAM
        pla
        sta VARNAM + 1
        pla
        sta VALTYP
        pla
        sta INTFLG
        pla
        sta DIMFLG
        ; element size
        ldy #5
        lda VALTYP
        bpl @ns
        ldy #3
@ns:    lda INTFLG
        bpl @nint
        ldy #2
@nint:  sty FOUR6
        ; look for the array
        lda ARYTAB
        sta LOWTR
        lda ARYTAB + 1
        sta LOWTR + 1
@find:  lda LOWTR
        cmp STREND
        lda LOWTR + 1
        sbc STREND + 1
        bcc @look
        jmp @create
@look:  jsr name_at_lowtr
        beq @found
        ldy #2
        jsr FETLOW
        clc
        adc LOWTR
        tax
        iny
        jsr FETLOW
        adc LOWTR + 1
        sta LOWTR + 1
        stx LOWTR
        jmp @find
@found: lda DIMFLG
        beq @exists
        ldx #ER_REDIM
        jmp error
@exists:
        ldy #4
        jsr FETLOW
        asl
        cmp COUNT
        beq @element
@bads:  ldx #ER_SUBSCR
        jmp error

@element:
        ; acc = acc * dimension + subscript, last subscript first
        lda #0
        sta MULR
        sta MULR + 1
        tax
@el:    cpx COUNT
        beq @addr
        txa
        clc
        adc #5
        tay
        lda MULR
        sta MULA
        lda MULR + 1
        sta MULA + 1
        jsr FETLOW
        sta MULB + 1
        iny
        jsr FETLOW
        sta MULB
        lda SUBS,x              ; the subscript must be below the dimension
        cmp MULB
        lda SUBS + 1,x
        sbc MULB + 1
        bcs @bads
        jsr umul16_x
        lda MULR
        clc
        adc SUBS,x
        sta MULR
        lda MULR + 1
        adc SUBS + 1,x
        sta MULR + 1
        inx
        inx
        bne @el
@addr:  ; VARPNT = array + 5 + 2 x dimensions + acc x element size
        jsr times_size
        lda LOWTR
        clc
        adc MULR
        sta VARPNT
        lda LOWTR + 1
        adc MULR + 1
        sta VARPNT + 1
        rts

@toobig:
        jmp memory_error
@create:
        ; elements x element size + header
        lda #1
        sta MULR
        lda #0
        sta MULR + 1
        tax
@size:  cpx COUNT
        beq @sized
        lda MULR
        sta MULA
        lda MULR + 1
        sta MULA + 1
        jsr dim_of
        jsr umul16_x
        bcs @toobig
        inx
        inx
        bne @size
@sized: jsr times_size
        bcs @toobig
        lda STREND
        clc
        adc MULR
        tax
        lda STREND + 1
        adc MULR + 1
        bcs @toobig
        tay
        jsr check_room
        lda STREND
        sta LOWTR
        lda STREND + 1
        sta LOWTR + 1
        stx STREND
        sty STREND + 1
        ldy #0
        lda VARNAM
        sta (LOWTR),y
        iny
        lda VARNAM + 1
        sta (LOWTR),y
        iny
        lda MULR
        sta (LOWTR),y
        iny
        lda MULR + 1
        sta (LOWTR),y
        iny
        lda COUNT
        lsr
        sta (LOWTR),y
        iny
        ldx #0
@dims:  cpx COUNT
        beq @clear
        jsr dim_of
        lda MULB + 1
        sta (LOWTR),y
        iny
        lda MULB
        sta (LOWTR),y
        iny
        inx
        inx
        bne @dims
@clear: tya                     ; zero the elements
        clc
        adc LOWTR
        sta INDEX1
        lda LOWTR + 1
        adc #0
        sta INDEX1 + 1
        ldy #0
@cl:    lda INDEX1
        cmp STREND
        lda INDEX1 + 1
        sbc STREND + 1
        bcs @cleared
        tya
        sta (INDEX1),y
        inc INDEX1
        bne @cl
        inc INDEX1 + 1
        bne @cl
@cleared:
        lda DIMFLG
        bne @dimmed
        jmp @element
@dimmed:
        rts

; MULB = dimension X/2 of a new array: the subscript + 1 for DIM, else 11.
dim_of: lda DIMFLG
        beq @eleven
        lda SUBS,x
        clc
        adc #1
        sta MULB
        lda SUBS + 1,x
        adc #0
        sta MULB + 1
        rts
@eleven:
        lda #11
        sta MULB
        lda #0
        sta MULB + 1
        rts

; MULR = MULR x element size + 5 + 2 x dimensions; C=1 on overflow.
times_size:
        lda MULR
        sta MULA
        lda MULR + 1
        sta MULA + 1
        lda FOUR6
        sta MULB
        lda #0
        sta MULB + 1
        jsr umul16
        bcs @done
        lda COUNT
        adc #5
        adc MULR
        sta MULR
        bcc @done
        inc MULR + 1
        beq @over
        clc
@done:  rts
@over:  sec
        rts

; umul16 keeping X.
umul16_x:
        txa
        pha
        jsr umul16
        pla
        tax
        rts

; Z=1 when the name at LOWTR is VARNAM.
name_at_lowtr:
        ldy #0
        jsr FETLOW
        cmp VARNAM
        bne @done
        iny
        jsr FETLOW
        cmp VARNAM + 1
@done:  rts

; MULR = MULA * MULB (16 bits); C=1 on overflow. MULB is used up.
umul16: lda #0
        sta MULR
        sta MULR + 1
        ldx #16
@loop:  asl MULR
        rol MULR + 1
        bcs @over
        asl MULB
        rol MULB + 1
        bcc @next
        lda MULR
        clc
        adc MULA
        sta MULR
        lda MULR + 1
        adc MULA + 1
        sta MULR + 1
        bcs @over
@next:  dex
        bne @loop
        clc
        rts
@over:  sec
        rts

; ---------------------------------------------------------------------------
; LET var = expression (also the target part of FOR).
st_let: jsr parse_name
        cmp #'('
        bne @simple
        bit SUBFLG
        bmi @simple
        jsr array_ref
        jmp @target
@simple:
        jsr special_let
        lda #0
        sta NOCREAT
        jsr find_simple
@target:
        lda #0
        sta SUBFLG
        jsr set_forpnt
        lda VALTYP
        pha
        lda INTFLG
        pha
        lda #TK_EQUAL
        jsr synchr
        jsr frmevl
        pla
        sta INTFLG
        pla
        eor VALTYP
        beq let_store
        jmp type_error
; Store FAC into the variable at FORPNT (type VALTYP/INTFLG).
let_store:
        lda VALTYP
        bmi @str
        lda INTFLG
        bmi @int
        ldx FORPNT
        ldy FORPNT + 1
        jmp movmf
@int:   jsr fac_to_s16
        tax
        tya
        ldy #1
        sta (FORPNT),y
        dey
        txa
        sta (FORPNT),y
        rts
@str:   jmp assign_string

; ptrget, and FORPNT = VARPNT: the variable to store into.
ptrget_forpnt:
        jsr ptrget
set_forpnt:
        lda VARPNT
        sta FORPNT
        lda VARPNT + 1
        sta FORPNT + 1
        rts

; DIM var(dims)[, ...]
st_dim: lda #$80
        sta DIMFLG
        jsr ptrget
        lda #0
        sta DIMFLG
        jsr CHRGOT
        cmp #','
        bne @done
        jsr CHRGET
        jmp st_dim
@done:  rts

; ---------------------------------------------------------------------------
; Reserved variables: TI, TI$, ST, ER, EL, DS, DS$.

; X = number of the reserved name VARNAM, C=1; C=0 if it is none.
special_index:
        lda VARNAM + 1          ; all of them end in I, T, R, L or S
        and #$7f
        cmp #'I'
        beq @scan
        cmp #'T'
        beq @scan
        cmp #'R'
        beq @scan
        cmp #'L'
        beq @scan
        cmp #'S'
        bne @none
@scan:  ldx #0
@loop:  lda special_names,x
        beq @none
        cmp VARNAM
        bne @next
        lda special_names + 1,x
        cmp VARNAM + 1
        beq @yes
@next:  inx
        inx
        bne @loop
@none:  clc
        rts
@yes:   sec
        rts

; Storing: TI$ sets the clock (and ends the statement); the others cannot
; be assigned. Returns if VARNAM is an ordinary name.
special_let:
        jsr special_index
        bcc @done
        cpx #2
        beq @ti_str
        jmp syntax_error
@ti_str:
        pla                     ; the statement ends here
        pla
        lda #TK_EQUAL
        jsr synchr
        jsr frmevl
        jsr chkstr
        jsr frefac
        cmp #6
        bne @bad
        ; hours, minutes, seconds
        ldy #0
        jsr two_digits
        cmp #24
        bcs @bad
        sta TIME24
        lda #0
        sta TIME24 + 1
        sta TIME24 + 2
        lda #2
        sta COUNT               ; minutes, seconds
@field: lda #60
        jsr mul24
        jsr two_digits
        cmp #60
        bcs @bad
        jsr add24
        dec COUNT
        bne @field
        lda #60
        jsr mul24
        lda TIME24
        ldx TIME24 + 1
        ldy TIME24 + 2
        jmp SETTIM
@bad:   jmp fcerr
@done:  rts

; Two decimal digits at INDEX1+Y (Y moves on): A = their value.
two_digits:
        jsr @digit
        sta SCANY
        asl
        asl
        adc SCANY
        asl
        sta SCANY
        jsr @digit
        adc SCANY
        rts
@digit: jsr FETCH1
        iny
        sec
        sbc #'0'
        cmp #10
        bcs @bad
        rts
@bad:   jmp fcerr

; TIME24 (low first) * A, + A.
mul24:  sta SCANY
        lda TIME24
        sta MULA
        lda TIME24 + 1
        sta MULA + 1
        lda TIME24 + 2
        sta MULB + 1            ; high byte kept apart
        lda #0
        sta TIME24
        sta TIME24 + 1
        sta TIME24 + 2
        ldx #8
@loop:  asl TIME24
        rol TIME24 + 1
        rol TIME24 + 2
        asl SCANY
        bcc @next
        lda TIME24
        clc
        adc MULA
        sta TIME24
        lda TIME24 + 1
        adc MULA + 1
        sta TIME24 + 1
        lda TIME24 + 2
        adc MULB + 1
        sta TIME24 + 2
@next:  dex
        bne @loop
        rts
add24:  clc
        adc TIME24
        sta TIME24
        bcc @done
        inc TIME24 + 1
        bne @done
        inc TIME24 + 2
@done:  rts

; TIME24 / A: quotient in TIME24, remainder in A.
div24:  sta SCANY
        lda #0
        ldx #24
@loop:  asl TIME24
        rol TIME24 + 1
        rol TIME24 + 2
        rol
        cmp SCANY
        bcc @next
        sbc SCANY
        inc TIME24
@next:  dex
        bne @loop
        rts

get_ti: jsr read_clock
        lda #0
        sta FACHO
        lda TIME24 + 2
        sta FACMOH
        lda TIME24 + 1
        sta FACMO
        lda TIME24
        sta FACLO
        jmp giv32

read_clock:
        jsr RDTIM
        sta TIME24
        stx TIME24 + 1
        sty TIME24 + 2
        rts

get_ti_str:
        jsr read_clock
        lda #60
        jsr div24               ; seconds
        lda #60
        jsr div24
        pha                     ; seconds part
        lda #60
        jsr div24
        pha                     ; minutes part
        lda TIME24              ; hours
        ldy #0
        jsr @two
        pla
        jsr @two
        pla
        jsr @two
        lda #<NAMEBUF
        sta INDEX1
        lda #>NAMEBUF
        sta INDEX1 + 1
        lda #6
        jmp make_string_ay
@two:   ldx #'0' - 1
        sec
@t:     inx
        sbc #10
        bcs @t
        adc #'0' + 10
        pha
        txa
        sta NAMEBUF,y
        iny
        pla
        sta NAMEBUF,y
        iny
        rts

get_st: jsr READST
        tay
        jmp sngflt

get_er: lda ERRNUM
        cmp #$ff
        bne @num
        tay
        jmp givayf
@num:   tay
        jmp sngflt

get_el: lda ERRLIN + 1
        sta FACHO
        lda ERRLIN
        sta FACHO + 1
        jmp givuf

        .import ds_number, ds_string

        .segment "RODATA"

special_names:
        .byte 'T', 'I'
        .byte 'T', 'I' | $80
        .byte 'S', 'T'
        .byte 'E', 'R'
        .byte 'E', 'L'
        .byte 'D', 'S'
        .byte 'D', 'S' | $80
        .byte 0
special_get_tab:
        .word get_ti - 1, get_ti_str - 1, get_st - 1, get_er - 1, get_el - 1
        .word ds_number - 1, ds_string - 1

        .segment "CODE"

; ---------------------------------------------------------------------------
; DEF FNname(param) = expression: the FN variable keeps the address of the
; expression and of the parameter variable.
st_def: lda CURLIN + 1
        cmp #$ff
        bne @prog
        jmp direct_error
@prog:  lda #TK_FN
        jsr synchr
        jsr fn_name
        lda #0
        sta NOCREAT
        jsr find_simple
        lda VARPNT
        pha
        lda VARPNT + 1
        pha
        jsr chkopn
        lda #$80
        sta SUBFLG
        jsr ptrget
        lda VALTYP
        bne @bad
        jsr chkcls
        lda #TK_EQUAL
        jsr synchr
        pla
        sta INDEX1 + 1
        pla
        sta INDEX1
        ldy #0
        lda TXTPTR
        sta (INDEX1),y
        iny
        lda TXTPTR + 1
        sta (INDEX1),y
        iny
        lda VARPNT
        sta (INDEX1),y
        iny
        lda VARPNT + 1
        sta (INDEX1),y
        jmp st_data
@bad:   jmp syntax_error

; The name after FN, as an FN variable name (numeric only).
fn_name:
        jsr parse_name
        lda VALTYP
        ora INTFLG
        bne @bad
        lda VARNAM
        ora #$80
        sta VARNAM
        rts
@bad:   jmp syntax_error

; FNname(value)
fn_call:
        jsr CHRGET
        jsr fn_name
        lda #$80
        sta NOCREAT
        jsr find_simple
        ldy #1
        jsr FETVAR
        bne @def
        ldx #ER_UNDEFFN
        jmp error
@def:   ldy #3
@push:  jsr FETVAR              ; parameter address, expression address
        pha
        dey
        bpl @push
        jsr chkopn
        jsr frmnum
        jsr chkcls
        tsx
        lda $0103,x
        sta LOWTR
        lda $0104,x
        sta LOWTR + 1
        ldy #4
@save:  jsr FETLOW              ; the parameter's value until we are done
        pha
        dey
        bpl @save
        ldx LOWTR
        ldy LOWTR + 1
        jsr movmf
        lda TXTPTR + 1
        pha
        lda TXTPTR
        pha
        tsx
        lda $0108,x
        sta TXTPTR
        lda $0109,x
        sta TXTPTR + 1
        jsr frmnum
        jsr CHRGOT
        beq @end
        jmp syntax_error
@end:   pla
        sta TXTPTR
        pla
        sta TXTPTR + 1
        tsx
        lda $0108,x
        sta LOWTR
        lda $0109,x
        sta LOWTR + 1
        ldy #0
@rest:  pla
        sta (LOWTR),y
        iny
        cpy #5
        bcc @rest
        pla
        pla
        pla
        pla
        rts

        .segment "RODATA"

; + - * / ^ AND OR
prec_tab:
        .byte $79, $79, $7b, $7b, $7f, $50, $46
rel_bits:
        .byte 1, 2, 4
op_tab: .word fadd - 1, fsub - 1, fmul - 1, fdiv - 1, fpow - 1, op_and - 1
        .word op_or - 1
