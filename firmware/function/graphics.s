; graphics.s: BASIC's graphics statements, in the high half of the function
; ROM. The KERNAL's GFX_ entries (kernal/gfxcall.s) reach GFX_ENTRY with the
; bank configuration GFX_CONFIG (BASIC in the low half, this image in the high
; half) and the statement number in X. The KERNAL is banked out meanwhile, so
; everything of bank 0 that is not BASIC's low half (the KERNAL, BASIC's
; overflow code above $C000) is called through LONG (bcall), and BASIC's
; own routines are called the same way, since they may reach either. An error
; is raised in bank 0 by BASIC's error routine, which resets the stack.
;
; Graphics area: luminance $1800-$1BE7, colour $1C00-$1FE7, bitmap
; $2000-$3F3F. The first GRAPHIC 1-4 moves the program and its variables up
; to $4001 (the pointers into them are moved along: text and DATA pointers,
; CONT, the run-time stack, strings kept in the program text, FN
; definitions); GRAPHIC CLR moves them back to $1001.
;
; Colours of a pixel. High resolution: a 1 bit shows the upper nibble of its
; cell's colour byte and the lower three bits of its luminance byte; sources
; 1-3 set the bit and give the cell the colour of that source (1: the
; character colour COLOR, 2: $FF16, 3: $FF17); source 0 clears it.
; Multicolour: the bit pairs 00 = $FF15 (source 0), 01 = the cell's upper
; nibbles (source 1, the cell gets COLOR), 11 = $FF16 (source 2), 10 = the
; cell's lower nibbles (source 3, the cell gets the colour of $FF17).
;
; The pixel cursor is kept in the program's coordinates (with SCALE 1 in
; 0-1023), converted to pixels when a point is drawn: x * 320 / 1024 (160
; in multicolour) and y * 200 / 1024, rounded down. Points outside the
; screen are left out; lines are stepped through whole (Bresenham) and only
; their points on the screen are drawn, so a clipped line has exactly the
; pixels it would have on a larger screen.
;
; RAM: $03F8-$0436 (the RS-232 input queue, unused by this KERNAL) and the
; zero page temps $8A-$8F.

        .include "kernal.inc"
        .include "basic.inc"
        .include "basic_syms.inc"

; persistent
PCX     = $03F8         ; pixel cursor x, y (program coordinates, signed)
PCY     = $03FA
SCALEF  = $03FC         ; nonzero: SCALE 1
LASTMC  = $03FD         ; bit 7: the graphics mode is multicolour
; per statement
SRC     = $03FE         ; colour source
PX      = $03FF         ; point to draw, in pixels (signed)
PY      = $0401
X0      = $0403         ; line: current point, end point (pixels)
Y0      = $0405
X1      = $0407
Y1      = $0409
DX      = $040B         ; 3 bytes each
DY      = $040E
ERR     = $0411
E2      = $0414
SX      = $0417
SY      = $0418
CX      = $0419         ; a coordinate pair just read (program units)
CY      = $041B
DIST    = $041D
ANG     = $041F
SINV    = $0421         ; sine and cosine x 16384, signed
COSV    = $0423
MUL1    = $0425         ; multiply: factors (16 bit), product (32 bit)
MUL2    = $0427
PROD    = $0429
RLO     = $042D         ; move: old range [RLO, RHI) of program and variables
RHI     = $042F
DELTA   = $0431         ; how far they move
TMP     = $0433
NEG     = $0435
CELL    = $0436         ; cell colour bits to write

M40     = $84           ; mul40 work
BITIX   = $86           ; bit or pair of the pixel
BMP     = $8A           ; bitmap byte address
CLR     = $8C           ; colour byte address
LUM     = $8E           ; luminance byte address

; temps of BOX, in the unused end of the graphics area ($3F40-$3FFF)
BXC     = $3F40         ; corners in program units: x, y of four (16 bytes)
BXP     = $3F50         ; the same in pixels
BXCX    = $3F60         ; centre
BXCY    = $3F62
BXANG   = $3F64
BXPAINT = $3F66
FILLREC = $3F67         ; bit 7: lines note their rows' ends (fill)
ROWMIN  = $3F68         ; pointers to the rows' leftmost and rightmost x
ROWMAX  = $3F6A         ; (two arrays of 200 words in the free memory)
RX      = $3F6C         ; x of a row fill
RXEND   = $3F6E

; temps of CIRCLE
CRX     = $3F70         ; centre, radii (program units)
CRY     = $3F72
CRXR    = $3F74
CRYR    = $3F76
CRA     = $3F78         ; angle now, end angle (degrees, end > start)
CREND   = $3F7A
CRINC   = $3F7C
CRRS    = $3F7E         ; sine and cosine of the rotation x 16384
CRRC    = $3F80
CRDX    = $3F82         ; the point's offset from the centre
CRDY    = $3F84
CRLAST  = $3F86         ; bit 7: this is the arc's last point
ACC     = $3F88         ; 32-bit sum of a point's terms
ACCSGN  = $3F8C

; temps of PAINT
PVAL    = $3F90         ; the value (bit or pair) that painting writes
PMODE   = $3F91         ; 0: stop at PVAL, 1: at anything but the background
PXL     = $3F92         ; the run painted in this row: from, to
PXR     = $3F94
PSEED   = $3F96         ; x the run was found from
PROW    = $3F98         ; y of the row being worked on
PRUN    = $3F9A         ; bit 7: inside a paintable run of the next row
PBASE   = $3F9B         ; bottom of the work stack (STREND)
PSTK    = INDEX1        ; its top: x low, x high, y per entry

; temps of CHAR
CHCOL   = $3FA0         ; column, row of the next character
CHROW   = $3FA1
CHREV   = $3FA2         ; $FF: reversed
CHLEN   = $3FA3         ; characters of the text, the one now
CHIDX   = $3FA4
GLYPH   = $88           ; the character's 8 bytes (zero page pointer, GCLR of GRAPHIC too)

; temps of SSHAPE and GSHAPE
SHW     = $3FB0         ; width, height in pixels
SHH     = $3FB2
SHRB    = $3FB4         ; bytes per row
SHPX    = $3FB5         ; top left corner (pixels)
SHPY    = $3FB7
SHI     = $3FB9         ; pixel within the row, row
SHJ     = $3FBB
SHVAR   = $3FBD         ; the string variable of SSHAPE
SHMODE  = $3FBF         ; GSHAPE: 0 as is, 1 inverted, 2 OR, 3 AND, 4 XOR
SHLEN   = $3FC0
SHBYTE  = $3FC1         ; the byte being built or taken apart
SHBITS  = $3FC2         ; its bits left
SHPOS   = $3FC3         ; offset of the next byte in the string
SHMASK  = $3FC4         ; 1 or 3: one pixel's value

GFX_TOP = $4001         ; BASIC text while the graphics area is allocated
TXT_LOW = $1001

; Call a bank-0 routine: A, X and P go in and come back, Y passes through.
.macro bcall addr
        sta FETARG
        stx FETXRG
        php
        pla
        sta FETSRG
        lda #<(addr)
        sta LNGJMP
        lda #>(addr)
        sta LNGJMP + 1
        jsr basic_call
.endmacro

        .segment "GFXHEAD"
; $C000
        jmp dispatch
        gfx_signature
        .assert * - GFX_ENTRY = 3 + GFX_SIG_LEN, error, "graphics signature"

        .segment "HICODE"

dispatch:
        lda stmt_hi,x
        pha
        lda stmt_lo,x
        pha
        jmp CHRGOT

stmt_lo: .byte <(st_graphic - 1), <(st_scnclr - 1), <(st_locate - 1)
         .byte <(st_draw - 1), <(st_scale - 1), <(fn_rdot - 1), <(st_box - 1)
         .byte <(st_circle - 1), <(st_paint - 1), <(st_char - 1)
         .byte <(st_sshape - 1), <(st_gshape - 1), <(fn_rgr - 1)
stmt_hi: .byte >(st_graphic - 1), >(st_scnclr - 1), >(st_locate - 1)
         .byte >(st_draw - 1), >(st_scale - 1), >(fn_rdot - 1), >(st_box - 1)
         .byte >(st_circle - 1), >(st_paint - 1), >(st_char - 1)
         .byte >(st_sshape - 1), >(st_gshape - 1), >(fn_rgr - 1)
        .assert * - stmt_hi = GFX_COUNT, error, "statement table"

basic_call:
        lda #GFX_CONFIG
        ldx #0
        jsr LONG
        lda FETSRG
        pha
        lda FETARG
        ldx FETXRG
        plp
        rts

err_quant:
        ldx #ER_QUANT
        .byte $2c
err_nograph:
        ldx #ER_NOGRAPH
        .byte $2c
err_memory:
        ldx #ER_MEMORY
        .byte $2c
err_syntax:
        ldx #ER_SYNTAX
        bcall B_error

; ---------------------------------------------------------------------------
; Reading arguments.

; An expression 0-255 in X (A = X).
get_byte:
        bcall B_getbyt
        txa
        rts

; ",": else SYNTAX ERROR.
chkcom: bcall B_chkcom
        rts

; A signed 16-bit expression: A = high, Y = low.
get_s16:
        bcall B_frmnum
        bcall B_fac_to_s16
        rts

; One coordinate, relative to the cursor value at (X) when it starts with a
; sign: the result in A (high) / Y (low).
get_axis:
        stx TMP
        jsr CHRGOT
        cmp #TK_PLUS
        beq @rel
        cmp #TK_MINUS
        beq @rel
        jmp get_s16
@rel:   jsr get_s16
        ldx TMP
        pha
        tya
        clc
        adc PCX,x               ; X = 0: PCX, 2: PCY
        tay
        pla
        adc PCX + 1,x
        rts

