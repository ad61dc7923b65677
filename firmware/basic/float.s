; float.s: the floating-point accumulators and the four basic operations.
; Numbers are 5-byte floats: exponent biased by 128 (0 = the value 0), then a
; 32-bit mantissa 0.1xxx... whose leading 1 is replaced by the sign in memory.
; FAC ($61-$66, rounding byte FACOV) and ARG ($69-$6E, ARGOV) hold them
; unpacked: leading 1 present, sign in bit 7 of the sign byte. Binary
; operations compute FAC = ARG <op> FAC (ARG is the left operand) and round.
; Also: loading and storing (from ROM or from RAM under the ROM), integer
; conversions, comparison, and the decimal conversions FIN and FOUT.

        .include "basic.inc"

        .export movfm, movfm_ram, movmf, movaf, movfa, conupk
        .export fadd, fsub, fmul, fdiv, round, normal, zero_fac, negate
        .export sign, fcomp_arg, givayf, givuf, sngflt, giv32, fac_to_int
        .export fac_to_s16, getadr, conint, int_fac, fabs, mul10, div10
        .export fout, fin, pack_push, pull_pack, one_const, half_const
        .export ten_const, pi_const, fadd_const, fmul_const
        .export fdiv_const, fsub_const, swap_fac_arg, finish, pow10_0, pow10_1
        .export two_digits
        .import overflow_error, divzero_error, fcerr

        .segment "CODE"

; ---------------------------------------------------------------------------
; Loading and storing.

; FAC = the packed number at A/Y (ROM constant or RAM below $8000).
movfm:  sta INDEX1
        sty INDEX1 + 1
        ldy #4
        lda (INDEX1),y
        sta FACLO
        dey
        lda (INDEX1),y
        sta FACMO
        dey
        lda (INDEX1),y
        sta FACMOH
        dey
        lda (INDEX1),y
        sta FACSGN
        ora #$80
        sta FACHO
        dey
        lda (INDEX1),y
        sta FAC
        sty FACOV
        rts

; FAC = the packed number at A/Y in RAM (also under the ROM).
movfm_ram:
        sta INDEX1
        sty INDEX1 + 1
        ldy #4
        jsr FETCH1
        sta FACLO
        dey
        jsr FETCH1
        sta FACMO
        dey
        jsr FETCH1
        sta FACMOH
        dey
        jsr FETCH1
        sta FACSGN
        ora #$80
        sta FACHO
        dey
        jsr FETCH1
        sta FAC
        sty FACOV
        rts

; ARG = the packed number at A/Y (ROM constant or RAM below $8000).
conupk: sta INDEX1
        sty INDEX1 + 1
        ldy #4
        lda (INDEX1),y
        sta ARGLO
        dey
        lda (INDEX1),y
        sta ARGMO
        dey
        lda (INDEX1),y
        sta ARGMOH
        dey
        lda (INDEX1),y
        sta ARGSGN
        ora #$80
        sta ARGHO
        dey
        lda (INDEX1),y
        sta ARG
        sty ARGOV
        rts

; Store FAC, rounded, packed at X/Y.
movmf:  jsr round
        stx INDEX1
        sty INDEX1 + 1
        ldy #4
        lda FACLO
        sta (INDEX1),y
        dey
        lda FACMO
        sta (INDEX1),y
        dey
        lda FACMOH
        sta (INDEX1),y
        dey
        lda FACSGN
        ora #$7f
        and FACHO
        sta (INDEX1),y
        dey
        lda FAC
        sta (INDEX1),y
        rts

; ARG = FAC (rounded).
movaf:  jsr round
        ldx #5
@loop:  lda FAC,x
        sta ARG,x
        dex
        bpl @loop
        lda #0
        sta ARGOV
        rts

; FAC = ARG.
movfa:  ldx #5
@loop:  lda ARG,x
        sta FAC,x
        dex
        bpl @loop
        lda ARGOV
        sta FACOV
        rts

