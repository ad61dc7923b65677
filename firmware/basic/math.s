; math.s: power, SQR, LOG, EXP, SIN, COS, TAN, ATN and RND.
; The functions reduce the argument to a small range and evaluate a
; polynomial (Horner's rule over packed coefficients, highest degree first):
; LOG from ln t = 2 atanh((t-1)/(t+1)) with t in [0.71, 1.41), EXP from
; 2^f = sqrt 2 * e^((f-1/2) ln 2), SIN from a quarter period, ATN below
; tan 15 degrees. Powers with whole exponents (below 32768) are multiplied
; out exactly; others go through EXP and LOG. SQR is Newton's iteration.
; RND is a 32-bit xorshift generator on the seed bytes at $0504-$0507:
; RND(negative) seeds it from the argument, RND(0) stirs in the TED timer
; and raster position, RND(positive) gives the next number in [0, 1).

        .include "basic.inc"

        .export fpow, fn_sqr, fn_log, fn_exp, fn_sin, fn_cos, fn_tan, fn_atn
        .export fn_rnd, poly
        .import movfm, movmf, movaf, conupk, fadd, fsub, fmul, fdiv, sign
        .import negate, int_fac, fac_to_s16, givayf, fcomp_arg, fcerr
        .import overflow_error, divzero_error, zero_fac, normal, fabs
        .import fadd_const, fsub_const, fmul_const, fdiv_const, pack_push
        .import pull_pack, one_const, half_const, pi_const

        .segment "CODE"

; FAC = P(FAC) for the table at A/Y (count n, then n+1 coefficients).
poly:   sta FBUFPT
        sty FBUFPT + 1
        ldx #<TEMPF1
        ldy #>TEMPF1
        jsr movmf
        ldy #0
        lda (FBUFPT),y
        sta POLYCNT
        inc FBUFPT
        bne @f
        inc FBUFPT + 1
@f:     lda FBUFPT
        ldy FBUFPT + 1
        jsr movfm
@loop:  lda FBUFPT
        clc
        adc #5
        sta FBUFPT
        bcc @g
        inc FBUFPT + 1
@g:     lda #<TEMPF1
        ldy #>TEMPF1
        jsr conupk
        jsr fmul
        lda FBUFPT
        ldy FBUFPT + 1
        jsr conupk
        jsr fadd
        dec POLYCNT
        bne @loop
        rts

; FAC = FAC * P(FAC^2) for the table at A/Y.
poly_odd:
        pha
        tya
        pha
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
        jsr movaf
        jsr fmul
        pla
        tay
        pla
        jsr poly
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr conupk
        jmp fmul

; ---------------------------------------------------------------------------
; FAC = ARG ^ FAC
fpow:   lda FAC
        bne @pnz
        lda #<one_const
        ldy #>one_const
        jmp movfm               ; x^0 = 1
@pnz:   lda ARG
        bne @bnz
        lda FACSGN
        bpl @zero
        jmp divzero_error
@zero:  jmp zero_fac
@bnz:   ; base to POWB, exponent to TEMPF2
        jsr save_base
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
        ; a whole exponent?
        jsr int_fac
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr conupk
        jsr fcomp_arg
        bne @real1
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr movfm
        lda FAC
        cmp #$90
        bcc @whole              ; below 32768
@real1: jmp @real
@whole:
        jsr fac_to_s16
        ; MULA = |n|, POWSGN bit 7 = n negative
        sta POWSGN
        sty MULA
        sta MULA + 1
        bit POWSGN
        bpl @npos
        lda #0
        sec
        sbc MULA
        sta MULA
        lda #0
        sbc MULA + 1
        sta MULA + 1
@npos:  ; TEMPF1 = base, TEMPF2 = result; for n < 0 the base is 1/b, so a
        ; result too small to hold comes out as 0, not as b^|n| overflowing
        lda #<POWB
        ldy #>POWB
        jsr movfm
        bit POWSGN
        bpl @inv
        lda #<one_const
        ldy #>one_const
        jsr fdiv_const
@inv:   ldx #<TEMPF1
        ldy #>TEMPF1
        jsr movmf
        lda #<one_const
        ldy #>one_const
        jsr movfm
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
@bit:   lsr MULA + 1
        ror MULA
        bcc @sq
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr movfm
        lda #<TEMPF1
        ldy #>TEMPF1
        jsr conupk
        jsr fmul
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
@sq:    lda MULA
        ora MULA + 1
        beq @done
        lda #<TEMPF1
        ldy #>TEMPF1
        jsr movfm
        jsr movaf
        jsr fmul
        ldx #<TEMPF1
        ldy #>TEMPF1
        jsr movmf
        jmp @bit
@done:  lda #<TEMPF2
        ldy #>TEMPF2
        jmp movfm
@real:  ; exp(p * ln b), b > 0
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr movfm
        jsr pack_push           ; p
        lda #<POWB
        ldy #>POWB
        jsr movfm
        lda FACSGN
        bpl @pos
        jmp fcerr
@pos:   jsr fn_log
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr pull_pack
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr fmul_const
        jmp fn_exp

; POWB = ARG (packed).
save_base:
        lda ARG
        sta POWB
        lda ARGSGN
        ora #$7f
        and ARGHO
        sta POWB + 1
        lda ARGMOH
        sta POWB + 2
        lda ARGMO
        sta POWB + 3
        lda ARGLO
        sta POWB + 4
        rts

; ---------------------------------------------------------------------------
fn_sqr: jsr sign
        beq @done
        bpl @pos
        jmp fcerr
@pos:   ldx #<TEMPF1
        ldy #>TEMPF1
        jsr movmf
        ; first guess: half the binary exponent
        lda FAC
        sec
        sbc #$80
        cmp #$80
        ror
        clc
        adc #$80
        sta FAC
        lda #6
        sta POLYCNT
@loop:  ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
        lda #<TEMPF1
        ldy #>TEMPF1
        jsr conupk
        jsr fdiv
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr conupk
        jsr fadd
        dec FAC
        dec POLYCNT
        bne @loop
@done:  rts

; ---------------------------------------------------------------------------
fn_log: jsr sign
        beq @bad
        bpl @pos
@bad:   jmp fcerr
@pos:   lda FAC
        sec
        sbc #$80
        pha                     ; binary exponent e
        lda #$80
        sta FAC                 ; t in [0.5, 1)
        lda #<sqrth_const
        ldy #>sqrth_const
        jsr conupk
        jsr fcomp_arg
        bpl @ranged
        inc FAC                 ; t in [0.71, 1.41)
        pla
        sec
        sbc #1
        pha
@ranged:
        ldx #<POWB
        ldy #>POWB
        jsr movmf
        lda #<one_const
        ldy #>one_const
        jsr fsub_const          ; 1 - t
        jsr negate
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf               ; t - 1
        lda #<POWB
        ldy #>POWB
        jsr movfm
        lda #<one_const
        ldy #>one_const
        jsr fadd_const          ; t + 1
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr conupk
        jsr fdiv                ; z
        lda #<log_poly
        ldy #>log_poly
        jsr poly_odd            ; ln t
        ldx #<POWB
        ldy #>POWB
        jsr movmf
        pla
        tay
        lda #0
        cpy #$80
        bcc @e
        lda #$ff
@e:     jsr givayf
        lda #<ln2_const
        ldy #>ln2_const
        jsr fmul_const
        lda #<POWB
        ldy #>POWB
        jsr conupk
        jmp fadd

; ---------------------------------------------------------------------------
fn_exp: lda #<exp_big
        ldy #>exp_big
        jsr conupk
        jsr fcomp_arg
        bmi @notbig
        jmp overflow_error
@notbig:
        lda #<exp_small
        ldy #>exp_small
        jsr conupk
        jsr fcomp_arg
        beq @tiny
        bpl @ok
@tiny:  jmp zero_fac
@ok:    lda #<log2e_const
        ldy #>log2e_const
        jsr fmul_const          ; y = x / ln 2
        ldx #<POWB
        ldy #>POWB
        jsr movmf
        jsr int_fac             ; n = floor(y)
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
        jsr fac_to_s16
        tya
        pha                     ; n (-130..128)
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr movfm
        lda #<POWB
        ldy #>POWB
        jsr conupk
        jsr fsub                ; f = y - n
        lda #<half_const
        ldy #>half_const
        jsr fsub_const
        jsr negate              ; f - 1/2
        lda #<ln2_const
        ldy #>ln2_const
        jsr fmul_const
        lda #<exp_poly
        ldy #>exp_poly
        jsr poly
        lda #<sqrt2_const
        ldy #>sqrt2_const
        jsr fmul_const          ; 2^f
        pla
        tay
        clc
        adc FAC
        tax
        tya
        bmi @neg
        bcs @over
        stx FAC
        rts
@neg:   bcc @under
        txa
        beq @under
        stx FAC
        rts
@over:  jmp overflow_error
@under: jmp zero_fac

; ---------------------------------------------------------------------------
fn_cos: lda #<halfpi_const
        ldy #>halfpi_const
        jsr fadd_const
fn_sin: lda #<twopi_inv
        ldy #>twopi_inv
        jsr fmul_const          ; turns
        ldx #<POWB
        ldy #>POWB
        jsr movmf
        lda #<half_const
        ldy #>half_const
        jsr fadd_const
        jsr int_fac
        lda #<POWB
        ldy #>POWB
        jsr conupk
        jsr fsub                ; t in [-1/2, 1/2)
        lda FACSGN
        sta TANSGN
        jsr fabs
        lda #<quarter_const
        ldy #>quarter_const
        jsr conupk
        jsr fcomp_arg
        bmi @small
        beq @small
        lda #<half_const
        ldy #>half_const
        jsr fsub_const          ; 1/2 - t
@small: lda TANSGN
        eor FACSGN
        sta FACSGN
        lda #<twopi_const
        ldy #>twopi_const
        jsr fmul_const
        lda #<sin_poly
        ldy #>sin_poly
        jmp poly_odd

fn_tan: jsr pack_push           ; x
        jsr fn_cos
        ldx #<POWB
        ldy #>POWB
        jsr pull_pack           ; POWB = x again
        jsr pack_push           ; cos x
        lda #<POWB
        ldy #>POWB
        jsr movfm
        jsr fn_sin
        ldx #<POWB
        ldy #>POWB
        jsr pull_pack           ; POWB = cos x
        jsr movaf               ; ARG = sin x
        lda #<POWB
        ldy #>POWB
        jsr movfm
        jmp fdiv

; ---------------------------------------------------------------------------
fn_atn: lda FACSGN
        sta TANSGN
        jsr fabs
        lda #0
        sta POWSGN
        lda #<one_const
        ldy #>one_const
        jsr conupk
        jsr fcomp_arg
        bmi @le1
        beq @le1
        lda #$80
        sta POWSGN              ; |x| > 1: 1/x
        lda #<one_const
        ldy #>one_const
        jsr fdiv_const
@le1:   lda #<tan15_const
        ldy #>tan15_const
        jsr conupk
        jsr fcomp_arg
        bmi @series
        beq @series
        lda POWSGN
        ora #$40
        sta POWSGN              ; x' = (x sqrt3 - 1) / (x + sqrt3)
        ldx #<POWB
        ldy #>POWB
        jsr movmf
        lda #<sqrt3_const
        ldy #>sqrt3_const
        jsr fmul_const
        lda #<one_const
        ldy #>one_const
        jsr fsub_const
        jsr negate
        ldx #<TEMPF2
        ldy #>TEMPF2
        jsr movmf
        lda #<POWB
        ldy #>POWB
        jsr movfm
        lda #<sqrt3_const
        ldy #>sqrt3_const
        jsr fadd_const
        lda #<TEMPF2
        ldy #>TEMPF2
        jsr conupk
        jsr fdiv
@series:
        lda #<atn_poly
        ldy #>atn_poly
        jsr poly_odd
        bit POWSGN
        bvc @n6
        lda #<pi6_const
        ldy #>pi6_const
        jsr fadd_const
@n6:    bit POWSGN
        bpl @sgn
        lda #<halfpi_const
        ldy #>halfpi_const
        jsr fsub_const
@sgn:   lda TANSGN
        eor FACSGN
        sta FACSGN
        rts

; ---------------------------------------------------------------------------
RNDS        = RNDX + 1          ; the four state bytes, low first

fn_rnd: jsr sign
        bmi @seed
        bne @next
        lda TED_T1LO
        eor RNDS
        sta RNDS
        lda TED_T1HI
        eor RNDS + 1
        sta RNDS + 1
        lda TED_RASTER
        eor RNDS + 2
        sta RNDS + 2
        lda TIME + 2
        eor RNDS + 3
        sta RNDS + 3
        jmp @next
@seed:  ldx #<RNDX
        ldy #>RNDX
        jsr movmf
        lda RNDX
        eor RNDS + 3
        sta RNDS + 3
@next:  lda RNDS
        ora RNDS + 1
        ora RNDS + 2
        ora RNDS + 3
        bne @go
        lda #$5a                ; never all zero
        sta RNDS
@go:    ; x ^= x << 13
        lda #0
        sta RESHO
        ldx #2
@c1:    lda RNDS,x
        sta RESHO + 1,x
        dex
        bpl @c1                 ; RESHO.. = x << 8
        ldx #5
        jsr shl_tmp
        jsr xor_tmp
        ; x ^= x >> 17
        lda RNDS + 2
        sta RESHO
        lda RNDS + 3
        sta RESHO + 1
        lda #0
        sta RESHO + 2
        sta RESHO + 3           ; x >> 16
        lsr RESHO + 1
        ror RESHO
        jsr xor_tmp
        ; x ^= x << 5
        ldx #3
@c2:    lda RNDS,x
        sta RESHO,x
        dex
        bpl @c2
        ldx #5
        jsr shl_tmp
        jsr xor_tmp
        ; FAC = x / 2^32
        lda RNDS + 3
        sta FACHO
        lda RNDS + 2
        sta FACMOH
        lda RNDS + 1
        sta FACMO
        lda RNDS
        sta FACLO
        lda #0
        sta FACSGN
        sta FACOV
        lda #$80
        sta FAC
        jmp normal

; RESHO..RESHO+3 (low first) <<= X
shl_tmp:
@l:     asl RESHO
        rol RESHO + 1
        rol RESHO + 2
        rol RESHO + 3
        dex
        bne @l
        rts

xor_tmp:
        ldx #3
@l:     lda RNDS,x
        eor RESHO,x
        sta RNDS,x
        dex
        bpl @l
        rts

        .segment "RODATA"

ln2_const:    .byte $80, $31, $72, $17, $f8   ; ln 2
log2e_const:  .byte $81, $38, $aa, $3b, $29   ; 1 / ln 2
sqrt2_const:  .byte $81, $35, $04, $f3, $34   ; sqrt 2
sqrth_const:  .byte $80, $35, $04, $f3, $34   ; sqrt 1/2
twopi_inv:    .byte $7e, $22, $f9, $83, $6e   ; 1 / (2 pi)
twopi_const:  .byte $83, $49, $0f, $da, $a2   ; 2 pi
halfpi_const: .byte $81, $49, $0f, $da, $a2   ; pi / 2
pi6_const:    .byte $80, $06, $0a, $91, $c1   ; pi / 6
sqrt3_const:  .byte $81, $5d, $b3, $d7, $43   ; sqrt 3
tan15_const:  .byte $7f, $09, $30, $a2, $f5   ; tan 15 degrees
quarter_const:.byte $7f, $00, $00, $00, $00   ; 1/4
exp_big:      .byte $87, $32, $00, $00, $00   ; 89
exp_small:    .byte $87, $b4, $00, $00, $00   ; -90

; Polynomials fitted by Chebyshev approximation over the reduced ranges
; (relative error below 1E-10 with these rounded coefficients).
; sin a = a * P(a^2), |a| <= pi/2
sin_poly:     .byte 5
              .byte $67, $cd, $34, $f2, $08   ; -2.38892177735e-8
              .byte $6e, $38, $b8, $0d, $b0   ; 2.75252698123e-6
              .byte $74, $d0, $0b, $e7, $fb   ; -0.000198408611793
              .byte $7a, $08, $88, $86, $00   ; 0.00833333097421
              .byte $7e, $aa, $aa, $aa, $a2   ; -0.166666666168
              .byte $81, $00, $00, $00, $00   ; 0.999999999983
; e^g, |g| <= ln 2 / 2
exp_poly:     .byte 7
              .byte $74, $50, $be, $f9, $76   ; 0.000199075693108
              .byte $77, $36, $d3, $a9, $8c   ; 0.00139485783265
              .byte $7a, $08, $88, $53, $11   ; 0.00833328353871
              .byte $7c, $2a, $aa, $32, $50   ; 0.0416662183193
              .byte $7e, $2a, $aa, $aa, $bf   ; 0.166666667863
              .byte $80, $00, $00, $00, $2e   ; 0.500000010773
              .byte $81, $00, $00, $00, $00   ; 0.999999999996
              .byte $81, $00, $00, $00, $00   ; 0.99999999996
; 2 atanh z = z * P(z^2), |z| <= 0.172
log_poly:     .byte 4
              .byte $7e, $71, $d4, $de, $4f   ; 0.236163590991
              .byte $7f, $12, $19, $76, $4c   ; 0.285350510378
              .byte $7f, $4c, $cd, $4d, $e0   ; 0.400003846724
              .byte $80, $2a, $aa, $aa, $6e   ; 0.666666652475
              .byte $82, $00, $00, $00, $00   ; 2.00000000001
; atn x = x * P(x^2), |x| <= tan 15 degrees
atn_poly:     .byte 5
              .byte $7d, $9b, $dc, $0b, $7b   ; -0.0761032959831
              .byte $7d, $61, $32, $4f, $08   ; 0.109959237515
              .byte $7e, $92, $3e, $19, $0a   ; -0.142815009365
              .byte $7e, $4c, $cc, $9d, $a8   ; 0.199999297499
              .byte $7f, $aa, $aa, $aa, $86   ; -0.333333329029
              .byte $81, $00, $00, $00, $00   ; 0.999999999996