; A point: "x,y" (each absolute or relative) or "distance;angle" from the
; cursor (angle in degrees, 0 up, clockwise). Result in CX/CY.
get_point:
        ldx #0
        jsr get_axis
        sta CX + 1
        sty CX
        jsr CHRGOT
        cmp #','
        beq @xy
        cmp #';'
        beq @polar
        jmp err_syntax
@xy:    jsr CHRGET
        ldx #2
        jsr get_axis
        sta CY + 1
        sty CY
        rts
@polar: jsr CHRGET
        ; the distance is the number itself, even if it carried a sign
        lda CX
        sta DIST
        lda CX + 1
        sta DIST + 1
        jsr get_s16
        sta ANG + 1
        sty ANG
        jsr sincos
        lda SINV
        ldy SINV + 1
        jsr scale_dist
        clc
        adc PCX
        sta CX
        txa
        adc PCX + 1
        sta CX + 1
        lda COSV
        ldy COSV + 1
        jsr scale_dist
        sta TMP
        sec
        lda PCY
        sbc TMP
        sta CY
        txa
        sta TMP
        lda PCY + 1
        sbc TMP
        sta CY + 1
        rts

; DIST x (A low, Y high: a value x 16384) / 16384, rounded half away from
; zero: A = low, X = high.
scale_dist:
        sta MUL2
        sty MUL2 + 1
        lda #0
        sta NEG
        lda MUL2 + 1
        bpl @p2
        jsr neg_mul2
        inc NEG
@p2:    lda DIST
        sta MUL1
        lda DIST + 1
        sta MUL1 + 1
        bpl @p1
        jsr neg_mul1
        lda NEG
        eor #1
        sta NEG
@p1:    jsr mul16
        clc                     ; + 8192, then >> 14
        lda PROD + 1
        adc #$20
        sta PROD + 1
        jsr prod_carry
        ldx #2
@sh:    asl PROD + 1
        rol PROD + 2
        rol PROD + 3
        dex
        bne @sh
        lda PROD + 2
        ldx PROD + 3
        ldy NEG
        beq @done
        eor #$ff
        clc
        adc #1
        pha
        txa
        eor #$ff
        adc #0
        tax
        pla
@done:  rts

; The carry into the upper half of PROD.
prod_carry:
        lda PROD + 2
        adc #0
        sta PROD + 2
        lda PROD + 3
        adc #0
        sta PROD + 3
        rts

neg_mul1:
        sec
        lda #0
        sbc MUL1
        sta MUL1
        lda #0
        sbc MUL1 + 1
        sta MUL1 + 1
        rts

neg_mul2:
        sec
        lda #0
        sbc MUL2
        sta MUL2
        lda #0
        sbc MUL2 + 1
        sta MUL2 + 1
        rts

; PROD = MUL1 x MUL2 (unsigned).
mul16:  lda #0
        sta PROD + 2
        sta PROD + 3
        ldx #16
@l:     lsr MUL1 + 1
        ror MUL1
        bcc @n
        clc
        lda PROD + 2
        adc MUL2
        sta PROD + 2
        lda PROD + 3
        adc MUL2 + 1
        sta PROD + 3
@n:     ror PROD + 3
        ror PROD + 2
        ror PROD + 1
        ror PROD
        dex
        bne @l
        rts

; SINV, COSV = sine and cosine of ANG degrees, x 16384.
sincos: jsr sincos_mod
        jmp sincos_red

add360: clc
        lda ANG
        adc #<360
        sta ANG
        lda ANG + 1
        adc #>360
        sta ANG + 1
        rts

; ANG modulo 360 (0-359).
sincos_mod:
@neg:   lda ANG + 1
        bpl @big
        jsr add360
        jmp @neg
@big:   lda ANG
        cmp #<360
        lda ANG + 1
        sbc #>360
        bcc @red
        sta ANG + 1
        lda ANG
        sbc #<360
        sta ANG
        jmp @big
@red:   rts

sincos_red:
        ; quadrant q, angle within it r: sin = s(q, r), cos = sin(angle + 90)
        lda ANG
        ldx ANG + 1
        jsr sin_of
        sta SINV
        stx SINV + 1
        clc
        lda ANG
        adc #90
        tay
        lda ANG + 1
        adc #0
        tax
        tya
        cpx #>360               ; wrap 360-449 to 0-89
        bcc @c
        bne @w
        cmp #<360
        bcc @c
@w:     sec
        sbc #<360
        ldx #0
@c:     jsr sin_of
        sta COSV
        stx COSV + 1
        rts

; A (low) / X (high) = angle 0-359: sine x 16384 in A (low) / X (high).
sin_of: sta TMP
        stx TMP + 1
        ldy #0                  ; 0: positive
        ; 180-359: negative, angle - 180
        cpx #0
        bne @ge180
        cmp #180
        bcc @lt180
@ge180: sec
        lda TMP
        sbc #180
        sta TMP
        lda #0
        sta TMP + 1
        iny
@lt180: lda TMP                 ; 0-179
        cmp #91
        bcc @look
        lda #180
        sec
        sbc TMP
@look:  asl
        tax
        lda sintab,x
        sta TMP
        lda sintab + 1,x
        tax
        cpy #0
        beq @pos
        lda TMP
        eor #$ff
        clc
        adc #1
        sta TMP
        txa
        eor #$ff
        adc #0
        tax
@pos:   lda TMP
        rts

sintab: ; sin(0..90 degrees) x 16384
        .word 0, 286, 572, 857, 1143, 1428, 1713, 1997, 2280, 2563
        .word 2845, 3126, 3406, 3686, 3964, 4240, 4516, 4790, 5063, 5334
        .word 5604, 5872, 6138, 6402, 6664, 6924, 7182, 7438, 7692, 7943
        .word 8192, 8438, 8682, 8923, 9162, 9397, 9630, 9860, 10087, 10311
        .word 10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365
        .word 12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044
        .word 14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296
        .word 15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083
        .word 16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382
        .word 16384

; ---------------------------------------------------------------------------
; Coordinates to pixels.

; CX/CY (program units) -> PX/PY (pixels).
to_pixel:
        lda CX
        sta PX
        lda CX + 1
        sta PX + 1
        lda CY
        sta PY
        lda CY + 1
        sta PY + 1
        lda SCALEF
        beq @done
        ldx #<320
        ldy #>320
        bit LASTMC
        bpl @w
        ldx #160
        ldy #0
@w:     lda #0
        jsr scale_axis
        ldx #200
        ldy #0
        lda #2
        jsr scale_axis
@done:  rts

; The signed value PX (A = 0) or PY (A = 2) becomes floor(value x (Y:X) / 1024).
scale_axis:
        stx MUL2
        sty MUL2 + 1
        tax
        lda #0
        sta NEG
        lda PX,x
        sta MUL1
        lda PX + 1,x
        sta MUL1 + 1
        bpl @pos
        inc NEG
        jsr neg_mul1
@pos:   stx TMP
        jsr mul16
        lda NEG
        beq @sh
        clc                     ; negative: round the magnitude up
        lda PROD
        adc #<1023
        sta PROD
        lda PROD + 1
        adc #>1023
        sta PROD + 1
        jsr prod_carry
@sh:    ldy #2                  ; >> 10: bytes 1-3 >> 2
@s:     lsr PROD + 3
        ror PROD + 2
        ror PROD + 1
        dey
        bne @s
        ldx TMP
        lda PROD + 1
        sta PX,x
        lda PROD + 2
        sta PX + 1,x
        lda NEG
        beq @done
        sec
        lda #0
        sbc PX,x
        sta PX,x
        lda #0
        sbc PX + 1,x
        sta PX + 1,x
@done:  rts

; ---------------------------------------------------------------------------
; Plotting.

; The pixel PX/PY in the colour source SRC, if it is on the screen.
plot:   jsr locate_pixel
        bcs @out
        ldy #0
        bit LASTMC
        bmi @mc
        lda SRC
        bne @set
        lda bitmask,x
        eor #$ff
        and (BMP),y
        sta (BMP),y
@out:   rts
@set:   lda bitmask,x
        ora (BMP),y
        sta (BMP),y
        jmp cell_fore
@mc:    lda (BMP),y
        and mcclear,x
        sta TMP
        ldy SRC
        lda mcpairs,y
        and mcmask,x
        ora TMP
        ldy #0
        sta (BMP),y
        lda SRC
        beq @out
        cmp #2
        beq @out
        cmp #3
        beq cell_back
cell_fore:                      ; the cell's 1 / 01 colour: the source's
        jsr source_colour
cell_set_fore:                  ; A = colour, CELL = luminance and colour
        asl
        asl
        asl
        asl
        sta TMP
        lda (CLR),y
        and #$0f
        ora TMP
        sta (CLR),y
        lda CELL
        lsr
        lsr
        lsr
        lsr
        and #7
        sta TMP
        lda (LUM),y
        and #$f8
        ora TMP
        sta (LUM),y
        rts
cell_back:                      ; the cell's 10 colour: that of $FF17
        jsr source_colour
        sta TMP
        lda (CLR),y
        and #$f0
        ora TMP
        sta (CLR),y
        lda CELL
        and #$70
        sta TMP
        lda (LUM),y
        and #$8f
        ora TMP
        sta (LUM),y
        rts

; CELL = the colour byte (luminance << 4 | colour) of source SRC 1-3; A = colour.
source_colour:
        ldx SRC
        lda COLOR
        dex
        beq @c
        lda TED_BG1
        dex
        beq @c
        lda TED_BG2
@c:     and #$7f
        sta CELL
        and #$0f
        rts