swap_fac_arg:
        ldx #5
@loop:  lda FAC,x
        ldy ARG,x
        sta ARG,x
        sty FAC,x
        dex
        bpl @loop
        lda FACOV
        ldy ARGOV
        sta ARGOV
        sty FACOV
        rts

; Push FAC packed (5 bytes) onto the CPU stack, below the return address.
pack_push:
        ldx #<TEMPF1
        ldy #>TEMPF1
        jsr movmf
        pla
        sta JMPER + 1
        pla
        sta JMPER + 2
        ldx #4
@loop:  lda TEMPF1,x
        pha
        dex
        bpl @loop
        lda JMPER + 2
        pha
        lda JMPER + 1
        pha
        rts

; Pull 5 bytes pushed by pack_push and store them at X/Y.
pull_pack:
        stx INDEX1
        sty INDEX1 + 1
        pla
        sta JMPER + 1
        pla
        sta JMPER + 2
        ldy #0
@loop:  pla
        sta (INDEX1),y
        iny
        cpy #5
        bcc @loop
        lda JMPER + 2
        pha
        lda JMPER + 1
        pha
        rts

; Operations with a ROM constant at A/Y as the left operand.
fadd_const:
        jsr conupk
        jmp fadd
fsub_const:
        jsr conupk
        jmp fsub
fmul_const:
        jsr conupk
        jmp fmul
fdiv_const:
        jsr conupk
        jmp fdiv

; ---------------------------------------------------------------------------
; Rounding and normalisation.

zero_fac:
        lda #0
        sta FAC
        sta FACHO
        sta FACMOH
        sta FACMO
        sta FACLO
        sta FACSGN
        sta FACOV
        rts

; Round FAC by FACOV, FACOV = 0.
round:  lda FAC
        beq @clear
        asl FACOV
        bcc @clear
        inc FACLO
        bne @clear
        inc FACMO
        bne @clear
        inc FACMOH
        bne @clear
        inc FACHO
        bne @clear
        lda #$80
        sta FACHO
        inc FAC
        bne @clear
        jmp overflow_error
@clear: lda #0
        sta FACOV
        rts

; Normalise FAC (exponent in FAC) and round.
normal: lda FAC
        sta EXPL
        lda #0
        sta EXPH
; Normalise the mantissa with the 16-bit exponent EXPL/EXPH, round, and
; range-check: too small gives 0, too large OVERFLOW.
finish: ldx #5
@byte:  lda FACHO
        bne @bits
        dex
        beq @zero
        lda FACMOH
        sta FACHO
        lda FACMO
        sta FACMOH
        lda FACLO
        sta FACMO
        lda FACOV
        sta FACLO
        lda #0
        sta FACOV
        lda EXPL
        sec
        sbc #8
        sta EXPL
        bcs @byte
        dec EXPH
        jmp @byte
@bits:  bmi @round
        asl FACOV
        rol FACLO
        rol FACMO
        rol FACMOH
        rol FACHO
        lda EXPL
        bne @d
        dec EXPH
@d:     dec EXPL
        lda FACHO
        jmp @bits
@round: asl FACOV
        bcc @range
        inc FACLO
        bne @range
        inc FACMO
        bne @range
        inc FACMOH
        bne @range
        inc FACHO
        bne @range
        lda #$80
        sta FACHO
        inc EXPL
        bne @range
        inc EXPH
@range: lda #0
        sta FACOV
        lda EXPH
        bmi @zero
        bne @over
        lda EXPL
        beq @zero
        sta FAC
        rts
@zero:  jmp zero_fac
@over:  jmp overflow_error

; ---------------------------------------------------------------------------
; Addition and subtraction.

fsub:   lda FACSGN
        eor #$ff
        sta FACSGN
fadd:   lda ARG
        bne @argnz
        jmp round
@argnz: lda FAC
        bne @both
        jmp movfa
