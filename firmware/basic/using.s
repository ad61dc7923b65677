; using.s: PRINT USING "format"; items (also PRINT# lf, USING and CMD).
;
; The format is text with fields in it. Text outside the fields is printed
; as it stands: before the first field, and after each item up to the next
; field; when the items outlast the fields the format starts again. A
; format without a field is an ILLEGAL QUANTITY as soon as an item needs
; one. Items are separated by ',' or ';'; a ',' or ';' at the end keeps the
; cursor on the line.
;
; A field is an optional sign ('+' or '-'), then '#' digit places with ','
; between them, an optional '$' and an optional '.', then '#' places after
; it, optionally "^^^^" (exponent, E+nn), and a sign at its end if none came
; first. '=' (centre) or '>' (right-justify) after a '#' make a field for
; strings. A field needs at least one '#': "X = ##" is the text "X = " and a
; field "##".
;
; Numbers are rounded (half away from zero) to the places after the point
; and right-justified. Places left of the number get the filler. A comma is
; printed only between digits (an unused one is a free place like a '#').
; Without a sign in the field a '-' goes in
; front of a negative number and needs a place of its own; a leading sign
; floats to the number ('+' shows + or -, '-' shows - or a blank) and takes
; its own place; a sign at the end stays there. A '$' after a '#' floats to
; the number (left of it, right of the sign); a '$' in front stays in
; front, with the sign before it. Below 1 a zero goes before the point when
; a place is left for it. A number that rounds to 0 has no sign. With the
; exponent the number fills the digit places before the point (a negative
; one gives up a place for its sign when the field has none).
; A number that does not fit fills its field with asterisks.
;
; Strings take the whole width of the field: left-justified, centred ('=',
; an odd blank goes to the right) or right-justified ('>'); longer strings
; are cut at the right. They are padded with blanks; a number in a string
; field is a TYPE MISMATCH.
;
; A numeric field is built from the right on the processor stack: it may be
; up to 127 columns wide, with up to 63 places after the point; wider ones
; print asterisks.
; The symbols for filler, comma, point and dollar come from PUDEF (misc.s).

        .include "basic.inc"

        .export print_using
        .import frmevl, chkstr, frefac, frestr, getdesc, fout, crdo
        .import fcerr, type_error, syntax_error, substr, two_digits

; Work bytes. Kept while the items are evaluated: $03-$06 (BASIC's spare
; zero page, shared with RENUMBER, which never runs at the same time).
U_DESC      = $03       ; descriptor of the format ($03/$04)
U_POS       = $05       ; format index of the next field or text
U_HASFLD    = $06       ; zero: the format has no field
; Per item, once it is evaluated and a number converted to digits: the
; packed temporaries and the float accumulator, which are free from then on.
U_LEN       = $57       ; format length
U_FS        = $58       ; field: first index
U_FE        = $59       ; index after it
U_IE        = $5A       ; end of the part before the point
U_PT        = $5B       ; index of the point, $FF none
U_R         = $5C       ; '#' after the point
U_HASH      = $5D       ; '#' before it
U_SMODE     = $5E       ; sign: 0 none, 1 leading, 2 leading before a fixed '$', 3 trailing
U_SCHR      = $5F       ; the field's sign character
U_DOL       = $60       ; '$': 0 none, 1 fixed in front, 2 floating
U_EXP       = $61       ; bit 7: exponent
U_JUST      = $62       ; '=' or '>' (a string field), else 0
U_NEG       = $63       ; bit 7: the number is negative
U_P         = $64       ; digit index of the first place after the point
U_NINT      = $65       ; digits before the point
U_W         = $66       ; field width
U_EXPV      = $68       ; the exponent shown
U_DI        = $69       ; digit index of the next digit (from the right)
U_CNT       = $6A       ; digits before the point still to place / blanks
U_MK        = $6B       ; bit 7: floating '$' to place, bit 6: floating sign
U_E         = $6C       ; decimal exponent (value = d.dddddddd * 10^E) / string length
U_TMP       = $6D

        .segment "HICODE"

; PRINT ... USING: A = the USING token.
print_using:
        jsr CHRGET
        jsr frmevl
        jsr chkstr
        ; the items are evaluated while the format is in use: a variable's
        ; string (an array element could move) is copied into a temporary
        lda FACLO
        beq @keep               ; already a temporary (zero page)
        sta CATL + 1
        lda FACMO
        sta CATL
        lda #0
        sta SUBSTART
        lda #255
        sta SUBLEN
        jsr substr
@keep:  lda FACMO
        sta U_DESC
        lda FACLO
        sta U_DESC + 1
        lda #0
        sta U_POS
        jsr fmt_load
        jsr literals
        lda U_POS
        eor U_LEN
        sta U_HASFLD
        jsr CHRGOT
@sep:   beq @cr
        cmp #';'
        beq @items
        cmp #','
        bne @syn
@items: jsr CHRGET
        beq @end                ; ended with ';' or ','
        jsr frmevl
        jsr using_item
        jsr CHRGOT
        jmp @sep
@syn:   jmp syntax_error
@cr:    jsr crdo
@end:   lda U_DESC
        ldy U_DESC + 1
        jmp frestr              ; the format's temporary is given back

; A = format character Y (0 past the end); Y is kept.
fch:    cpy U_LEN
        bcs @end
        jmp FETLOW
@end:   lda #0
        rts

; The item just evaluated into the next field.
using_item:
        lda VALTYP
        bmi @str
        ldx FAC                 ; a number: its digits first (FOUT uses the
        bne @nz                 ; work bytes of the format)
        stx U_NEG
        stx U_E
        jsr zero_from           ; 0: nine zeros
        beq @fmt
@nz:    lda FACSGN
        pha
        jsr fout                ; DIGITS, and the exponent in SGNFLG
        pla
        sta U_NEG
        lda SGNFLG
        sta U_E
@fmt:   jsr fmt_load
        jmp @find
@str:   jsr fmt_load
        jsr frefac
        sta U_E                 ; the string's length; INDEX1 = its bytes
@find:  lda U_POS
        cmp U_LEN
        bcc @field
        lda U_HASFLD
        bne @wrap
        jmp fcerr
@wrap:  lda #0                  ; the format again from its start
        sta U_POS
        jsr literals
@field: ldy U_POS
        jsr parse_field
        lda U_FE
        sta U_POS
        sec
        sbc U_FS
        sta U_W
        lda VALTYP
        bmi @s
        jsr use_number
        jmp literals
@s:     jsr use_string
        jmp literals

; Is there a field at format index Y? C=1: yes, its layout in U_FS..U_JUST.
parse_field:
        sty U_FS
        ldx #U_JUST - U_R
        lda #0
@clr:   sta U_R,x               ; U_R..U_JUST
        dex
        bpl @clr
        lda #$ff
        sta U_PT
        jsr fch
        cmp #'+'
        beq @lead
        cmp #'-'
        bne @int
@lead:  sta U_SCHR
        inc U_SMODE
        iny
@int:   jsr fch
        cmp #'#'
        bne @other
        inc U_HASH
@next:  iny
        bne @int
@other: ldx U_HASH
        beq @front
        cmp #','
        beq @next
        cmp #'='
        beq @just
        cmp #'>'
        beq @just
        cmp #'$'
        bne @intend
        ldx U_DOL
        bne @intend
        lda #2                  ; after a '#': floating
        sta U_DOL
        bne @next
@just:  sta U_JUST
        bcs @next               ; C=1: the compare matched
@front: cmp #'$'                ; before any '#': only a fixed '$'
        bne @intend
        ldx U_DOL
        bne @intend
        inc U_DOL
        lda U_SMODE
        beq @next
        lda #2                  ; the sign stays in front of it
        sta U_SMODE
        bne @next
@intend:
        sty U_IE
        cmp #'.'
        bne @nopt
        sty U_PT
@frac:  iny
        jsr fch
        cmp #'#'
        bne @nopt
        inc U_R
        bne @frac
@nopt:  lda U_HASH
        ora U_R
        beq @no
        sty U_FE
        ldx #4                  ; exactly four '^' (more are text)
@caret: jsr fch
        cmp #'^'
        bne @nocaret
        iny
        dex
        bne @caret
        sec
        ror U_EXP
        bne @trail
@nocaret:
        ldy U_FE
@trail: lda U_SMODE
        bne @done
        jsr fch
        cmp #'+'
        beq @ts
        cmp #'-'
        bne @done
@ts:    sta U_SCHR
        lda #3
        sta U_SMODE
        iny
@done:  sty U_FE
        sec
        rts
@no:    clc
        rts

; ---------------------------------------------------------------------------
; A string (U_E bytes at INDEX1) in the field.
use_string:
        lda U_E
        cmp U_W
        bcc @len
        lda U_W
@len:   sta U_E                 ; bytes shown
        lda U_W
        sec
        sbc U_E
        sta U_CNT               ; blanks
        ldx #0
        ldy U_JUST
        cpy #'='
        bne @right
        lsr
        tax
@right: cpy #'>'
        bne @pad
        tax
@pad:   stx U_DI                ; blanks before
        jsr blanks
        ldy #0
@chr:   cpy U_E
        bcs @after
        jsr FETCH1
        jsr CHROUT
        iny
        bne @chr
@after: lda U_CNT
        sec
        sbc U_DI
        tax
; X blanks.
blanks: txa
        beq @done
@b:     lda #' '
        jsr CHROUT
        dex
        bne @b
@done:  rts

; ---------------------------------------------------------------------------
; The number (DIGITS, U_E, U_NEG) in the field.
use_number:
        lda U_JUST
        beq @num
        jmp type_error
@over:  ldx U_W                 ; does not fit: asterisks
        lda #'*'
@star:  jsr CHROUT
        dex
        bne @star
        rts
@num:   lda U_R
        cmp #64
        bcs @over
        bit U_EXP
        bmi @exp
        sec                     ; keep E + 1 + places digits
        adc U_E
        tax
        jsr round_at
        ldx #0
        lda DIGITS
        cmp #'0'
        bne @nzr
        stx U_NEG               ; rounded to 0: no sign
        beq @p
@nzr:   ldx U_E
        inx
@p:     stx U_P                 ; digits before the point: E + 1
        txa
        bpl @nint
        lda #0
@nint:  sta U_NINT
        bne @build
        bit U_PT                ; below 1: the 0 before the point if it fits
        bmi @one
        jsr avail
        tax
        dex
        cpx #$fe
        bcs @build
@one:   inc U_NINT
        bne @build
@ov:    jmp @over
@exp:   jsr avail               ; the digits fill the places before the point
        cmp #64
        bcs @over
        sta U_NINT
        sta U_P
        adc U_R                 ; C=0: digits kept
        beq @over
        tax
        jsr round_at
        lda DIGITS
        cmp #'0'
        bne @nze
        lda U_NINT              ; 0: E+00 and one digit at most
        beq @e0
        lda #1
        sta U_NINT
        lda #0
        beq @e0
@nze:   lda U_E                 ; exponent shown: E + 1 - digits before the point
        sec
        sbc U_NINT
        clc
        adc #1
        bpl @e0
        cmp #$9d                ; below -99
        bcc @over
@e0:    sta U_EXPV
@build: ; floating sign and floating '$' to place
        ldx U_SMODE
        dex
        beq @sg                 ; a leading sign
        inx
        bne @nosg               ; one of its own place
        bit U_NEG
        bpl @nosg
@sg:    lda #$40
        .byte $2c
@nosg:  lda #0
        ldx U_DOL
        cpx #2
        bne @m
        ora #$80
@m:     sta U_MK
        bit U_W                 ; at most 127 columns on the stack
        bmi @ov
        lda U_P                 ; digit index of the last place
        clc
        adc U_R
        sta U_DI
        dec U_DI
        lda U_NINT
        sta U_CNT
        ldy U_FE
        bne @col
@end:   ldx U_W
        lda U_CNT               ; everything placed?
        ora U_MK
        bne @drop
@pop:   pla
        jsr CHROUT
        dex
        bne @pop
        rts
@drop:  pla
        dex
        bne @drop
        jmp @over
; From the right: places after the point, then the digits, then the
; floating '$' and sign in the next free places (an unused comma is one).
@col:   cpy U_FS
        beq @end
        dey
        jsr fch
        cpy U_IE
        bcc @int
        cmp #'#'
        beq @dig
        cmp #'.'
        beq @point
        cmp #'^'
        beq @expo
        bne @sign               ; the sign at the end
@int:   ldx U_DOL
        dex
        bne @nfd
        cmp #'$'
        beq @dollar             ; the fixed '$'
@nfd:   cpy U_FS
        bne @nfs
        ldx U_SMODE
        cpx #2
        beq @sign               ; the sign in front of it
@nfs:   ldx U_CNT
        cmp #','
        bne @slot
        txa
        bne @comma              ; between digits
        beq @free
@slot:  txa
        beq @free
        dec U_CNT
@dig:   ldx U_DI
        dec U_DI
        cpx #9                  ; below 0 too
        bcs @zero
        lda DIGITS,x
        bne @push
@zero:  lda #'0'
        bne @push
@free:  bit U_MK
        bpl @fs
        lda #$40
        and U_MK
        sta U_MK
@dollar:
        ldx #3
        bne @sym
@fs:    bvc @fill
        lda #0
        sta U_MK
@sign:  lda #'-'
        bit U_NEG
        bmi @push
        lda #' '
        ldx U_SCHR
        cpx #'+'
        bne @push
        txa
        bne @push
@fill:  ldx #0
        .byte $2c
@comma: ldx #1
        .byte $2c
@point: ldx #2
@sym:   lda PUSYMS,x
@push:  pha
        jmp @col
@expo:  dey                     ; the four columns of "E+nn"
        dey
        dey
        ldx #'+'
        lda U_EXPV
        bpl @ep
        eor #$ff
        clc
        adc #1
        ldx #'-'
@ep:    stx U_TMP
        jsr two_digits
        pha
        txa
        pha
        lda U_TMP
        pha
        lda #'E'
        bne @push

; These helpers live in the BASIC image at $8000, where there was room
; left.
        .segment "CODE"

; Print the format's text from U_POS up to the next field or the end.
literals:
@loop:  ldy U_POS
        cpy U_LEN
        bcs @done
        jsr parse_field
        bcs @done
        ldy U_POS
        jsr fch
        jsr CHROUT
        inc U_POS
        bne @loop
@done:  rts

; LOWTR and U_LEN: the format's bytes and length.
fmt_load:
        lda U_DESC
        ldy U_DESC + 1
        jsr getdesc
        sta U_LEN
        lda INDEX1
        sta LOWTR
        lda INDEX1 + 1
        sta LOWTR + 1
        rts

; A = digit places for the number: the '#' before the point, less one for
; a '-' that has no place of its own ($FF: not even that).
avail:  lda U_HASH
        ldx U_SMODE
        bne @done
        bit U_NEG
        bpl @done
        sec
        sbc #1
@done:  rts

; Round the nine digits to the first X (signed; 9 and more: as they are).
; Carry into a new first digit raises U_E.
round_at:
        txa
        bmi @zero
        cpx #9
        bcs zero_done
        lda DIGITS,x
        cmp #'5'
        bcc zero_from
        stx U_CNT
@up:    dex
        bmi @carry
        lda DIGITS,x
        cmp #'9'
        bne @plus
        lda #'0'
        sta DIGITS,x
        bne @up
@plus:  inc DIGITS,x
        bne @tail
@carry: lda #'1'
        sta DIGITS
        inc U_E
        ldx U_CNT
        bne zero_from
        inx                     ; nothing was kept: the new 1 stays
        bne zero_from
@tail:  ldx U_CNT
        .byte $2c
@zero:  ldx #0
; '0' from digit X on; Z=1 at the end.
zero_from:
        lda #'0'
@z:     cpx #9
        bcs zero_done
        sta DIGITS,x
        inx
        bne @z
zero_done:
        rts