; C=0 when PX/PY is on the screen: BMP, CLR, LUM = its addresses, X = the
; bit (0-7 hires, 0-3 pair in multicolour).
locate_pixel:
        lda PY + 1
        bne @out
        lda PY
        cmp #200
        bcs @out
        bit LASTMC
        bmi @mc
        lda PX + 1
        beq @hx
        cmp #1
        bne @out
        lda PX
        cmp #64
        bcs @out
@hx:    lda PX
        and #7
        sta BITIX
        lda PX                  ; column byte offset = x & $1F8
        and #$f8
        sta BMP
        lda PX + 1
        sta BMP + 1
        jmp @row
@out:   sec
        rts
@mc:    lda PX + 1
        bne @out
        lda PX
        cmp #160
        bcs @out
        and #3
        sta BITIX
        lda PX                  ; 2x & $1F8 = (x & $FC) x 2
        and #$fc
        asl
        sta BMP
        lda #0
        rol
        sta BMP + 1
@row:   ; cell = row x 40 + column / 8; bitmap = $2000 + row x 320 + column + line
        lda BMP + 1             ; column = BMP / 8 (0-39)
        lsr
        lda BMP
        ror
        lsr
        lsr
        sta TMP
        lda PY
        lsr
        lsr
        lsr
        sta TMP + 1             ; row
        ; CLR, LUM = $1C00, $1800 + row x 40 + column
        lda TMP + 1
        ldy TMP
        jsr cell_addr
        ; BMP = $2000 + row x 320 + column byte offset + (y & 7)
        lda TMP + 1
        jsr mul40               ; row x 40, x 8 = row x 320
        stx TMP + 1
        asl
        rol TMP + 1
        asl
        rol TMP + 1
        asl
        rol TMP + 1
        sta TMP
        lda PY
        and #7
        clc
        adc TMP
        tay
        lda TMP + 1
        adc #$20
        sta TMP + 1
        tya
        clc
        adc BMP
        sta BMP
        lda TMP + 1
        adc BMP + 1
        sta BMP + 1
        ldx BITIX
        clc
        rts

; CLR, LUM = $1C00, $1800 + row A x 40 + column Y.
cell_addr:
        sty CLR
        jsr mul40
        clc
        adc CLR
        sta CLR
        sta LUM
        txa
        adc #0
        sta CLR + 1
        adc #$18
        sta LUM + 1
        lda CLR + 1
        adc #$1c
        sta CLR + 1
        rts

; A x 40 (A < 25): A = low, X = high.
mul40:  sta M40
        ldx #0
        stx M40 + 1
        asl                     ; x 4
        asl
        adc M40                 ; x 5 (< 125)
        asl                     ; x 10
        asl
        rol M40 + 1             ; x 20
        asl
        rol M40 + 1             ; x 40
        ldx M40 + 1
        rts

bitmask: .byte $80, $40, $20, $10, $08, $04, $02, $01
mcmask:  .byte $c0, $30, $0c, $03
mcclear: .byte $3f, $cf, $f3, $fc
mcpairs: .byte $00, $55, $ff, $aa ; sources 0-3: pairs 00, 01, 11, 10

; A line from X0/Y0 to X1/Y1 (pixels), both ends included.
line:   ; DX = |X1 - X0|, SX = sign; DY = -|Y1 - Y0|, SY = sign (24 bit)
        ldx #0
        jsr @delta
        ldx #2
        jsr @delta
        ; DY = -DY
        sec
        lda #0
        sbc DY
        sta DY
        lda #0
        sbc DY + 1
        sta DY + 1
        lda #0
        sbc DY + 2
        sta DY + 2
        ; ERR = DX + DY
        clc
        ldx #0
        ldy #3
@e:     lda DX,x
        adc DY,x
        sta ERR,x
        inx
        dey
        bne @e
@loop:  lda X0
        sta PX
        lda X0 + 1
        sta PX + 1
        lda Y0
        sta PY
        lda Y0 + 1
        sta PY + 1
        jsr plot
        bit FILLREC
        bpl @norec
        jsr record_row
@norec: lda X0
        cmp X1
        bne @step
        lda X0 + 1
        cmp X1 + 1
        bne @step
        lda Y0
        cmp Y1
        bne @step
        lda Y0 + 1
        cmp Y1 + 1
        bne @step
        rts
@step:  lda ERR                 ; E2 = 2 x ERR
        asl
        sta E2
        lda ERR + 1
        rol
        sta E2 + 1
        lda ERR + 2
        rol
        sta E2 + 2
        ; E2 >= DY: ERR += DY, X0 += SX
        sec
        lda E2
        sbc DY
        lda E2 + 1
        sbc DY + 1
        lda E2 + 2
        sbc DY + 2
        bmi @noy
        clc
        ldx #0
        ldy #3
@a1:    lda ERR,x
        adc DY,x
        sta ERR,x
        inx
        dey
        bne @a1
        ldx #0
        lda SX
        jsr @move
@noy:   ; E2 <= DX: ERR += DX, Y0 += SY
        sec
        lda DX
        sbc E2
        lda DX + 1
        sbc E2 + 1
        lda DX + 2
        sbc E2 + 2
        bpl @doy
        jmp @loop
@doy:   clc
        ldx #0
        ldy #3
@a2:    lda ERR,x
        adc DX,x
        sta ERR,x
        inx
        dey
        bne @a2
        ldx #2
        lda SY
        jsr @move
        jmp @loop

; X0,x (X = 0) or Y0 (X = 2) += A (1 or $FF).
@move:  ldy #0
        cmp #0
        bpl @m
        dey
@m:     clc
        adc X0,x
        sta X0,x
        tya
        adc X0 + 1,x
        sta X0 + 1,x
        rts

; X = 0: DX/SX from X0/X1; X = 2: DY/SY from Y0/Y1 (DY at DX + 3).
@delta: txa
        lsr
        tay                     ; 0: SX, 1: SY
        sec
        lda X1,x
        sbc X0,x
        sta TMP
        lda X1 + 1,x
        sbc X0 + 1,x
        sta TMP + 1
        ; the sign of the true (17-bit) difference
        lda X1 + 1,x
        eor X0 + 1,x
        bpl @same
        ; different signs: the difference has the sign of X1
        lda X1 + 1,x
        and #$80
        beq @posd
        bne @negd
@same:  lda TMP + 1
        bmi @negd
@posd:  lda #1
        sta SX,y
        jmp @abs
@negd:  lda #$ff
        sta SX,y
        sec
        lda #0
        sbc TMP
        sta TMP
        lda #0
        sbc TMP + 1
        sta TMP + 1
@abs:   txa                     ; DX or DY = the 16-bit magnitude
        pha
        beq @dx
        ldx #3
@dx:    lda TMP
        sta DX,x
        lda TMP + 1
        sta DX + 1,x
        lda #0
        sta DX + 2,x
        pla
        tax
        rts

; ---------------------------------------------------------------------------
; Statements.

; Needs the graphics area.
need_area:
        lda MVDFLG
        bne @ok
        jmp err_nograph
@ok:    rts

; The optional colour source 0-3 before the coordinates (default 1).
get_source:
        ldx #1
        jsr CHRGOT
        beq @set
        cmp #','
        beq @set
        cmp #TK_TO
        beq @set
        jsr get_byte
        cpx #4
        bcc @set
        jmp err_quant
@set:   stx SRC
        rts

; CX/CY -> the pixel cursor.
set_cursor:
        lda CX
        sta PCX
        lda CX + 1
        sta PCX + 1
        lda CY
        sta PCY
        lda CY + 1
        sta PCY + 1
        rts

; The pixel cursor as the start of a line (X0/Y0), CX/CY as its end.
cursor_to_x0:
        lda PCX
        sta CX
        lda PCX + 1
        sta CX + 1
        lda PCY
        sta CY
        lda PCY + 1
        sta CY + 1
        jsr to_pixel
        ldx #3
@c:     lda PX,x
        sta X0,x
        dex
        bpl @c
        rts

; LOCATE x,y
st_locate:
        jsr need_area
        jsr get_point
        jmp set_cursor

; DRAW [source][,x,y][TO x,y]...
st_draw:
        jsr need_area
        jsr get_source
        jsr CHRGOT
        cmp #','
        bne @to
        jsr CHRGET
        jsr get_point
        jsr set_cursor
        jsr to_pixel
        jsr plot
@to:    jsr CHRGOT
        cmp #TK_TO
        bne @done
        jsr CHRGET
        jsr get_point
        lda CX
        pha
        lda CX + 1
        pha
        lda CY
        pha
        lda CY + 1
        pha
        jsr to_pixel            ; the end in pixels
        ldx #3
@e:     lda PX,x
        sta X1,x
        dex
        bpl @e
        jsr cursor_to_x0
        pla
        sta CY + 1
        pla
        sta CY
        pla
        sta CX + 1
        pla
        sta CX
        jsr set_cursor
        jsr line
        jmp @to
@done:  rts

; SCALE 0|1
st_scale:
        jsr get_byte
        cpx #2
        bcc @ok
        jmp err_quant
@ok:    stx SCALEF
        rts

; RDOT(0|1|2): x and y of the pixel cursor, the colour source of its pixel.
fn_rdot:
        bcall B_conint
        cpx #3
        bcc @ok
        jmp err_quant
@ok:    stx TMP
        jsr need_area
        lda TMP
        cmp #2
        beq @src
        asl
        tax
        lda PCX + 1,x
        ldy PCX,x
        bcall B_givayf
        rts
@src:   jsr cursor_to_x0
        jsr locate_pixel
        ldy #0
        bcs @give               ; off the screen: background
        lda (BMP),y
        bit LASTMC
        bmi @mc
        and bitmask,x
        beq @give
        iny
        bne @give