@both:  cmp ARG
        bcs @order
        jsr swap_fac_arg
@order: lda FAC
        sec
        sbc ARG
        beq @aligned
        cmp #41
        bcc @shift
        jmp round               ; ARG too small to matter
@shift: ; shift ARG right by A bits
@sbyte: cmp #8
        bcc @sbits
        ldx ARGLO
        stx ARGOV
        ldx ARGMO
        stx ARGLO
        ldx ARGMOH
        stx ARGMO
        ldx ARGHO
        stx ARGMOH
        ldx #0
        stx ARGHO
        sbc #8
        bne @sbyte
        beq @aligned
@sbits: tax
@sb:    lsr ARGHO
        ror ARGMOH
        ror ARGMO
        ror ARGLO
        ror ARGOV
        dex
        bne @sb
@aligned:
        lda FAC
        sta EXPL
        lda #0
        sta EXPH
        lda FACSGN
        eor ARGSGN
        bmi @sub
        clc
        lda FACOV
        adc ARGOV
        sta FACOV
        lda FACLO
        adc ARGLO
        sta FACLO
        lda FACMO
        adc ARGMO
        sta FACMO
        lda FACMOH
        adc ARGMOH
        sta FACMOH
        lda FACHO
        adc ARGHO
        sta FACHO
        bcc @fin
        ror FACHO
        ror FACMOH
        ror FACMO
        ror FACLO
        ror FACOV
        inc EXPL
        bne @fin
        inc EXPH
@fin:   jmp finish
@sub:   sec
        lda FACOV
        sbc ARGOV
        sta FACOV
        lda FACLO
        sbc ARGLO
        sta FACLO
        lda FACMO
        sbc ARGMO
        sta FACMO
        lda FACMOH
        sbc ARGMOH
        sta FACMOH
        lda FACHO
        sbc ARGHO
        sta FACHO
        bcs @fin
        ; the smaller was in FAC: negate the mantissa and the sign
        lda FACSGN
        eor #$ff
        sta FACSGN
        sec
        lda #0
        sbc FACOV
        sta FACOV
        ldx #3
@neg:   lda #0
        sbc FACHO,x
        sta FACHO,x
        dex
        bpl @neg
        jmp finish

; ---------------------------------------------------------------------------
; Multiplication: FAC = ARG * FAC.
fmul:   lda FAC
        beq @done
        lda ARG
        bne @go
        jmp zero_fac
@done:  rts
@go:    clc
        adc FAC
        sta EXPL
        lda #0
        adc #0
        sta EXPH
        lda EXPL
        sec
        sbc #$80
        sta EXPL
        bcs @e
        dec EXPH
@e:     lda FACSGN
        eor ARGSGN
        sta FACSGN
        ; multiplier bytes from the lowest; a zero byte is one byte shift
        lda #0
        sta RESHO
        sta RESHO + 1
        sta RESHO + 2
        sta RESHO + 3
        sta FACOV
        ldx #3
@byte:  lda FACHO,x
        bne @bits
        lda RESHO + 3
        sta FACOV
        lda RESHO + 2
        sta RESHO + 3
        lda RESHO + 1
        sta RESHO + 2
        lda RESHO
        sta RESHO + 1
        lda #0
        sta RESHO
        beq @next
@bits:  ldy #8
@bit:   lsr FACHO,x
        bcc @noadd
        clc
        lda RESHO + 3
        adc ARGLO
        sta RESHO + 3
        lda RESHO + 2
        adc ARGMO
        sta RESHO + 2
        lda RESHO + 1
        adc ARGMOH
        sta RESHO + 1
        lda RESHO
        adc ARGHO
        sta RESHO
@noadd: ror RESHO
        ror RESHO + 1
        ror RESHO + 2
        ror RESHO + 3
        ror FACOV
        dey
        bne @bit
@next:  dex
        bpl @byte
        lda FACOV
        sta RESHO + 4
