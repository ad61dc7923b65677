; strings.s: string values, string space and the string functions.
; A string is a 3-byte descriptor (length, address lo/hi) pointing at its
; bytes: inside the program text (literals, DATA), or in the string space
; that grows down from MEMSIZ to FRETOP. Expression results live in three
; temporary descriptors at $19-$21; FACMO/FACLO then hold the descriptor's
; address. When the string space meets the arrays, garbage collection packs
; the strings still in use against MEMSIZ, highest first. Every read of
; string bytes or descriptors goes through the RAM fetch helpers, since all
; of them may lie under the ROM.

        .include "basic.inc"

        .export getdesc, frefac, frestr, push_temp, getspa, garbag, movstr
        .export concat, strcmp, assign_string, strlit, make_string_ay
        .export fn_len, fn_str, fn_val, fn_asc, fn_chr, fn_left, fn_right
        .export fn_mid, fn_hex, fn_dec, fn_err, fn_instr, chkstr, chknum
        .export fn_paren_str, string_from_rom, str_expr
        .import error, memory_error, long_error, type_error, fcerr, syntax_error
        .import frmevl, chkcom, chkcls, chkopn, getbyt, frmnum, fout, fin, givuf
        .import sngflt, getadr, errmsg_addr, conint

        .segment "CODE"

chkstr: lda VALTYP
        bmi ok_type
        jmp type_error
chknum: lda VALTYP
        bmi bad_type
ok_type:
        rts
bad_type:
        jmp type_error

; Descriptor at A/Y (INDEX2 keeps its address): A = DSCLEN = length,
; INDEX1 = address of the bytes.
getdesc:
        sta INDEX2
        sty INDEX2 + 1
        ldy #2
        jsr FETCH2
        sta INDEX1 + 1
        dey
        jsr FETCH2
        sta INDEX1
        dey
        jsr FETCH2
        sta DSCLEN
        rts

; Free the string in FAC / at descriptor A/Y: a temporary on top of the
; temporary stack is dropped, and its bytes given back when they lie at the
; bottom of the string space. Returns A = length, INDEX1 = bytes.
frefac: lda FACMO
        ldy FACLO
frestr: jsr getdesc
        lda INDEX2 + 1
        bne @done
        lda LASTPT
        cmp INDEX2
        bne @done
        jsr pop_temp
        lda INDEX1
        cmp FRETOP
        bne @done
        lda INDEX1 + 1
        cmp FRETOP + 1
        bne @done
        lda FRETOP
        clc
        adc DSCLEN
        sta FRETOP
        bcc @done
        inc FRETOP + 1
@done:  lda DSCLEN
        rts

; Drop the top temporary (LASTPT = the one below).
pop_temp:
        lda TEMPPT
        sec
        sbc #3
        sta TEMPPT
        sbc #3
        sta LASTPT
        lda #0
        sta LASTPT + 1
        rts

; Push a temporary: length A, bytes at FRESPC. FAC points at it.
push_temp:
        ldx TEMPPT
        cpx #TEMPST_END
        bcc @ok
        ldx #ER_COMPLEX
        jmp error
@ok:    sta 0,x
        lda FRESPC
        sta 1,x
        lda FRESPC + 1
        sta 2,x
        stx FACMO
        stx LASTPT
        lda #0
        sta FACLO
        sta LASTPT + 1
        inx
        inx
        inx
        stx TEMPPT
        lda #$ff
        sta VALTYP
        rts

; Allocate A bytes of string space: FRESPC (and A/Y) = their address.
getspa: sta SPALEN
        ldx #0
@try:   lda FRETOP
        sec
        sbc SPALEN
        tay
        lda FRETOP + 1
        sbc #0
        bcc @full
        cmp STREND + 1
        bcc @full
        bne @ok
        cpy STREND
        bcc @full
@ok:    sty FRETOP
        sta FRETOP + 1
        sty FRESPC
        sta FRESPC + 1
        rts