@mc:    and mcmask,x
@shift: cpx #3
        beq @pair
        lsr
        lsr
        inx
        bne @shift
@pair:  tax
        ldy pair_source,x
@give:  lda #0
        bcall B_givayf
        rts
pair_source: .byte 0, 1, 3, 2

; RGR(x): the graphic mode, 0-4.
fn_rgr: ldy #4
@find:  lda gmodes - 1,y
        cmp GRAPHM
        beq @give
        dey
        bne @find
@give:  lda #0
        bcall B_givayf
        rts

; SCNCLR: in a graphics mode the bitmap (and in a split screen the text
; too), else the text screen.
st_scnclr:
        lda GRAPHM
        beq @text
        jsr clear_bitmap
        bit GRAPHM
        bvs @text
        rts
@text:  lda #$93
        bcall CHROUT
        rts

; Bitmap to 0, the cells to the foreground and background colours.
clear_bitmap:
        lda COLOR
        and #$0f
        asl
        asl
        asl
        asl
        sta TMP
        lda TED_BG0
        and #$0f
        ora TMP
        sta TMP                 ; colour byte
        lda TED_BG0
        and #$70
        sta TMP + 1
        lda COLOR
        lsr
        lsr
        lsr
        lsr
        and #7
        ora TMP + 1
        sta TMP + 1             ; luminance byte
        lda #$00
        sta BMP
        lda #$18
        sta BMP + 1
        ldx #8                  ; $1800-$1FFF
@cells: ldy #0
@c:     lda TMP + 1
        cpx #5
        bcs @put
        lda TMP
@put:   sta (BMP),y
        iny
        bne @c
        inc BMP + 1
        dex
        bne @cells
        ldx #$20                ; $2000-$3FFF
        lda #0
@bm:    sta (BMP),y
        iny
        bne @bm
        inc BMP + 1
        dex
        bne @bm
        rts

        .segment "HICODE2"      ; after the character set

; BOX [source],x1,y1[,x2,y2][,angle][,paint]: the rectangle with these
; corners (x2,y2 default: the pixel cursor), turned clockwise by angle
; degrees about its centre, filled when paint is 1. The pixel cursor ends at
; x2,y2.
st_box: jsr need_area
        jsr get_source
        jsr chkcom
        jsr get_point
        ldx #3
@c1:    lda CX,x
        sta BXC,x
        lda PCX,x
        sta BXC + 8,x           ; opposite corner: the cursor by default
        dex
        bpl @c1
        lda #0
        sta BXANG
        sta BXANG + 1
        sta BXPAINT
        jsr opt_comma
        bcs @args
        jsr get_point
        ldx #3
@c2:    lda CX,x
        sta BXC + 8,x
        dex
        bpl @c2
@args:  jsr CHRGOT
        cmp #','
        bne @draw
        jsr opt_comma
        bcs @paint
        jsr get_s16
        sta BXANG + 1
        sty BXANG
@paint: jsr CHRGOT
        cmp #','
        bne @draw
        jsr CHRGET
        jsr get_byte
        cpx #2
        bcc @p
        jmp err_quant
@p:     stx BXPAINT
@draw:  ; the cursor goes to the second corner
        ldx #3
@cur:   lda BXC + 8,x
        sta PCX,x
        dex
        bpl @cur
        ; corners 1 (x2,y1) and 3 (x1,y2)
        lda BXC + 8
        sta BXC + 4
        lda BXC + 9
        sta BXC + 5
        lda BXC + 2
        sta BXC + 6
        lda BXC + 3
        sta BXC + 7
        lda BXC
        sta BXC + 12
        lda BXC + 1
        sta BXC + 13
        lda BXC + 10
        sta BXC + 14
        lda BXC + 11
        sta BXC + 15
        lda BXANG
        ora BXANG + 1
        beq @pix
        jsr box_turn
@pix:   ldx #0                  ; corners to pixels
@pc:    lda BXC,x
        sta CX
        lda BXC + 1,x
        sta CX + 1
        lda BXC + 2,x
        sta CY
        lda BXC + 3,x
        sta CY + 1
        txa
        pha
        jsr to_pixel
        pla
        tax
        lda PX
        sta BXP,x
        lda PX + 1
        sta BXP + 1,x
        lda PY
        sta BXP + 2,x
        lda PY + 1
        sta BXP + 3,x
        inx
        inx
        inx
        inx
        cpx #16
        bne @pc
        lda BXPAINT
        beq @edges
        jsr rows_start
@edges: ldx #0                  ; the four edges, corner to corner
@e:     txa
        pha
        ldy #0
@xy:    lda BXP,x
        sta X0,y
        inx
        iny
        cpy #4
        bne @xy
        cpx #16
        bne @nw
        ldx #0
@nw:    ldy #0
@xy1:   lda BXP,x
        sta X1,y
        inx
        iny
        cpy #4
        bne @xy1
        jsr line
        pla
        clc
        adc #4
        tax
        cpx #16
        bne @e
        lda BXPAINT
        beq @done
        jmp rows_fill
@done:  rts

; C=1 when a "," is followed by another "," or the end (the argument left
; out); else C=0 with the text at the argument. Nothing happens without ",".
opt_comma:
        jsr CHRGOT
        cmp #','
        bne @none
        jsr CHRGET
        beq @none
        cmp #','
        beq @none
        clc
        rts
@none:  sec
        rts

; Turn the four corners about the centre by BXANG degrees, clockwise.
box_turn:
        ldx #0
        jsr @mid
        ldx #2
        jsr @mid
        lda BXANG
        sta ANG
        lda BXANG + 1
        sta ANG + 1
        jsr sincos
        ldx #0
@corner:
        txa
        pha
        ; offsets from the centre
        sec
        lda BXC,x
        sbc BXCX
        sta DX
        lda BXC + 1,x
        sbc BXCX + 1
        sta DX + 1
        sec
        lda BXC + 2,x
        sbc BXCY
        sta DY
        lda BXC + 3,x
        sbc BXCY + 1
        sta DY + 1
        ; x' = cx + dx cos - dy sin; y' = cy + dx sin + dy cos
        lda DX
        ldx DX + 1
        ldy #COSV - SINV
        jsr turn_term
        sta E2
        stx E2 + 1
        lda DY
        ldx DY + 1
        ldy #0
        jsr turn_term
        sta TMP
        stx TMP + 1
        pla
        pha
        tax
        sec
        lda E2
        sbc TMP
        sta E2
        lda E2 + 1
        sbc TMP + 1
        sta E2 + 1
        clc
        lda E2
        adc BXCX
        sta BXC,x
        lda E2 + 1
        adc BXCX + 1
        sta BXC + 1,x
        lda DX
        ldx DX + 1
        ldy #0
        jsr turn_term
        sta E2
        stx E2 + 1
        lda DY
        ldx DY + 1
        ldy #COSV - SINV
        jsr turn_term
        sta TMP
        stx TMP + 1
        pla
        tax
        clc
        lda E2
        adc TMP
        sta E2
        lda E2 + 1
        adc TMP + 1
        sta E2 + 1
        clc
        lda E2
        adc BXCY
        sta BXC + 2,x
        lda E2 + 1
        adc BXCY + 1
        sta BXC + 3,x
        inx
        inx
        inx
        inx
        cpx #16
        beq @turned
        jmp @corner
@turned:
        rts
; BXCX or BXCY (X = 0 or 2) = (corner 0 + corner 2) / 2, rounded down.
@mid:   clc
        lda BXC,x
        adc BXC + 8,x
        sta TMP
        lda BXC + 1,x
        adc BXC + 9,x
        sta TMP + 1
        bvc @s                  ; the sign of the true 17-bit sum into C
        eor #$80
@s:     cmp #$80
        lda TMP + 1
        ror
        sta BXCX + 1,x
        lda TMP
        ror
        sta BXCX,x
        rts

; (A low, X high) x (SINV + Y) / 16384, rounded: A low, X high.
turn_term:
        sta DIST
        stx DIST + 1
        lda SINV,y
        pha
        lda SINV + 1,y
        tay
        pla
        jmp scale_dist

; Row ends of a fill: ROWMIN/ROWMAX = two arrays of 200 words at STREND
; (after a garbage collection if needed), cleared to "no point".
rows_start:
        clc
        lda STREND
        sta ROWMIN
        adc #<400
        sta ROWMAX
        lda STREND + 1
        sta ROWMIN + 1
        adc #>400
        sta ROWMAX + 1
        clc
        lda ROWMAX
        adc #<400
        tax
        lda ROWMAX + 1
        adc #>400
        tay
        jsr need_room
        lda ROWMIN
        sta BMP
        lda ROWMIN + 1
        sta BMP + 1
        ldx #200
        ldy #0
@min:   lda #$ff                ; $7FFF: no point yet
        sta (BMP),y
        iny
        lda #$7f
        sta (BMP),y
        iny
        bne @n1
        inc BMP + 1
@n1:    dex
        bne @min
        ldx #200
@max:   lda #$00                ; $8000
        sta (BMP),y
        iny
        lda #$80
        sta (BMP),y
        iny
        bne @n2
        inc BMP + 1
@n2:    dex
        bne @max
        lda #$80
        sta FILLREC
        rts

; X (low) / Y (high) is the end of memory a statement needs above STREND:
; else ?OUT OF MEMORY (after a garbage collection).
need_room:
        stx HIGHDS
        sty HIGHDS + 1
        jsr @cmp
        bcc @ok
        bcall B_garbag
        jsr @cmp
        bcc @ok
        jmp err_memory
@cmp:   lda HIGHDS
        cmp FRETOP
        lda HIGHDS + 1
        sbc FRETOP + 1