; FAC's mantissa and rounding byte from RESHO..RESHO+4, then finish.
res_to_fac:
        ldx #3
@copy:  lda RESHO,x
        sta FACHO,x
        dex
        bpl @copy
        lda RESHO + 4
        sta FACOV
        jmp finish

; ---------------------------------------------------------------------------
; Division: FAC = ARG / FAC.
fdiv:   lda FAC
        bne @nz
        jmp divzero_error
@nz:    lda ARG
        bne @go
        jmp zero_fac
@go:    sec
        sbc FAC
        sta EXPL
        lda #0
        sbc #0
        sta EXPH
        lda EXPL
        clc
        adc #129
        sta EXPL
        bcc @e
        inc EXPH
@e:     lda FACSGN
        eor ARGSGN
        sta FACSGN
        lda #0
        sta RTOP
        ldx #40
@loop:  lda RTOP
        bne @sub
        lda ARGHO
        cmp FACHO
        bcc @zb
        bne @sub
        lda ARGMOH
        cmp FACMOH
        bcc @zb
        bne @sub
        lda ARGMO
        cmp FACMO
        bcc @zb
        bne @sub
        lda ARGLO
        cmp FACLO
        bcc @zb
@sub:   sec
        lda ARGLO
        sbc FACLO
        sta ARGLO
        lda ARGMO
        sbc FACMO
        sta ARGMO
        lda ARGMOH
        sbc FACMOH
        sta ARGMOH
        lda ARGHO
        sbc FACHO
        sta ARGHO
        ora ARGMOH
        ora ARGMO
        ora ARGLO
        beq @exact              ; nothing left: the other bits are 0
        lda #0
        sta RTOP
        sec
        bcs @shift
@exact: sec
@q:     rol RESHO + 4
        rol RESHO + 3
        rol RESHO + 2
        rol RESHO + 1
        rol RESHO
        clc
        dex
        bne @q
        jmp res_to_fac
@zb:    clc
@shift: rol RESHO + 4
        rol RESHO + 3
        rol RESHO + 2
        rol RESHO + 1
        rol RESHO
        asl ARGLO
        rol ARGMO
        rol ARGMOH
        rol ARGHO
        rol RTOP
        dex
        bne @loop
        jmp res_to_fac

; ---------------------------------------------------------------------------
; Sign, comparison, absolute value, negation.

; A = 0, 1 or $FF for FAC zero, positive, negative.
sign:   lda FAC
        beq @done
        lda FACSGN
        bmi @neg
        lda #1
        rts
@neg:   lda #$ff
@done:  rts

fabs:   lda #0
        sta FACSGN
        rts

negate: lda FAC
        beq @done
        lda FACSGN
        eor #$ff
        sta FACSGN
@done:  rts

; A = sign of FAC - ARG (FAC rounded first; ARG as loaded).
fcomp_arg:
        jsr round
        lda ARG
        bne @argnz
        jmp sign
@argnz: lda FAC
        bne @both
        lda ARGSGN
        bmi @one
@minus: lda #$ff
        rts
@one:   lda #1
        rts
@both:  lda FACSGN
        eor ARGSGN
        bpl @same
        jmp sign
@same:  ldx #0
@cmp:   lda FAC,x
        cmp ARG,x
        bne @differ
        inx
        cpx #5
        bcc @cmp
        lda #0
        rts
@differ:
        ; C=1: |FAC| > |ARG|
        ror                     ; bit 7 = C
        eor FACSGN              ; negative numbers reverse the order
        bmi @one
        bpl @minus

; ---------------------------------------------------------------------------
; Integer conversions.

; FAC = signed A (high) / Y (low).
givayf: sta FACHO
        sty FACMOH
        sta FACSGN
        ldx #$90
        lda FACSGN
        bpl @pos
        lda #0
        sec
        sbc FACMOH
        sta FACMOH
        lda #0
        sbc FACHO
        sta FACHO