@full:  txa
        bne @err
        jsr garbag
        ldx #1
        bne @try
@err:   jmp memory_error

; Garbage collection: move every string in use to the top, highest first.
garbag: lda MEMSIZ
        sta GCTOP
        lda MEMSIZ + 1
        sta GCTOP + 1
@pass:  lda #0
        sta GCPTR
        sta GCPTR + 1
        ; temporaries
        lda #TEMPST
@tmp:   cmp TEMPPT
        bcs @ds
        sta INDEX1
        ldx #0
        stx INDEX1 + 1
        jsr gc_check
        lda INDEX1
        clc
        adc #3
        bne @tmp
@ds:    lda #DSDESC
        sta INDEX1
        lda #0
        sta INDEX1 + 1
        jsr gc_check
        ; simple string variables
        lda VARTAB
        sta LOWTR
        lda VARTAB + 1
        sta LOWTR + 1
@var:   lda LOWTR
        cmp ARYTAB
        lda LOWTR + 1
        sbc ARYTAB + 1
        bcs @arrays
        ldy #0
        jsr FETLOW
        bmi @vnext
        iny
        jsr FETLOW
        bpl @vnext
        lda LOWTR
        clc
        adc #2
        sta INDEX1
        lda LOWTR + 1
        adc #0
        sta INDEX1 + 1
        jsr gc_check
@vnext: lda LOWTR
        clc
        adc #7
        sta LOWTR
        bcc @var
        inc LOWTR + 1
        bne @var
@arrays:
        lda ARYTAB
        sta LOWTR
        lda ARYTAB + 1
        sta LOWTR + 1
@arr:   lda LOWTR
        cmp STREND
        lda LOWTR + 1
        sbc STREND + 1
        bcs @move
        ldy #2
        jsr FETLOW
        clc
        adc LOWTR
        sta GCEND
        iny
        jsr FETLOW
        adc LOWTR + 1
        sta GCEND + 1
        ldy #0
        jsr FETLOW
        bmi @anext
        iny
        jsr FETLOW
        bpl @anext
        ldy #4
        jsr FETLOW              ; number of dimensions
        asl
        adc #5
        adc LOWTR
        sta INDEX1
        lda LOWTR + 1
        adc #0
        sta INDEX1 + 1
@elem:  lda INDEX1
        cmp GCEND
        lda INDEX1 + 1
        sbc GCEND + 1
        bcs @anext
        jsr gc_check
        lda INDEX1
        clc
        adc #3
        sta INDEX1
        bcc @elem
        inc INDEX1 + 1
        bne @elem
@anext: lda GCEND
        sta LOWTR
        lda GCEND + 1
        sta LOWTR + 1
        jmp @arr
@move:  lda GCPTR + 1
        bne @found
        lda GCTOP
        sta FRETOP
        lda GCTOP + 1
        sta FRETOP + 1
        rts
@found: ; the highest string goes right below GCTOP
        lda GCPTR
        sta INDEX1
        lda GCPTR + 1
        sta INDEX1 + 1
        lda GCTOP
        sec
        sbc GCLEN
        sta INDEX2
        sta GCTOP
        lda GCTOP + 1
        sbc #0
        sta INDEX2 + 1
        sta GCTOP + 1
        ldy GCLEN
@copy:  dey
        jsr FETCH1
        sta (INDEX2),y
        tya
        bne @copy
        lda GCBEST
        sta LOWTR
        lda GCBEST + 1
        sta LOWTR + 1
        ldy #1
        lda INDEX2
        sta (LOWTR),y
        iny
        lda INDEX2 + 1
        sta (LOWTR),y
        jmp @pass

; Descriptor at INDEX1: a candidate when its string lies in the string space
; below GCTOP and higher than the best so far.
gc_check:
        ldy #0
        jsr FETCH1
        beq @no
        sta SCANY
        ldy #2
        jsr FETCH1
        tax
        dey
        jsr FETCH1
        cpx FRETOP + 1
        bcc @no
        bne @above
        cmp FRETOP
        bcc @no