@ok:    rts

; The row PY (if on the screen) reaches from its least to its greatest x so far.
record_row:
        lda PY + 1
        bne @out
        lda PY
        cmp #200
        bcs @out
        asl
        sta LUM
        lda #0
        rol
        sta LUM + 1
        ldx #0
        jsr row_entry
        ldy #0                  ; PX < min: min = PX
        lda PX
        cmp (CLR),y
        iny
        lda PX + 1
        sbc (CLR),y
        bvc @v1
        eor #$80
@v1:    bpl @max
        lda PX + 1
        sta (CLR),y
        dey
        lda PX
        sta (CLR),y
@max:   clc
        lda LUM
        adc ROWMAX
        sta CLR
        lda LUM + 1
        adc ROWMAX + 1
        sta CLR + 1
        ldy #0                  ; PX > max: max = PX
        lda (CLR),y
        cmp PX
        iny
        lda (CLR),y
        sbc PX + 1
        bvc @v2
        eor #$80
@v2:    bpl @out
        lda PX + 1
        sta (CLR),y
        dey
        lda PX
        sta (CLR),y
@out:   rts

; CLR = the word of row LUM / 2 in ROWMIN (X = 0) or ROWMAX (X = 2).
row_entry:
        clc
        lda LUM
        adc ROWMIN,x
        sta CLR
        lda LUM + 1
        adc ROWMIN + 1,x
        sta CLR + 1
        rts

; Every row: the points from its least to its greatest x.
rows_fill:
        lda #0
        sta FILLREC
        sta PY
        sta PY + 1
@row:   lda PY
        asl
        sta LUM
        lda #0
        rol
        sta LUM + 1
        ldy #0
        ldx #0
        jsr row_entry
        lda (CLR),y
        sta RX
        iny
        lda (CLR),y
        sta RX + 1
        dey
        ldx #2
        jsr row_entry
        lda (CLR),y
        sta RXEND
        iny
        lda (CLR),y
        sta RXEND + 1
        ; left of the screen: start at 0; past its right edge: stop at 320
        lda RX + 1
        bpl @l
        lda #0
        sta RX
        sta RX + 1
@l:     lda RXEND + 1
        bmi @next               ; nothing in this row, or all left of the screen
        cmp #2
        bcc @x
        lda #<320
        sta RXEND
        lda #>320
        sta RXEND + 1
@x:     lda RXEND               ; RX > RXEND: done with the row
        cmp RX
        lda RXEND + 1
        sbc RX + 1
        bcc @next
        lda RX
        sta PX
        lda RX + 1
        sta PX + 1
        jsr plot
        inc RX
        bne @x
        inc RX + 1
        bne @x
@next:  inc PY
        lda PY
        cmp #200
        beq @filled
        jmp @row
@filled:
        rts

; CIRCLE [source],[x,y],xr[,yr][,start][,end][,rotation][,increment]: the
; ellipse about x,y (default: the pixel cursor) with radii xr and yr
; (default xr), from the start to the end angle (degrees, 0 up, clockwise;
; defaults 0 and 360; an end not above the start goes once round further),
; turned clockwise by the rotation, drawn as lines between its points every
; increment degrees (1-255, default 2) and at the end angle. The pixel
; cursor ends at the arc's last point.
st_circle:
        jsr need_area
        jsr get_source
        jsr chkcom
        ldx #3
@cur:   lda PCX,x
        sta CRX,x
        dex
        bpl @cur
        jsr CHRGOT
        cmp #','
        beq @r
        jsr get_point
        ldx #3
@cen:   lda CX,x
        sta CRX,x
        dex
        bpl @cen
@r:     jsr chkcom
        jsr get_radius
        sta CRXR + 1
        sty CRXR
        sta CRYR + 1
        sty CRYR
        lda #0
        sta CRA
        sta CRA + 1
        sta ANG
        sta ANG + 1
        lda #<360
        sta CREND
        lda #>360
        sta CREND + 1
        lda #2
        sta CRINC
        jsr opt_comma
        bcs @sa
        jsr get_radius
        sta CRYR + 1
        sty CRYR
@sa:    jsr opt_comma
        bcs @ea
        jsr get_s16
        sta CRA + 1
        sty CRA
@ea:    jsr opt_comma
        bcs @rot
        jsr get_s16
        sta CREND + 1
        sty CREND
@rot:   jsr opt_comma
        bcs @inc
        jsr get_s16
        sta ANG + 1
        sty ANG
@inc:   jsr opt_comma
        bcs @go
        jsr get_byte
        cpx #0
        bne @i
        jmp err_quant
@i:     stx CRINC
@go:    jsr sincos              ; the rotation
        ldx #3
@rs:    lda SINV,x
        sta CRRS,x
        dex
        bpl @rs
        ; start and end modulo 360, the end above the start
        lda CRA
        sta ANG
        lda CRA + 1
        sta ANG + 1
        jsr mod360
        lda ANG
        sta CRA
        lda ANG + 1
        sta CRA + 1
        lda CREND
        sta ANG
        lda CREND + 1
        sta ANG + 1
        jsr mod360
        lda ANG                 ; end <= start: + 360
        cmp CRA
        lda ANG + 1
        sbc CRA + 1
        bcc @plus
        lda ANG
        cmp CRA
        bne @e
        lda ANG + 1
        cmp CRA + 1
        bne @e
@plus:  jsr add360
@e:     lda ANG
        sta CREND
        lda ANG + 1
        sta CREND + 1
        lda #0
        sta CRLAST
        jsr arc_point           ; the first point: the start of the first line
        jsr set_cursor
@next:  clc                     ; the next angle, at most the end
        lda CRA
        adc CRINC
        sta CRA
        bcc @n
        inc CRA + 1
@n:     lda CRA
        cmp CREND
        lda CRA + 1
        sbc CREND + 1
        bcc @mid
        lda CREND
        sta CRA
        lda CREND + 1
        sta CRA + 1
        dec CRLAST
@mid:   jsr cursor_to_x0
        jsr arc_point
        jsr to_pixel
        ldx #3
@x1:    lda PX,x
        sta X1,x
        dex
        bpl @x1
        jsr set_cursor
        jsr line
        bit CRLAST
        bpl @next
        rts

; A radius 0-32767: A high, Y low.
get_radius:
        jsr get_s16
        cmp #$80
        bcc @ok
        jmp err_quant
@ok:    rts

; ANG modulo 360 (0-359).
mod360: jmp sincos_mod

; CX/CY = the point of the ellipse at angle CRA, turned: with s, c the sine
; and cosine of the angle and rs, rc those of the rotation,
; x = cx + xr s rc + yr c rs, y = cy + xr s rs - yr c cr, each rounded once.
arc_point:
        lda CRA
        sta ANG
        lda CRA + 1
        sta ANG + 1
        jsr sincos
        ldx #CRRC - CRRS        ; x: xr (s rc) + yr (c rs)
        ldy #0
        jsr coeff_pair
        lda #0
        jsr arc_sum
        clc
        adc CRX
        sta CX
        txa
        adc CRX + 1
        sta CX + 1
        ldx #0                  ; y: xr (s rs) - yr (c rc)
        ldy #CRRC - CRRS
        jsr coeff_pair
        lda #$80
        jsr arc_sum
        clc
        adc CRY
        sta CY
        txa
        adc CRY + 1
        sta CY + 1
        rts

; CRDX = SINV x (CRRS + X), CRDY = COSV x (CRRS + Y), both / 16384.
coeff_pair:
        tya
        pha
        lda SINV
        sta DIST
        lda SINV + 1
        sta DIST + 1
        lda CRRS,x
        ldy CRRS + 1,x
        jsr scale_dist
        sta CRDX
        stx CRDX + 1
        pla
        tay
        lda COSV
        sta DIST
        lda COSV + 1
        sta DIST + 1
        lda CRRS,y
        pha
        lda CRRS + 1,y
        tay
        pla
        jsr scale_dist
        sta CRDY
        stx CRDY + 1
        rts

; (xr x CRDX +/- yr x CRDY) / 16384, rounded half away from zero: A low,
; X high; A = $80 on entry subtracts the second term.
arc_sum:
        sta ACCSGN
        lda #0
        ldx #3
@z:     sta ACC,x
        dex
        bpl @z
        lda CRXR
        ldx CRXR + 1
        ldy #0
        jsr acc_term
        lda CRYR
        ldx CRYR + 1
        ldy #2
        jsr acc_term
        ; round the magnitude
        lda ACC + 3
        sta NEG
        bpl @pos
        jsr acc_neg
@pos:   clc
        lda ACC + 1
        adc #$20
        sta ACC + 1
        bcc @sh
        inc ACC + 2
        bne @sh
        inc ACC + 3
@sh:    ldx #2
@l:     asl ACC + 1
        rol ACC + 2
        rol ACC + 3
        dex
        bne @l
        lda NEG
        bpl @done
        lda #0                  ; the fraction is dropped before the sign returns
        sta ACC
        sta ACC + 1
        jsr acc_neg
@done:  lda ACC + 2
        ldx ACC + 3
        rts

; ACC += radius (A low, X high) x CRDX (Y = 0) or CRDY (Y = 2), signed; the
; CRDY term is subtracted when ACCSGN bit 7 is set.
acc_term:
        sta MUL1
        stx MUL1 + 1
        lda #0
        sta NEG
        lda CRDX,y
        sta MUL2
        lda CRDX + 1,y
        sta MUL2 + 1
        bpl @p
        jsr neg_mul2
        inc NEG
@p:     cpy #0
        beq @m
        bit ACCSGN
        bpl @m
        lda NEG
        eor #1
        sta NEG
