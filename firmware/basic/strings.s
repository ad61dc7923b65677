; strings.s: string values, string space and the string functions.
; A string is a 3-byte descriptor (length, address lo/hi) pointing at its
; bytes: inside the program text (literals, DATA), or in the string space
; that grows down from MEMSIZ to FRETOP. Expression results live in three
; temporary descriptors at $19-$21; FACMO/FACLO then hold the descriptor's
; address. Each string in the string space is followed by two bytes naming
; the descriptor that owns it ($FF and the length once no one does), so that
; garbage collection is one walk down from MEMSIZ that packs the owned
; strings against it and tells their owners; temporaries, variables, array
; elements and DS$ take and give up ownership as they change. Every read of
; string bytes or descriptors goes through the RAM fetch helpers, since all
; of them may lie under the ROM.

        .include "basic.inc"

        .export getdesc, frefac, frestr, push_temp, getspa, garbag, movstr
        .export concat, strcmp, assign_string, strlit, make_string_ay
        .export fn_len, fn_str, fn_val, fn_asc, fn_chr, fn_left, fn_right
        .export fn_mid, fn_hex, fn_dec, fn_err, fn_instr, chkstr, chknum
        .export fn_paren_str, string_from_rom, str_expr, own, release
        .export fix_owners, substr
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
; temporary stack is dropped and its bytes released. Returns A = length,
; INDEX1 = bytes (still intact until the next allocation).
frefac: lda FACMO
        ldy FACLO
frestr: sta GCPTR
        sty GCPTR + 1
        jsr getdesc
        lda INDEX2 + 1
        bne @done
        lda LASTPT
        cmp INDEX2
        bne @done
        jsr pop_temp
        lda GCPTR
        ldy #0
        jsr release
@done:  lda GCPTR
        ldy GCPTR + 1
        jmp getdesc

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

; Push a temporary: length A, bytes at FRESPC. FAC points at it; it owns
; its bytes when they are in the string space.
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
        lda FACMO
        ldy #0
        jmp own

; Every string in the string space is followed by two bytes: the address of
; the descriptor that owns it, or $FF and its length when no one does.

; Descriptor at A/Y: C=1 when it has bytes in the string space; INDEX1 =
; the address of their trailer, INDEX2 = the descriptor, DSCLEN = length.
trailer_of:
        jsr getdesc
        beq @no
        jsr in_strspace
        bcc @no
        lda INDEX1
        clc
        adc DSCLEN
        sta INDEX1
        bcc @yes
        inc INDEX1 + 1
@yes:   sec
        rts
@no:    clc
        rts

; The descriptor at A/Y owns its string.
own:    jsr trailer_of
        bcc @done
        ldy #0
        lda INDEX2
        sta (INDEX1),y
        iny
        lda INDEX2 + 1
        sta (INDEX1),y
@done:  rts

; The descriptor at A/Y lets go of its string (if it owned it): the bytes
; become free, and are given back at once at the bottom of the space.
release:
        jsr trailer_of
        bcc @done
        ldy #0
        jsr FETCH1
        cmp INDEX2
        bne @done
        iny
        jsr FETCH1
        cmp INDEX2 + 1
        bne @done
        lda #$ff
        sta (INDEX1),y
        dey
        lda DSCLEN
        sta (INDEX1),y
        ; the bytes start at FRETOP: FRETOP moves above the trailer
        lda INDEX1
        sec
        sbc DSCLEN
        tax
        lda INDEX1 + 1
        sbc #0
        cpx FRETOP
        bne @done
        cmp FRETOP + 1
        bne @done
        lda INDEX1
        clc
        adc #2
        sta FRETOP
        lda INDEX1 + 1
        adc #0
        sta FRETOP + 1
@done:  rts

; Allocate A bytes of string space (and their trailer, marked free until
; someone owns them): FRESPC = their address.
getspa: sta SPALEN
        ldx #0
@try:   lda FRETOP
        sec
        sbc #2
        sta INDEX2              ; where the trailer goes
        lda FRETOP + 1
        sbc #0
        sta INDEX2 + 1
        lda FRETOP
        sec
        sbc SPALEN
        tay
        lda FRETOP + 1
        sbc #0
        sta FRESPC + 1
        tya
        sec
        sbc #2
        tay
        lda FRESPC + 1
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
        ldy #0
        lda SPALEN
        sta (INDEX2),y
        iny
        lda #$ff
        sta (INDEX2),y
        rts