@pos:   lda #0
        sta FACMO
        sta FACLO
        sta FACOV
        stx FAC
        jmp normal

; FAC = unsigned FACHO (high) / FACMOH (low).
givuf:  lda #0
        sta FACSGN
        ldx #$90
        bne @go
@go:    lda #0
        sta FACMO
        sta FACLO
        sta FACOV
        stx FAC
        jmp normal

; FAC = unsigned byte Y.
sngflt: lda #0
        sta FACHO
        sty FACMOH
        beq givuf

; FAC = unsigned 32-bit FACHO..FACLO.
giv32:  lda #0
        sta FACSGN
        sta FACOV
        lda #$a0
        sta FAC
        jmp normal

; FAC -> FACHO..FACLO: floor(FAC) as a 32-bit two's complement number.
; |FAC| must be below 2^31, else ILLEGAL QUANTITY. C=1 when bits of a
; fraction were dropped.
fac_to_int:
        lda FAC
        bne @nz
        sta FACHO
        sta FACMOH
        sta FACMO
        sta FACLO
        clc
        rts
@nz:    cmp #$a0
        bcc @range
        jmp fcerr
@range: lda #0
        sta FACOV               ; collects the bits shifted out
        lda #$a0
        sec
        sbc FAC                 ; bits to shift: 1..31 (or more for |x| < 1)
        cmp #33
        bcc @shift
        lda #32
@shift: cmp #8
        bcc @bits
        sbc #8
        tax
        lda FACLO
        ora FACOV
        sta FACOV
        lda FACMO
        sta FACLO
        lda FACMOH
        sta FACMO
        lda FACHO
        sta FACMOH
        lda #0
        sta FACHO
        txa
        jmp @shift
@bits:  tax
        beq @done
@b:     lsr FACHO
        ror FACMOH
        ror FACMO
        ror FACLO
        bcc @nb
        lda #1
        ora FACOV
        sta FACOV
@nb:    dex
        bne @b
@done:  lda FACSGN
        bpl @pos
        ; floor of a negative number: magnitude + 1 if a fraction was dropped
        lda FACOV
        beq @twos
        inc FACLO
        bne @twos
        inc FACMO
        bne @twos
        inc FACMOH
        bne @twos
        inc FACHO
@twos:  ldx #3
        sec
@neg:   lda #0
        sbc FACHO,x
        sta FACHO,x
        dex
        bpl @neg
@pos:   lda FACOV
        cmp #1                  ; C=1 when a fraction was dropped
        rts

; FAC -> signed 16-bit: A = high, Y = low (also in FACMO/FACLO).
fac_to_s16:
        jsr fac_to_int
        lda FACMO
        bmi @neg
        lda FACHO
        ora FACMOH
        bne @bad
        beq @ok
@neg:   lda FACHO
        and FACMOH
        cmp #$ff
        bne @bad
@ok:    lda FACMO
        ldy FACLO
        rts
@bad:   jmp fcerr

; FAC -> LINNUM, 0..65535.
getadr: lda FACSGN
        bmi @bad
        jsr fac_to_int
        lda FACHO
        ora FACMOH
        bne @bad
        lda FACLO
        sta LINNUM
        lda FACMO
        sta LINNUM + 1
        rts
@bad:   jmp fcerr

; FAC -> X, 0..255.
conint: jsr getadr
        lda LINNUM + 1
        bne @bad
        ldx LINNUM
        rts
@bad:   jmp fcerr

; INT: FAC = floor(FAC).
int_fac:
        lda FAC
        cmp #$a0
        bcs @done               ; no fraction bits left
        jsr fac_to_int
        lda FACHO
        sta FACSGN
        bpl @mag
        ldx #3
        sec
@neg:   lda #0
        sbc FACHO,x
        sta FACHO,x
        dex
        bpl @neg
@mag:   lda #$a0
        sta FAC
        lda #0
        sta FACOV
        jmp normal