@m:     jsr mul16
        lda NEG
        beq @add
        ldx #0                  ; ACC -= PROD
        ldy #4
        sec
@sb:    lda ACC,x
        sbc PROD,x
        sta ACC,x
        inx
        dey
        bne @sb
        rts
@add:   ldx #0
        ldy #4
        clc
@ad:    lda ACC,x
        adc PROD,x
        sta ACC,x
        inx
        dey
        bne @ad
        rts

acc_neg:
        ldx #0
        ldy #4
        sec
@n:     lda #0
        sbc ACC,x
        sta ACC,x
        inx
        dey
        bne @n
        rts

; PAINT [source][,x,y][,mode]: the area around x,y (default: the pixel
; cursor), joined edge to edge, is painted in the source's colour up to
; pixels of that colour (mode 0) or up to any pixel that is not background
; (mode 1). Works row by row; the rows still to look at wait on a stack in
; the free memory above the arrays (after a garbage collection): ?OUT OF
; MEMORY when it is full. The pixel cursor goes to x,y.
st_paint:
        jsr need_area
        jsr get_source
        lda #2
        jsr point_and_mode
        stx PMODE
        jsr set_cursor
        jsr to_pixel
        ldx SRC                 ; the value painted
        lda mcvalue,x
        bit LASTMC
        bmi @v
        txa
        beq @v
        lda #1
@v:     sta PVAL
        ora PMODE
        cmp #1                  ; mode 1 with the background: nothing to do
        bne @stack
        lda PVAL
        beq @done
@stack: bcall B_garbag
        lda STREND
        sta PSTK
        sta PBASE
        lda STREND + 1
        sta PSTK + 1
        sta PBASE + 1
        jsr paint_push
@loop:  lda PSTK                ; the next waiting point
        cmp PBASE
        bne @pop
        lda PSTK + 1
        cmp PBASE + 1
        bne @pop
@done:  rts
@pop:   sec
        lda PSTK
        sbc #3
        sta PSTK
        bcs @p
        dec PSTK + 1
@p:     ldy #0
        jsr FETCH1
        sta PX
        sta PSEED
        iny
        jsr FETCH1
        sta PX + 1
        sta PSEED + 1
        iny
        jsr FETCH1
        sta PY
        sta PROW
        lda #0
        sta PY + 1
        sta PROW + 1
        jsr fillable
        bcs @loop
        ; the run: left and right as far as paintable
@left:  jsr px_to_xl
        jsr px_dec
        jsr fillable
        bcc @left
        lda PSEED
        sta PX
        lda PSEED + 1
        sta PX + 1
@right: lda PX
        sta PXR
        lda PX + 1
        sta PXR + 1
        jsr px_inc
        jsr fillable
        bcc @right
        jsr px_from_xl          ; paint it
@fill:  jsr plot
        jsr px_inc
        jsr px_past_xr
        bcc @fill
        ; the rows above and below: the start of each paintable run waits
        lda PROW
        sec
        sbc #1
        sta PY
        lda #$ff
        adc #0
        sta PY + 1
        jsr paint_row
        clc
        lda PROW
        adc #1
        sta PY
        lda #0
        sta PY + 1
        jsr paint_row
        jmp @loop

mcvalue: .byte 0, 1, 3, 2       ; pair of each source

; CX/CY = [,x,y] (default: the pixel cursor); then [,mode]: X = the mode,
; below A (else ?ILLEGAL QUANTITY), 0 when left out.
point_and_mode:
        pha
        ldx #3
@cur:   lda PCX,x
        sta CX,x
        dex
        bpl @cur
        jsr opt_comma
        bcs @mode
        jsr get_point
@mode:  pla
        sta NEG
        ldx #0
        jsr CHRGOT
        cmp #','
        bne @r
        jsr CHRGET
        jsr get_byte
        cpx NEG
        bcc @r
        jmp err_quant
@r:     rts

; Every paintable run of row PY between PXL and PXR goes on the stack.
paint_row:
        lda #0
        sta PRUN
        jsr px_from_xl
@x:     jsr fillable
        lda #0
        ror                     ; bit 7: not paintable
        eor #$80
        tax
        bpl @end
        bit PRUN
        bmi @in
        jsr paint_push
@in:    ldx #$80
@end:   stx PRUN
        jsr px_inc
        jsr px_past_xr
        bcc @x
        rts

; PX/PY onto the stack, or ?OUT OF MEMORY.
paint_push:
        clc
        lda PSTK
        adc #3
        tax
        lda PSTK + 1
        adc #0
        bcs @full
        sta TMP + 1             ; the new top, at most FRETOP
        cmp FRETOP + 1
        bcc @room
        bne @full
        cpx FRETOP
        beq @room
        bcc @room
@full:  jmp err_memory
@room:  ldy #0
        lda PX
        sta (PSTK),y
        iny
        lda PX + 1
        sta (PSTK),y
        iny
        lda PY
        sta (PSTK),y
        stx PSTK
        lda TMP + 1
        sta PSTK + 1
        rts

; C=0 when the pixel PX/PY is on the screen and may be painted.
fillable:
        jsr pixel_value
        bcs @no
@cmp:   cmp PVAL
        beq @no
        ldy PMODE
        beq @yes
        cmp #0
        bne @no
@yes:   clc
        rts
@no:    sec
        rts

px_to_xl:
        lda PX
        sta PXL
        lda PX + 1
        sta PXL + 1
        rts
px_from_xl:
        lda PXL
        sta PX
        lda PXL + 1
        sta PX + 1
        rts
px_inc: inc PX
        bne @d
        inc PX + 1
@d:     rts
px_dec: lda PX
        bne @d
        dec PX + 1
@d:     dec PX
        rts
; C=1 when PX > PXR.
px_past_xr:
        lda PXR
        cmp PX
        lda PXR + 1
        sbc PX + 1
        bvc @v
        eor #$80
@v:     asl                     ; C = sign of PXR - PX
        rts

; CHAR [source],column,row,text[,reverse]: in a graphics mode the text goes
; into the bitmap, a character (of the set $FF13 selects) per cell from
; column 0-39 and row 0-24 on; characters past column 39 are left out,
; control codes are skipped. Each cell gets the glyph's bytes (inverted when
; reversed: a nonzero reverse) and, as a point of the source would, the
; source's colour; source 0 gives the glyph the background colour. In text
; mode BASIC's own CHAR writes to the text screen.
st_char:
        lda GRAPHM
        bne @gfx
        jsr CHRGOT
        bcall B_st_char
        rts
@bad:   jmp err_quant
@gfx:   jsr get_source
        jsr chkcom
        jsr get_byte
        cpx #40
        bcs @bad
        stx CHCOL
        jsr chkcom
        jsr get_byte
        cpx #25
        bcs @bad
        stx CHROW
        jsr chkcom
        bcall B_frmevl
        bcall B_chkstr
        lda #0
        sta CHREV
        jsr CHRGOT
        cmp #','
        bne @text
        lda FACMO
        pha
        lda FACLO
        pha
        jsr CHRGET
        jsr get_byte
        cpx #0
        beq @plain
        dec CHREV
@plain: pla
        sta FACLO
        pla
        sta FACMO
@text:  bcall B_frefac
        sta CHLEN
        lda #0
        sta CHIDX
@next:  lda CHIDX
        cmp CHLEN
        bcs @done
        inc CHIDX
        tay
        jsr FETCH1
        jsr screen_code
        bcs @next               ; a control code
        ldx CHCOL
        cpx #40
        bcs @next
        jsr char_cell
        inc CHCOL
        bne @next
@done:  rts

; PETSCII A -> screen code A (C=0), or C=1 for a control code.
screen_code:
        cmp #$ff
        beq @pi
        cmp #$20
        bcc @ctl
        cmp #$40
        bcc @same
        cmp #$60
        bcc @sub40
        cmp #$80
        bcc @sub20
        cmp #$a0
        bcc @ctl
        cmp #$c0
        bcc @sub40
        cmp #$e0
        bcc @sub80
        ; $E0-$FE: - $80
@sub80: sec
        sbc #$80
        clc
        rts
@sub40: and #$3f                ; $40-$5F -> $00-$1F, $A0-$BF -> $60-$7F
        cmp #$20
        bcs @a0
        clc
        rts
@a0:    ora #$40
        clc
        rts
@sub20: sec
        sbc #$20
        clc
        rts
@same:  clc
        rts
@pi:    lda #$5e
        clc
        rts
@ctl:   sec
        rts

; Screen code A into the cell CHCOL, CHROW.
char_cell:
        ldx #0                  ; GLYPH = character set + 8 x code
        stx GLYPH + 1
        asl
        rol GLYPH + 1
        asl
        rol GLYPH + 1
        asl
        rol GLYPH + 1
        sta GLYPH
        lda TED_CHBASE
        and #$04                ; the second set at $D400
        ora #>CHARSET_ROM
        clc
        adc GLYPH + 1
        sta GLYPH + 1
        lda CHROW               ; cell addresses
        ldy CHCOL
        jsr cell_addr
        lda CHROW               ; bitmap: $2000 + row x 320 + column x 8
        jsr mul40
        stx BMP + 1
        clc
        adc CHCOL
        bcc @c
        inc BMP + 1
@c:     asl
        rol BMP + 1
        asl
        rol BMP + 1
        asl
        rol BMP + 1
        sta BMP
        lda BMP + 1
        adc #$20
        sta BMP + 1
        ldy #7
@row:   lda (GLYPH),y
        eor CHREV
        sta (BMP),y
        dey
        bpl @row
        ldy #0                  ; the cell's colours
        lda SRC
        beq @bg
        bit LASTMC
        bpl @fore
        cmp #2
        beq @none
        cmp #3
        bne @fore
        jmp cell_back