@full:  txa
        bne @err
        jsr garbag
        ldx #1
        bne @try
@err:   jmp memory_error

; Garbage collection: one walk down from MEMSIZ; every string still owned
; moves up against the ones kept before it, and its owner is told.
garbag: lda MEMSIZ
        sta HIGHTR
        sta HIGHDS
        lda MEMSIZ + 1
        sta HIGHTR + 1
        sta HIGHDS + 1
@loop:  lda FRETOP
        cmp HIGHTR
        lda FRETOP + 1
        sbc HIGHTR + 1
        bcs @done
        ; HIGHTR down to the trailer
        lda HIGHTR
        sec
        sbc #2
        sta HIGHTR
        bcs @t
        dec HIGHTR + 1
@t:     ldy #1
        jsr FETDAT
        cmp #$ff
        beq @free
        sta LOWTR + 1
        dey
        jsr FETDAT
        sta LOWTR               ; the owner
        jsr FETLOW
        sta GCLEN               ; its length
        ; the trailer first, then the bytes, from the top down
        lda HIGHDS
        sec
        sbc #2
        sta HIGHDS
        bcs @d
        dec HIGHDS + 1
@d:     ldy #1
@tr:    jsr FETDAT
        sta (HIGHDS),y
        dey
        bpl @tr
        jsr down_by_len         ; HIGHTR, HIGHDS to the bytes' start
        ldy GCLEN
        beq @owner
@copy:  dey
        jsr FETDAT
        sta (HIGHDS),y
        tya
        bne @copy
@owner: ldy #1
        lda HIGHDS
        sta (LOWTR),y
        iny
        lda HIGHDS + 1
        sta (LOWTR),y
        jmp @loop
@free:  dey
        jsr FETDAT
        sta GCLEN
        lda HIGHDS              ; (HIGHDS stays)
        pha
        lda HIGHDS + 1
        pha
        jsr down_by_len
        pla
        sta HIGHDS + 1
        pla
        sta HIGHDS
        jmp @loop
@done:  lda HIGHDS
        sta FRETOP
        lda HIGHDS + 1
        sta FRETOP + 1
        rts

down_by_len:
        lda HIGHTR
        sec
        sbc GCLEN
        sta HIGHTR
        bcs @a
        dec HIGHTR + 1
@a:     lda HIGHDS
        sec
        sbc GCLEN
        sta HIGHDS
        bcs @b
        dec HIGHDS + 1
@b:     rts

; After the arrays moved: each string element owns its string again.
fix_owners:
        lda ARYTAB
        sta LOWTR
        lda ARYTAB + 1
        sta LOWTR + 1
@arr:   lda LOWTR
        cmp STREND
        lda LOWTR + 1
        sbc STREND + 1
        bcs @done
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
        bmi @next
        iny
        jsr FETLOW
        bpl @next
        ldy #4
        jsr FETLOW              ; number of dimensions
        asl
        adc #5
        adc LOWTR
        sta GCPTR
        lda LOWTR + 1
        adc #0
        sta GCPTR + 1
@elem:  lda GCPTR
        cmp GCEND
        lda GCPTR + 1
        sbc GCEND + 1
        bcs @next
        lda GCPTR
        ldy GCPTR + 1
        jsr own
        lda GCPTR
        clc
        adc #3
        sta GCPTR
        bcc @elem
        inc GCPTR + 1
        bne @elem
@next:  lda GCEND
        sta LOWTR
        lda GCEND + 1
        sta LOWTR + 1
        jmp @arr
@done:  rts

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
; taken over; everything else is copied into the string space. The
; variable's old string is released.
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
        jsr pop_temp            ; the variable owns it now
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
@store: lda INDEX1 + 1
        pha
        lda INDEX1
        pha
        lda DSCLEN
        pha
        lda FORPNT
        ldy FORPNT + 1
        jsr release
        ldy #0
        pla
        sta (FORPNT),y
        iny
        pla
        sta (FORPNT),y
        iny
        pla
        sta (FORPNT),y
        lda FORPNT
        ldy FORPNT + 1
        jmp own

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