@done:  rts

; ---------------------------------------------------------------------------
; Times and by ten.

mul10:  lda FAC
        beq @done
        jsr movaf
        lda FAC
        clc
        adc #2
        bcs @over
        sta FAC
        jsr fadd
        inc FAC
        beq @over
@done:  rts
@over:  jmp overflow_error

div10:  jsr movaf
        lda #<ten_const
        ldy #>ten_const
        jsr movfm
        jmp fdiv

; ---------------------------------------------------------------------------
; FIN: read a number from the text at CHRGOT into FAC (a sign may come
; first). Stops at the first character that does not belong to it.
fin:    jsr zero_fac
        sta FINEXP
        sta FINDOT
        sta SGNFLG
        ldx #4
@z:     sta RESHO,x             ; the first nine digits as a 32-bit number,
        dex                     ; their count in RESHO+4
        bpl @z
        jsr CHRGOT
        cmp #'-'
        beq @minus
        cmp #TK_MINUS
        bne @plus
@minus: lda #$ff
        sta SGNFLG
        bne @skip
@plus:  cmp #'+'
        beq @skip
        cmp #TK_PLUS
        beq @skip
        jsr CHRGOT
        jmp @test
@skip:  jsr CHRGET
@test:  bcs @nodig
        jmp @digit
@nodig: cmp #'.'
        bne @exp
        bit FINDOT
        bpl @dot
        jmp @scale
@dot:
        lda #$80
        sta FINDOT
        bne @skip
@exp:   cmp #'E'
        beq @e
        jmp @scale
@e:     ; exponent: sign and up to three digits
        jsr CHRGET
        ldx #0
        cmp #'-'
        beq @eneg
        cmp #TK_MINUS
        bne @epos
@eneg:  ldx #$80
        bne @enext
@epos:  cmp #'+'
        beq @enext
        cmp #TK_PLUS
        bne @etest
@enext: jsr CHRGET
@etest: stx BITS
        lda #0
        sta FOUR6
        jsr CHRGOT
@edig:  bcs @eend
        sbc #'0' - 1
        sta SYNTMP
        lda FOUR6
        cmp #10                 ; beyond two digits: far out of range anyway
        bcs @ebig
        asl
        asl
        adc FOUR6
        asl
        adc SYNTMP
        sta FOUR6
        jmp @enx
@ebig:  lda #100                ; saturate: over- or underflows anyway
        sta FOUR6
@enx:   jsr CHRGET
        jmp @edig
@eend:  lda FOUR6
        bit BITS
        bpl @eadd
        eor #$ff
        clc
        adc #1
@eadd:  clc
        adc FINEXP
        sta FINEXP
        jmp @scale
@digit: sec
        sbc #'0'
        sta FOUR6
        lda RESHO + 4
        cmp #9
        bcs @fdig
        inc RESHO + 4
        jsr r_times10
        lda RESHO + 3
        clc
        adc FOUR6
        sta RESHO + 3
        bcc @pt
        inc RESHO + 2
        bne @pt
        inc RESHO + 1
        bne @pt
        inc RESHO
        bne @pt
@fdig:  bne @fl                 ; the tenth digit: on in floating point
        jsr int_to_fac
        inc RESHO + 4
@fl:    jsr mul10
        jsr movaf
        ldy FOUR6
        jsr sngflt
        jsr fadd
@pt:    bit FINDOT
        bpl @skip2
        dec FINEXP
@skip2: jmp @skip
@scale: lda RESHO + 4
        cmp #10
        bcs @sc
        jsr int_to_fac
@sc:    lda FINEXP
        beq @sign
        bmi @down
        jsr mul10
        dec FINEXP
        jmp @sc
@down:  jsr div10
        inc FINEXP
        jmp @sc
@sign:  lda SGNFLG
        bpl @done
        jsr negate
@done:  jmp CHRGOT