@above: cpx GCTOP + 1
        bcc @below
        bne @no
        cmp GCTOP
        bcs @no
@below: cpx GCPTR + 1
        bcc @no
        bne @take
        cmp GCPTR
        bcc @no
        beq @no
@take:  sta GCPTR
        stx GCPTR + 1
        lda INDEX1
        sta GCBEST
        lda INDEX1 + 1
        sta GCBEST + 1
        lda SCANY
        sta GCLEN
@no:    rts

; Copy A bytes from INDEX1 to FRESPC; FRESPC moves past them.
movstr: sta SCANY
        ldy #0
@loop:  cpy SCANY
        beq @done
        jsr FETCH1
        sta (FRESPC),y
        iny
        bne @loop
@done:  tya
        clc
        adc FRESPC
        sta FRESPC
        bcc @r
        inc FRESPC + 1
@r:     rts

; A new temporary holding a copy of the A bytes at INDEX1 (RAM below $8000).
make_string_ay:
        sta SUBLEN
        lda INDEX1
        pha
        lda INDEX1 + 1
        pha
        lda SUBLEN
        jsr getspa
        pla
        sta INDEX1 + 1
        pla
        sta INDEX1
        lda SUBLEN
        jsr movstr
        jmp push_result

; A new temporary holding a copy of the bit-7-terminated text at INDEX1 in
; ROM (error messages).
string_from_rom:
        ldy #0
@len:   lda (INDEX1),y
        iny
        asl
        bcc @len
        sty SUBLEN
        lda INDEX1
        pha
        lda INDEX1 + 1
        pha
        tya
        jsr getspa
        pla
        sta INDEX1 + 1
        pla
        sta INDEX1
        ldy #0
@copy:  lda (INDEX1),y
        and #$7f
        sta (FRESPC),y
        iny
        cpy SUBLEN
        bcc @copy
        lda SUBLEN
        jmp push_temp

; The string result of SUBLEN bytes just built at FRESPC - SUBLEN.
push_result:
        lda FRESPC
        sec
        sbc SUBLEN
        sta FRESPC
        bcs @s
        dec FRESPC + 1
@s:     lda SUBLEN
        jmp push_temp

; A string literal at TXTPTR (on the opening quote): a temporary pointing
; into the text; TXTPTR moves past the closing quote.
strlit: ldy #1
@scan:  jsr FETTXT
        beq @end
        cmp #'"'
        beq @end
        iny
        bne @scan
@end:   pha
        tya
        sec
        sbc #1                  ; length
        pha
        lda TXTPTR
        clc
        adc #1
        sta FRESPC
        lda TXTPTR + 1
        adc #0
        sta FRESPC + 1
        ; past the string (and the quote, if there is one)
        pla
        tax
        pla
        beq @noq
        iny
@noq:   dey
        tya
        clc
        adc TXTPTR
        sta TXTPTR
        bcc @t
        inc TXTPTR + 1
@t:     txa
        jsr push_temp
        jmp CHRGET

; ---------------------------------------------------------------------------
; Concatenation: FAC = (ARG's string) + (FAC's string).
concat: lda ARGMO
        sta CATL
        lda ARGLO
        sta CATL + 1
        lda FACMO
        sta CATR
        lda FACLO
        sta CATR + 1
        lda CATL
        ldy CATL + 1
        jsr getdesc
        sta SUBLEN
        lda CATR
        ldy CATR + 1
        jsr getdesc
        clc
        adc SUBLEN
        bcc @fits
        jmp long_error
@fits:  sta SUBLEN
        jsr getspa
        lda CATL
        ldy CATL + 1
        jsr getdesc
        jsr movstr
        lda CATR
        ldy CATR + 1
        jsr getdesc
        jsr movstr
        lda CATR
        ldy CATR + 1
        jsr frestr
        lda CATL
        ldy CATL + 1
        jsr frestr
        jmp push_result

