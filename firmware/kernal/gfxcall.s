; gfxcall.s: BASIC's graphics statements, handed to the function ROM.
; The code lives in the high half of ROM bank 1 (function/graphics.s). Each
; entry first reads the signature there (FETCHL), so that function ROM files
; without it give ?NO GRAPHICS AREA instead of a jump into the unknown; then
; LONG runs the statement with BASIC in the low half and the function ROM in
; the high half, and comes back to the KERNAL. Without the signature GRAPHIC,
; SCNCLR and CHAR still do their text-mode part (BASIC's own routines).

        .include "kernal.inc"
        .include "basic_syms.inc"

GFX_IDX     = $03F7             ; statement number while the signature is read

        .segment "GFXCALL"
; $CF00: one entry per statement, in the order of kernal.inc.
gfx_entries:
        ldy #0                  ; GRAPHIC
        .byte $2c
        ldy #1                  ; SCNCLR
        .byte $2c
        ldy #2                  ; LOCATE
        .byte $2c
        ldy #3                  ; DRAW
        .byte $2c
        ldy #4                  ; SCALE
        .byte $2c
        ldy #5                  ; RDOT
        .byte $2c
        ldy #6                  ; BOX
        .byte $2c
        ldy #7                  ; CIRCLE
        .byte $2c
        ldy #8                  ; PAINT
        .byte $2c
        ldy #9                  ; CHAR
        .byte $2c
        ldy #10                 ; SSHAPE
        .byte $2c
        ldy #11                 ; GSHAPE
        .byte $2c
        ldy #12                 ; RGR
        .assert * - gfx_entries = 3 * GFX_COUNT - 1, error, "graphics entries"
        .assert gfx_entries = GFX_GRAPHIC, error, "graphics entries moved"
        sty GFX_IDX
        lda #<GFX_SIG
        sta FETPTR
        lda #>GFX_SIG
        sta FETPTR + 1
        ldy #GFX_SIG_LEN - 1
@chk:   lda CURBNK
        ldx #GFX_CONFIG
        jsr FETCHL
        cmp gfx_sig,y
        bne @none
        dey
        bpl @chk
        lda #<GFX_ENTRY
        sta LNGJMP
        lda #>GFX_ENTRY
        sta LNGJMP + 1
        lda GFX_IDX
        sta FETXRG
        lda CURBNK
        ldx #GFX_CONFIG
        jmp LONG
@none:  jsr CHRGOT_K
        ldx GFX_IDX
        bne @scnclr
        jmp B_st_graphic
@scnclr:
        dex
        bne @char
        jmp B_st_scnclr
@char:  cpx #9 - 1
        bne @rgr
        jmp B_st_char
@rgr:   cpx #12 - 1
        bne @nogr
        jmp B_fn_rgr            ; no graphics modes: 0
@nogr:  ldx #35                 ; NO GRAPHICS AREA
        jmp B_error

CHRGOT_K = $0479

gfx_sig:
        gfx_signature