@fore:  jmp cell_fore
@bg:    lda TED_BG0
        and #$7f
        sta CELL
        and #$0f
        jmp cell_set_fore
@none:  rts

; SSHAPE A$,x1,y1[,x2,y2]: the pixels of the rectangle (second corner
; default: the pixel cursor) into A$, row by row from the top left, each row
; packed from bit 7 (1 bit a pixel in high resolution, 2 in multicolour,
; padded to whole bytes), then the width - 1 and the height - 1 (low byte
; first). ?STRING TOO LONG when that is more than 255 bytes. Points off the
; screen count as background.
st_sshape:
        jsr need_area
        bcall B_ptrget
        lda VALTYP
        bmi @str
        ldx #ER_TYPE
        bcall B_error
@str:   lda VARPNT
        sta SHVAR
        lda VARPNT + 1
        sta SHVAR + 1
        jsr chkcom
        jsr get_point
        jsr to_pixel
        ldx #3
@c1:    lda PX,x
        sta SHPX,x
        lda PCX,x
        sta CX,x
        dex
        bpl @c1
        jsr opt_comma
        bcs @c2
        jsr get_point
@c2:    jsr to_pixel
        jsr shape_rect
        jsr shape_size
        bcc @fits
        ldx #ER_LONG
        bcall B_error
@fits:  sta SHLEN
        bcall B_getspa
        lda #0
        sta SHPOS
        sta SHJ
@row:   lda #0
        sta SHI
        sta SHI + 1
        jsr shape_row_start
@pix:   jsr shape_pixel_xy
        jsr pixel_value
        bcc @on
        lda #0
@on:    jsr shape_put
        jsr shape_next_i
        bcc @pix
        jsr shape_flush
        inc SHJ
        lda SHJ
        cmp SHH
        bne @row
        ldx #0                  ; width - 1, height - 1
@wh:    lda SHW,x
        sec
        sbc #1
        sta SHBYTE
        lda SHW + 1,x
        sbc #0
        pha
        lda SHBYTE
        jsr shape_store
        pla
        jsr shape_store
        inx
        inx
        cpx #4
        bne @wh
        lda SHLEN
        bcall B_push_temp
        lda SHVAR
        sta FORPNT
        lda SHVAR + 1
        sta FORPNT + 1
        bcall B_assign_string
        rts

; GSHAPE A$[,x,y][,mode]: a shape of SSHAPE with its top left corner at x,y
; (default: the pixel cursor): mode 0 as it is, 1 inverted, 2 ORed, 3 ANDed,
; 4 XORed with the picture; what falls off the screen is left out. A string
; that is not a shape: ?ILLEGAL QUANTITY.
st_gshape:
        jsr need_area
        bcall B_frmevl
        bcall B_chkstr
        lda FACMO
        pha
        lda FACLO
        pha
        lda #5
        jsr point_and_mode
        stx SHMODE
        jsr to_pixel
        ldx #3
@xy:    lda PX,x
        sta SHPX,x
        dex
        bpl @xy
        pla
        sta FACLO
        pla
        sta FACMO
        bcall B_frefac
        sta SHLEN
        cmp #5
        bcc @bad
        ; size and length must agree
        ldy SHLEN
        ldx #3
@wh:    dey
        jsr FETCH1
        sta SHW,x
        dex
        bpl @wh
        ldx #0
@inc:   inc SHW,x
        bne @i
        inc SHW + 1,x
@i:     inx
        inx
        cpx #4
        bne @inc
        jsr shape_widths
        jsr shape_size
        bcs @bad
        cmp SHLEN
        beq @draw
@bad:   jmp err_quant
@draw:  lda #0
        sta SHPOS
        sta SHJ
@row:   lda #0
        sta SHI
        sta SHI + 1
        sta SHBITS
@pix:   jsr shape_get
        pha
        jsr shape_pixel_xy
        jsr pixel_value
        bcs @skip               ; off the screen
        sta TMP
        pla
        ldx SHMODE
        beq @set
        dex
        bne @or
        eor SHMASK              ; inverted
        jmp @set
@or:    dex
        bne @and
        ora TMP
        jmp @set
@and:   dex
        bne @xor
        and TMP
        jmp @set
@xor:   eor TMP
@set:   jsr set_value
        jmp @n
@skip:  pla
@n:     jsr shape_next_i
        bcc @pix
        inc SHJ
        lda SHJ
        cmp SHH
        bne @row
        rts

; A = rows x bytes per row + 4 with C=0; C=1 when that is more than 255.
shape_size:
        lda SHH + 1
        bne @big
        lda SHRB
        sta MUL1
        lda #0
        sta MUL1 + 1
        sta MUL2 + 1
        lda SHH
        sta MUL2
        jsr mul16
        lda PROD + 1
        bne @big
        lda PROD
        cmp #255 - 4 + 1
        bcs @big
        adc #4
        rts
@big:   sec
        rts

; SHPX/SHPY, SHW/SHH from the corners SHPX/SHPY and PX/PY (any order).
shape_rect:
        ldx #0
        jsr rect_axis
        ldx #2
        jsr rect_axis
        jmp shape_widths
rect_axis:
        sec                     ; the smaller one in SHPX/SHPY
        lda PX,x
        sbc SHPX,x
        sta SHW,x
        lda PX + 1,x
        sbc SHPX + 1,x
        sta SHW + 1,x
        bvc @v
        eor #$80
@v:     bpl @pos
        lda PX,x
        sta SHPX,x
        lda PX + 1,x
        sta SHPX + 1,x
        sec
        lda #0
        sbc SHW,x
        sta SHW,x
        lda #0
        sbc SHW + 1,x
        sta SHW + 1,x
@pos:   inc SHW,x               ; + 1
        bne @r
        inc SHW + 1,x
@r:     rts

; SHRB = bytes per row, SHMASK = a pixel's value bits.
shape_widths:
        lda SHW
        ldx SHW + 1
        ldy #1
        bit LASTMC
        bpl @hi
        ldy #3
        clc                     ; multicolour: 2 bits a pixel
        adc #3
        bcc @m
        inx
@m:     stx TMP
        lsr TMP
        ror
        lsr TMP
        ror
        jmp @set
@hi:    clc
        adc #7
        bcc @h
        inx
@h:     stx TMP
        lsr TMP
        ror
        lsr TMP
        ror
        lsr TMP
        ror
@set:   sta SHRB
        sty SHMASK
        rts

shape_row_start:
        lda #0
        sta SHBYTE
        lda #8
        sta SHBITS
        rts

; PX/PY = the pixel SHI, SHJ of the shape.
shape_pixel_xy:
        clc
        lda SHPX
        adc SHI
        sta PX
        lda SHPX + 1
        adc SHI + 1
        sta PX + 1
        clc
        lda SHPY
        adc SHJ
        sta PY
        lda SHPY + 1
        adc #0
        sta PY + 1
        rts

; Next pixel in the row: C=1 at its end.
shape_next_i:
        inc SHI
        bne @c
        inc SHI + 1
@c:     lda SHI
        cmp SHW
        lda SHI + 1
        sbc SHW + 1
        rts

; Append the value A (1 or 2 bits) to the byte being built.
shape_put:
        ldx SHMASK
        cpx #1
        beq @one
        lsr                     ; two bits, the high one first
        php
        lsr
        rol SHBYTE
        plp
        rol SHBYTE
        dec SHBITS
        dec SHBITS
        jmp @chk
@one:   lsr
        rol SHBYTE
        dec SHBITS
@chk:   bne @r
        lda SHBYTE
        jsr shape_store
        jsr shape_row_start
@r:     rts

; The last byte of a row, padded.
shape_flush:
        lda SHBITS
        cmp #8
        beq @r
@p:     asl SHBYTE
        dec SHBITS
        bne @p
        lda SHBYTE
        jsr shape_store
        jsr shape_row_start
@r:     rts

; A into the new string at SHPOS.
shape_store:
        ldy SHPOS
        sta (FRESPC),y
        inc SHPOS
        rts

; The next pixel's value from the string (a new byte at each row start).
shape_get:
        lda SHBITS
        bne @have
        ldy SHPOS
        inc SHPOS
        jsr FETCH1
        sta SHBYTE
        lda #8
        sta SHBITS
@have:  lda #0
        asl SHBYTE
        rol
        dec SHBITS
        ldx SHMASK
        cpx #1
        beq @r
        asl SHBYTE
        rol
        dec SHBITS
@r:     rts

; C=0 and A = the value (bit, or pair 0-3) of the pixel PX/PY when on the
; screen.
pixel_value:
        jsr locate_pixel
        bcs @r
        ldy #0
        lda (BMP),y
        bit LASTMC
        bmi @mc
        and bitmask,x
        beq @c
        lda #1
@c:     clc
@r:     rts
@mc:    and mcmask,x
@sh:    cpx #3
        beq @c
        lsr
        lsr
        inx
        bne @sh

; The pixel located last (BMP, BITIX) gets the value A; colours stay.
set_value:
        ldx BITIX
        ldy #0
        bit LASTMC
        bmi @mc
        lsr
        lda bitmask,x
        bcs @on
        eor #$ff
        and (BMP),y
        sta (BMP),y
        rts
@on:    ora (BMP),y
        sta (BMP),y
        rts
@mc:    and #3
        tay
        lda mcpairs_v,y
        and mcmask,x
        sta TMP
        ldy #0
        lda (BMP),y
        and mcclear,x
        ora TMP
        sta (BMP),y
        rts
mcpairs_v: .byte $00, $55, $aa, $ff ; pair values 0-3 in all four places

        .segment "HICODE"