; A = sign of (ARG's string) - (FAC's string); both are freed.
strcmp: lda ARGMO
        sta CATL
        lda ARGLO
        sta CATL + 1
        jsr frefac
        sta SUBLEN
        lda INDEX1
        sta CATR
        lda INDEX1 + 1
        sta CATR + 1
        lda CATL
        ldy CATL + 1
        jsr frestr
        sta SUBSTART            ; left length; INDEX1 = left bytes
        lda CATR
        sta INDEX2
        lda CATR + 1
        sta INDEX2 + 1
        ldy #0
@loop:  cpy SUBSTART
        beq @lend
        cpy SUBLEN
        beq @greater            ; right ended first
        jsr FETCH2
        sta GCLEN
        jsr FETCH1
        cmp GCLEN
        bcc @less
        bne @greater
        iny
        bne @loop
@lend:  cpy SUBLEN
        beq @equal
@less:  lda #$ff
        rts
@greater:
        lda #1
        rts
@equal: lda #0
        rts

; ---------------------------------------------------------------------------
; LET for strings: the descriptor at FORPNT gets the value in FAC. A fresh
; temporary in the string space, and any string in the program text, is
; taken over; everything else is copied into the string space.
assign_string:
        lda FACMO
        ldy FACLO
        jsr getdesc
        lda FACLO
        bne @var
        lda DSCLEN
        beq @adopt
        jsr in_strspace
        bcs @adopt
        jsr in_text
        bcc @copy
@adopt: lda FACMO
        cmp LASTPT
        bne @store
        jsr pop_temp
        jmp @store
@var:   lda DSCLEN
        beq @store
        jsr in_text
        bcs @store
@copy:  lda DSCLEN
        sta SUBLEN
        jsr getspa
        lda FACMO
        ldy FACLO
        jsr getdesc
        jsr movstr
        jsr frefac
        lda FRESPC
        sec
        sbc SUBLEN
        sta INDEX1
        lda FRESPC + 1
        sbc #0
        sta INDEX1 + 1
        lda SUBLEN
        sta DSCLEN
@store: ldy #0
        lda DSCLEN
        sta (FORPNT),y
        iny
        lda INDEX1
        sta (FORPNT),y
        iny
        lda INDEX1 + 1
        sta (FORPNT),y
        rts

; C=1 when INDEX1 lies in the string space.
in_strspace:
        lda INDEX1
        cmp FRETOP
        lda INDEX1 + 1
        sbc FRETOP + 1
        rts

; C=1 when INDEX1 lies in the program text.
in_text:
        lda INDEX1
        cmp TXTTAB
        lda INDEX1 + 1
        sbc TXTTAB + 1
        bcc @no
        lda INDEX1
        cmp VARTAB
        lda INDEX1 + 1
        sbc VARTAB + 1
        bcs @no
        sec
        rts
@no:    clc
        rts

; ---------------------------------------------------------------------------
; String functions. Each starts at CHRGOT = its token.

; "(" string expression ")": FAC = the string (not freed).
fn_paren_str:
        jsr open_str
        jmp chkcls

; Past the function's token and "(", a string expression.
open_str:
        jsr CHRGET
        jsr chkopn
str_expr:
        jsr frmevl
        jmp chkstr

; LEN(s$)
fn_len: jsr fn_paren_str
        jsr frefac
give_a: tay
        lda #0
        sta VALTYP
        jmp sngflt

; ASC(s$): code of the first character, 0 for an empty string.
fn_asc: jsr fn_paren_str
        jsr frefac
        beq give_a
        ldy #0
        jsr FETCH1
        jmp give_a

; CHR$(n)
fn_chr: jsr CHRGET
        jsr chkopn
        jsr getbyt
        jsr chkcls
        txa
        pha
        lda #1
        sta SUBLEN
        jsr getspa
        pla
        ldy #0
        sta (FRESPC),y
        lda #1
        jmp push_temp