; FIN's integer: RESHO..RESHO+3 (high first) times ten.
r_times10:
        jsr @x2
        ldx #3
@c:     lda RESHO,x
        sta TEMPF1,x
        dex
        bpl @c
        jsr @x2
        jsr @x2
        clc
        ldx #3
@a:     lda RESHO,x
        adc TEMPF1,x
        sta RESHO,x
        dex
        bpl @a
        rts
@x2:    asl RESHO + 3
        rol RESHO + 2
        rol RESHO + 1
        rol RESHO
        rts

; FAC = FIN's integer.
int_to_fac:
        ldx #3
@c:     lda RESHO,x
        sta FACHO,x
        dex
        bpl @c
        jmp giv32

; FOUT helpers: compare with the bounds of nine digits (A = sign of FAC - bound).
below_low:
        lda #<low_bound
        ldy #>low_bound
        jsr conupk
        jmp fcomp_arg
below_high:
        lda #<high_bound
        ldy #>high_bound
        jsr conupk
        jmp fcomp_arg

; ---------------------------------------------------------------------------
; FOUT: FAC as text at CONVBUF ($0100), zero-terminated; A/Y = its address.
; A blank or '-' first, then up to nine digits, in E notation below 0.01 or
; from 1E+09 on (" 1.5E-03", "-2.14748365E+09").
fout:   ldy #0
        lda #' '
        bit FACSGN
        bpl @s
        lda #'-'
@s:     sta CONVBUF
        lda FAC
        bne @nz
        lda #'0'
        sta CONVBUF + 1
        lda #0
        sta CONVBUF + 2
        jmp @ret
@nz:    lda #0
        sta FACSGN
        sta SGNFLG              ; decimal exponent of the scaled number
        ; count the powers of ten that bring it to 9 digits
        ldx #<POWB
        ldy #>POWB
        jsr movmf
@up:    jsr below_low
        bpl @down
        jsr mul10
        dec SGNFLG
        jmp @up
@down:  jsr below_high
        bmi @exact
        jsr div10
        inc SGNFLG
        jmp @down
@exact: ; again from the number itself, with exact powers of ten (at most
        ; 10^13 at a time), so that only one rounding or two come in
        lda SGNFLG
        beq @int
@again: lda #<POWB
        ldy #>POWB
        jsr movfm
        lda SGNFLG
        sta FINEXP
@chunk: lda FINEXP
        beq @check
        bpl @pos
        eor #$ff
        clc
        adc #1
@pos:   cmp #14
        bcc @n
        lda #13
@n:     sta FINDOT              ; this chunk's power of ten
        sta FOUR6
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf               ; the number so far
        lda #<one_const
        ldy #>one_const
        jsr movfm
@pow:   jsr mul10               ; exact up to 10^13
        dec FOUR6
        bne @pow
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr conupk
        lda FINEXP
        bmi @mul
        jsr fdiv                ; number / 10^n
        lda FINEXP
        sec
        sbc FINDOT
        sta FINEXP
        jmp @chunk
@mul:   jsr fmul
        lda FINEXP
        clc
        adc FINDOT
        sta FINEXP
        jmp @chunk
@check: ; a last step if the estimate landed just outside: one power of ten
        ; more, again from the number itself (x10 of the scaled number would
        ; round twice and can carry 9.99999999 over to 10)
        jsr below_low
        bpl @hi
        dec SGNFLG
        jmp @again
@hi:    jsr below_high
        bmi @int
        jsr div10
        inc SGNFLG
@int:   lda #<half_const
        ldy #>half_const
        jsr fadd_const
        jsr fac_to_int          ; 10^8 <= N < 10^9
        ; digits by subtracting powers of ten
        ldx #0