; ---------------------------------------------------------------------------
; GRAPHIC mode[,clear] (0 text, 1 hires, 2 hires split, 3 multicolour,
; 4 multicolour split) and GRAPHIC CLR.

FRAME_LINE = $CC        ; the KERNAL's once-per-frame raster line
GMODE   = $87
GCLR    = $88

st_graphic:
        cmp #TK_CLR
        bne @mode
        jsr CHRGET
        lda MVDFLG
        beq @r
        jsr text_mode
        lda TXTTAB
        cmp #<GFX_TOP
        bne @freed
        lda TXTTAB + 1
        cmp #>GFX_TOP
        bne @freed
        lda #<TXT_LOW
        ldx #>TXT_LOW
        jsr move_program
        lda #0
        sta TXT_LOW - 1
@freed: lda #0
        sta MVDFLG
@r:     rts
@mode:  jsr get_byte
        cpx #5
        bcc @m
@bad:   jmp err_quant
@m:     stx GMODE
        lda #0
        sta GCLR
        jsr CHRGOT
        beq @go
        jsr chkcom
        jsr get_byte
        cpx #2
        bcs @bad
        stx GCLR
@go:    ldx GMODE
        bne @gfx
        jsr text_mode
        jsr text_window
        lda GCLR
        beq @r
        lda #$93
        bcall CHROUT
        rts
@gfx:   lda MVDFLG
        bne @have
        lda TXTTAB + 1
        cmp #>GFX_TOP
        bcs @above              ; the program lies above the area already
        lda #<GFX_TOP
        ldx #>GFX_TOP
        jsr move_program
        lda #0
        sta GFX_TOP - 1
@above: lda #$80
        sta MVDFLG
        sta GCLR                ; the area held the program: clear it
@have:  ldx GMODE
        lda gmodes - 1,x
        sta GRAPHM
        and #$80
        sta LASTMC
        lda GCLR
        beq @nc
        jsr clear_bitmap
@nc:    sei
        bit GRAPHM
        bvs @split
        lda TED_CTRL1
        ora #$20
        sta TED_CTRL1
        lda TED_CTRL2
        and #$ef
        bit LASTMC
        bpl @hi
        ora #$10
@hi:    sta TED_CTRL2
        lda TED_BMBASE
        and #$c3
        ora #$08                ; bitmap at $2000, from RAM
        sta TED_BMBASE
        lda VMBMSK
        sta TED_VMBASE
@split: lda #FRAME_LINE         ; a split screen: the interrupt sets it up
        sta TED_RASCMP
        cli
        jmp text_window

gmodes: .byte $20, $60, $a0, $e0

; The editor's window follows the mode: in a split screen it is the five
; rows below the bitmap (set, cleared and the cursor at its top left when
; the split begins), so what is typed shows; in every other mode it is the
; whole screen again (the text and the cursor stay where they are).
SPLIT_ROW = 20
text_window:
        bit GRAPHM
        bvc @full
        lda SCTOP
        cmp #SPLIT_ROW
        beq @d
        lda #SPLIT_ROW
        ldx #SCREEN_ROWS - 1
        jsr @set
        lda #$93
        bcall CHROUT
@d:     rts
@full:  lda #0
        ldx #SCREEN_ROWS - 1
@set:   sta SCTOP
        stx SCBOT
        lda #0
        sta SCLF
        lda #SCREEN_COLS - 1
        sta SCRT
        rts

text_mode:
        sei
        lda #0
        sta GRAPHM
        lda TED_CTRL1
        and #$df
        sta TED_CTRL1
        lda TED_CTRL2
        and #$ef
        sta TED_CTRL2
        lda TED_BMBASE
        and #$c3
        ora FFRMSK
        sta TED_BMBASE
        lda #$08
        sta TED_VMBASE
        lda #FRAME_LINE
        sta TED_RASCMP
        cli
        rts

; Move the program and its variables (TXTTAB up to STREND) so that the text
; starts at X (high) / A (low), and everything that points into them along.
move_program:
        sec
        sbc TXTTAB
        sta DELTA
        txa
        sbc TXTTAB + 1
        sta DELTA + 1
        sec                     ; old range: from the byte before the text
        lda TXTTAB              ; (where DATA reading starts) up to STREND
        sbc #1
        sta RLO
        lda TXTTAB + 1
        sbc #0
        sta RLO + 1
        lda STREND
        sta RHI
        lda STREND + 1
        sta RHI + 1
        lda TXTTAB
        sta LOWTR
        lda TXTTAB + 1
        sta LOWTR + 1
        lda STREND
        sta HIGHTR
        lda STREND + 1
        sta HIGHTR + 1
        lda DELTA + 1
        bmi @down
        jsr new_end
        bcc @room
        bcall B_garbag
        jsr new_end
        bcc @room
        jmp err_memory
@room:  bcall B_move_up
        jmp @fix
@down:  clc
        lda TXTTAB
        adc DELTA
        sta HIGHDS
        lda TXTTAB + 1
        adc DELTA + 1
        sta HIGHDS + 1
        bcall B_move_down
@fix:   ldx #TXTTAB
@ptrs:  clc
        lda 0,x
        adc DELTA
        sta 0,x
        lda 1,x
        adc DELTA + 1
        sta 1,x
        inx
        inx
        cpx #STREND + 2
        bne @ptrs
        ; pointers kept by the interpreter
        ldx #reloc_list_end - reloc_list - 2
@list:  lda reloc_list,x
        sta INDEX2
        lda reloc_list + 1,x
        sta INDEX2 + 1
        txa
        pha
        ldy #0
        jsr reloc_y
        pla
        tax
        dex
        dex
        bpl @list
        ; simple variables: strings and FN definitions
        lda VARTAB
        sta INDEX2
        lda VARTAB + 1
        sta INDEX2 + 1
@var:   lda INDEX2
        cmp ARYTAB
        lda INDEX2 + 1
        sbc ARYTAB + 1
        bcs @arrays
        ldy #0
        jsr FETCH2
        tax
        iny
        jsr FETCH2
        cpx #$80
        bcs @fn
        cmp #$80
        bcc @nextv
        ldy #3                  ; string: its descriptor's address
        jsr reloc_y
        jmp @nextv
@fn:    cmp #$80
        bcs @nextv
        ldy #2                  ; FN: text of the expression, parameter
        jsr reloc_y
        ldy #4
        jsr reloc_y
@nextv: lda #7
        jsr add_index2
        jmp @var
@arrays:                        ; INDEX2 = ARYTAB here
@arr:   lda INDEX2
        cmp STREND
        lda INDEX2 + 1
        sbc STREND + 1
        bcs @stack
        ldy #2
        jsr FETCH2
        sta INDEX1              ; INDEX1 = the next array
        iny
        jsr FETCH2
        sta INDEX1 + 1
        clc
        lda INDEX1
        adc INDEX2
        sta INDEX1
        lda INDEX1 + 1
        adc INDEX2 + 1
        sta INDEX1 + 1
        ldy #0
        jsr FETCH2
        cmp #$80
        bcs @skip
        iny
        jsr FETCH2
        cmp #$80
        bcc @skip
        ldy #4                  ; a string array: every element
        jsr FETCH2
        asl
        clc
        adc #5
        jsr add_index2
@elem:  lda INDEX2
        cmp INDEX1
        lda INDEX2 + 1
        sbc INDEX1 + 1
        bcs @skip
        ldy #1
        jsr reloc_y
        lda #3
        jsr add_index2
        jmp @elem
@skip:  lda INDEX1
        sta INDEX2
        lda INDEX1 + 1
        sta INDEX2 + 1
        jmp @arr
@stack: ; run-time stack: FOR (variable, text), GOSUB and DO (text)
        lda TOS
        sta INDEX2
        lda TOS + 1
        sta INDEX2 + 1
@ent:   lda INDEX2
        cmp #<RSTACK_TOP
        lda INDEX2 + 1
        sbc #>RSTACK_TOP
        bcs @link
        ldy #0
        lda (INDEX2),y
        cmp #TK_FOR
        bne @short
        ldy #1
        jsr reloc_y
        ldy #16
        jsr reloc_y
        lda #18
        bne @nexte
@short: ldy #3
        jsr reloc_y
        lda #5
@nexte: jsr add_index2
        jmp @ent
@link:  bcall B_lnkprg
        rts

; C=0 when STREND + DELTA stays below FRETOP (HIGHDS = it).
new_end:
        clc
        lda STREND
        adc DELTA
        sta HIGHDS
        lda STREND + 1
        adc DELTA + 1
        sta HIGHDS + 1
        bcs @full
        lda HIGHDS
        cmp FRETOP
        lda HIGHDS + 1
        sbc FRETOP + 1
        rts
@full:  sec
        rts

add_index2:
        clc
        adc INDEX2
        sta INDEX2
        bcc @n
        inc INDEX2 + 1
@n:     rts

; The pointer at (INDEX2) + Y: moved by DELTA when it lies in [RLO, RHI).
reloc_y:
        jsr FETCH2
        sta TMP
        iny
        jsr FETCH2
        sta TMP + 1
        dey
        lda TMP
        cmp RLO
        lda TMP + 1
        sbc RLO + 1
        bcc @no
        lda TMP
        cmp RHI
        lda TMP + 1
        sbc RHI + 1
        bcs @no
        clc
        lda TMP
        adc DELTA
        sta (INDEX2),y
        iny
        lda TMP + 1
        adc DELTA + 1
        sta (INDEX2),y
        dey
@no:    rts

reloc_list:
        .word TXTPTR, DATPTR, OLDTXT, ERRTXT, STMPTR, SAVTXT, ERRPOS, DEFSAV
reloc_list_end:

        .segment "HICHARS"
        .incbin "charset.bin"