; STR$(n)
fn_str: jsr CHRGET
        jsr chkopn
        jsr frmnum
        jsr chkcls
        jsr fout
        lda #<CONVBUF
        sta INDEX1
        lda #>CONVBUF
        sta INDEX1 + 1
        ldy #0
@len:   lda CONVBUF,y
        beq @got
        iny
        bne @len
@got:   tya
        jmp make_string_ay

; VAL(s$): the number at the start of the string (copied below the ROM, at
; most 79 characters, so that the reader can stop at a 0).
fn_val: jsr fn_paren_str
        jsr frefac
        cmp #NAMEBUF_LEN - 1
        bcc @fits
        lda #NAMEBUF_LEN - 1
@fits:  tax
        ldy #0
@copy:  dex
        bmi @end
        jsr FETCH1
        sta NAMEBUF,y
        iny
        bne @copy
@end:   lda #0
        sta NAMEBUF,y
        lda TXTPTR
        pha
        lda TXTPTR + 1
        pha
        lda #<(NAMEBUF - 1)
        sta TXTPTR
        lda #>(NAMEBUF - 1)
        sta TXTPTR + 1
        jsr CHRGET
        jsr fin
        pla
        sta TXTPTR + 1
        pla
        sta TXTPTR
        lda #0
        sta VALTYP
        rts

; LEFT$(s$,n) RIGHT$(s$,n) MID$(s$,start[,n]): a string argument and a
; number, SUBLEN/SUBSTART set by each; then the copy.
sub_args:
        jsr open_str
        lda FACMO
        pha
        lda FACLO
        pha
        jsr chkcom
        jsr getbyt
        stx SUBLEN
        pla
        sta CATL + 1
        pla
        sta CATL
        rts

fn_left:
        jsr sub_args
        jsr chkcls
        lda #0
        sta SUBSTART
        beq substr

fn_right:
        jsr sub_args
        jsr chkcls
        lda CATL
        ldy CATL + 1
        jsr getdesc
        sec
        sbc SUBLEN
        bcs @s
        lda #0
@s:     sta SUBSTART
        jmp substr

fn_mid: jsr sub_args
        lda SUBLEN
        bne @ok
        jmp fcerr
@ok:    sta SUBSTART
        dec SUBSTART            ; 0-based
        lda #255
        sta SUBLEN
        jsr CHRGOT
        cmp #')'
        beq @close
        lda SUBSTART
        pha
        lda CATL
        pha
        lda CATL + 1
        pha
        jsr chkcom
        jsr getbyt
        stx SUBLEN
        pla
        sta CATL + 1
        pla
        sta CATL
        pla
        sta SUBSTART
@close: jsr chkcls

; Copy SUBLEN bytes from SUBSTART of the string at descriptor CATL (both
; clipped to the string) into a new temporary; the argument is freed.
substr: lda CATL
        ldy CATL + 1
        jsr getdesc
        cmp SUBSTART
        bcs @start
        sta SUBSTART
@start: sec
        sbc SUBSTART            ; bytes left from the start
        cmp SUBLEN
        bcs @len
        sta SUBLEN
@len:   lda SUBLEN
        jsr getspa
        lda CATL
        ldy CATL + 1
        jsr getdesc
        lda INDEX1
        clc
        adc SUBSTART
        sta INDEX1
        bcc @i
        inc INDEX1 + 1
@i:     lda SUBLEN
        jsr movstr
        lda CATL
        ldy CATL + 1
        jsr frestr
        jmp push_result

; HEX$(n): four hexadecimal digits.
fn_hex: jsr CHRGET
        jsr chkopn
        jsr frmnum
        jsr chkcls
        jsr getadr
        lda #4
        sta SUBLEN
        jsr getspa
        ldy #0
        lda LINNUM + 1
        jsr @byte
        lda LINNUM
        jsr @byte
        lda #4
        jmp push_temp