@digit: ldy #'0'
@try:   lda FACLO
        sec
        sbc pow10_0,x
        sta RESHO + 3
        lda FACMO
        sbc pow10_1,x
        sta RESHO + 2
        lda FACMOH
        sbc pow10_2,x
        sta RESHO + 1
        lda FACHO
        sbc pow10_3,x
        bcc @next
        sta FACHO
        lda RESHO + 1
        sta FACMOH
        lda RESHO + 2
        sta FACMO
        lda RESHO + 3
        sta FACLO
        iny
        bne @try
@next:  tya
        sta DIGITS,x
        inx
        cpx #9
        bcc @digit
        ; significant digits: drop trailing zeros
        ldx #9
@trim:  lda DIGITS - 1,x
        cmp #'0'
        bne @trimmed
        dex
        bne @trim
@trimmed:
        stx FOUR6               ; number of digits to show (>= 1)
        lda SGNFLG
        clc
        adc #8
        sta SGNFLG              ; decimal exponent E: value = d.ddd * 10^E
        ldy #1                  ; output index
        ldx #0                  ; digit index
        lda SGNFLG
        bmi @small
        cmp #9
        bcs @sci
        ; 0 <= E <= 8: E+1 digits, then the fraction
@ipart: lda DIGITS,x
        sta CONVBUF,y
        iny
        inx
        cpx SGNFLG
        bcc @ipart
        beq @ipart
        cpx FOUR6
        bcs @end
        lda #'.'
        sta CONVBUF,y
        iny
@fpart: lda DIGITS,x
        sta CONVBUF,y
        iny
        inx
        cpx FOUR6
        bcc @fpart
        bcs @end
@small: cmp #$fe
        bcc @sci                ; E < -2
        lda #'.'
        sta CONVBUF,y
        iny
        lda SGNFLG
        cmp #$ff
        beq @fpart
        lda #'0'
        sta CONVBUF,y
        iny
        bne @fpart
@sci:   lda DIGITS
        sta CONVBUF,y
        iny
        inx
        cpx FOUR6
        bcs @e
        lda #'.'
        sta CONVBUF,y
        iny
@sfrac: lda DIGITS,x
        sta CONVBUF,y
        iny
        inx
        cpx FOUR6
        bcc @sfrac
@e:     lda #'E'
        sta CONVBUF,y
        iny
        lda SGNFLG
        bpl @ep0
        eor #$ff
        clc
        adc #1
        ldx #'-'
        bne @ep
@ep0:   ldx #'+'
@ep:    pha
        txa
        sta CONVBUF,y
        iny
        pla
        jsr two_digits
        pha
        txa
        sta CONVBUF,y
        iny
        pla
        sta CONVBUF,y
        iny
@end:   lda #0
        sta CONVBUF,y
@ret:   lda #<CONVBUF
        ldy #>CONVBUF
        rts

; A = 0-99: X = its tens digit, A = its units digit (ASCII); Y is kept.
two_digits:
        ldx #'0' - 1
        sec
@tens:  inx
        sbc #10
        bcs @tens
        adc #'0' + 10
        rts

        .segment "RODATA"

one_const:  .byte $81, $00, $00, $00, $00   ; 1
half_const: .byte $80, $00, $00, $00, $00   ; 0.5
ten_const:  .byte $84, $20, $00, $00, $00   ; 10
pi_const:   .byte $82, $49, $0f, $da, $a2   ; pi
low_bound:  .byte $9b, $3e, $bc, $20, $00   ; 10^8: below it a tenth digit is left to round
high_bound: .byte $9e, $6e, $6b, $27, $fe   ; 999999999.5

; 10^8 .. 10^0, byte by byte (0 = lowest byte)
.define POW10 100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1
pow10_0:    .lobytes POW10
pow10_1:    .hibytes POW10
pow10_2:    .bankbytes POW10
pow10_3:
        .byte ^(100000000 >> 8), ^(10000000 >> 8), ^(1000000 >> 8), ^(100000 >> 8)
        .byte ^(10000 >> 8), ^(1000 >> 8), ^(100 >> 8), ^(10 >> 8), ^(1 >> 8)