@byte:  pha
        lsr
        lsr
        lsr
        lsr
        jsr @nib
        pla
        and #$0f
@nib:   cmp #10
        bcc @d
        adc #6
@d:     adc #'0'
        sta (FRESPC),y
        iny
        rts

; DEC(h$): the value of up to four hexadecimal digits.
fn_dec: jsr fn_paren_str
        jsr frefac
        cmp #5
        bcs @bad
        sta SUBLEN
        lda #0
        sta LINNUM
        sta LINNUM + 1
        ldy #0
@loop:  cpy SUBLEN
        beq @done
        jsr FETCH1
        sec
        sbc #'0'
        cmp #10
        bcc @dig
        sbc #'A' - '0' - 10
        cmp #10
        bcc @bad
        cmp #16
        bcs @bad
@dig:   ldx #4
@sh:    asl LINNUM
        rol LINNUM + 1
        dex
        bne @sh
        ora LINNUM
        sta LINNUM
        iny
        bne @loop
@done:  lda LINNUM + 1
        sta FACHO
        lda LINNUM
        sta FACHO + 1
        lda #0
        sta VALTYP
        jmp givuf
@bad:   jmp fcerr

; ERR$(n): the text of error message n.
fn_err: jsr CHRGET
        jsr chkopn
        jsr getbyt
        jsr chkcls
        txa
        beq @bad
        cpx #ER_LAST + 1
        bcs @bad
        jsr errmsg_addr
        jmp string_from_rom
@bad:   jmp fcerr

; INSTR(a$,b$[,start]): position of b$ in a$ from start on, 0 if absent.
fn_instr:
        jsr open_str
        lda FACMO
        pha
        lda FACLO
        pha
        jsr chkcom
        jsr str_expr
        lda FACMO
        pha
        lda FACLO
        pha
        lda #1
        sta SUBSTART
        jsr CHRGOT
        cmp #','
        bne @close
        jsr CHRGET
        jsr getbyt
        txa
        bne @st
        jmp fcerr
@st:    stx SUBSTART
@close: jsr chkcls
        pla
        sta CATR + 1
        pla
        sta CATR
        pla
        sta CATL + 1
        pla
        sta CATL
        ; free in reverse order of creation
        lda CATR
        ldy CATR + 1
        jsr frestr
        sta SUBLEN              ; length of b$
        lda INDEX1
        sta CATR
        lda INDEX1 + 1
        sta CATR + 1
        lda CATL
        ldy CATL + 1
        jsr frestr
        sta GCLEN               ; length of a$; INDEX1 = its bytes
        lda CATR
        sta INDEX2
        lda CATR + 1
        sta INDEX2 + 1
        ; try each start position p (1-based) from SUBSTART
        lda SUBLEN
        beq @none
@pos:   lda SUBSTART
        clc
        adc SUBLEN
        bcs @none
        sbc #0                  ; p + len(b$) - 1 must not pass len(a$)
        cmp GCLEN
        beq @cmp
        bcs @none
@cmp:   ldy #0
        lda INDEX1
        pha
        lda INDEX1 + 1
        pha
        lda INDEX1
        clc
        adc SUBSTART
        sta INDEX1
        bcc @c
        inc INDEX1 + 1
@c:     lda INDEX1
        bne @c2
        dec INDEX1 + 1
@c2:    dec INDEX1              ; INDEX1 = a$ + p - 1
@m:     jsr FETCH1
        sta SYNTMP
        jsr FETCH2
        cmp SYNTMP
        bne @miss
        iny
        cpy SUBLEN
        bcc @m
        pla
        pla
        lda SUBSTART
        jmp give_a
@miss:  pla
        sta INDEX1 + 1
        pla
        sta INDEX1
        inc SUBSTART
        bne @pos
@none:  lda #0
        jmp give_a
