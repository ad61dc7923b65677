; editor.s: the screen editor.
; CINT; character output to the screen with control codes, quote and insert
; modes, colours, reverse and flash, ESC sequences and a text window;
; scrolling; line input from the keyboard (CHRIN returns the logical line the
; cursor stands on); PLOT and SCREEN; the screen line tables at $D802/$D81B.
; A logical line is one or two physical rows: BITABL holds one bit per row,
; set when the row continues the row above it. PNTR is the cursor's column
; on its physical row TBLX; PNT/USER point to that row's characters/colours.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export cint, ed_print, ed_basin_kbd, ed_basin_screen, plot, screen_size
        .export ed_setline, pet_to_sc, index_bit
        .import key_logic, kbd_get, cursor_update

        .segment "LINETAB"
; $D802: start addresses of the 25 screen rows
line_lo:
        .repeat SCREEN_ROWS, r
        .byte <(SCREEN_RAM + SCREEN_COLS * r)
        .endrep
line_hi:
        .repeat SCREEN_ROWS, r
        .byte >(SCREEN_RAM + SCREEN_COLS * r)
        .endrep
        .assert line_lo = LINE_LO, error, "line table moved"
        .assert line_hi = LINE_HI, error, "line table moved"

; Row helpers, in the room before $D88B.

; PNT and USER for the cursor row (a cursor put off the screen by a
; program comes back to its edge).
ed_setline:
        lda PNTR
        cmp #SCREEN_COLS
        bcc @col
        lda #SCREEN_COLS - 1
        sta PNTR
@col:   ldx TBLX
        cpx #SCREEN_ROWS
        bcc @ok
        ldx #SCREEN_ROWS - 1
        stx TBLX
@ok:    lda line_lo,x
        sta PNT
        sta USER
        lda line_hi,x
        sta PNT + 1
        sec
        sbc #>(SCREEN_RAM - ATTR_RAM)
        sta USER + 1
        rts

; SEDSAL = characters, SAL = colours of row X. X is kept.
row_ptrs:
        lda line_lo,x
        sta SEDSAL
        sta SAL
        lda line_hi,x
        sta SEDSAL + 1
        sec
        sbc #>(SCREEN_RAM - ATTR_RAM)
        sta SAL + 1
        rts

; Y = X / 8, A = the bit for X mod 8 (for BITABL: the byte and bit of row
; X). X is kept.
index_bit:
        txa
        and #7
        tay
        lda bit_tab,y
        pha
        txa
        lsr
        lsr
        lsr
        tay
        pla
        rts

; Z=0 when row X continues the row above. X is kept.
is_linked:
        jsr index_bit
        and BITABL,y
        rts


        .segment "CODE"

; CINT: editor variables, default channels, keyboard settings, colour, full
; window, cleared screen, cursor home.
cint:
        lda #>SCREEN_RAM
        sta HIBASE
        lda #0
        sta DFLTN
        sta NDX
        sta KYNDX
        sta KEYIDX
        sta MODE
        sta STPFLG
        sta RVS
        sta QTSW
        sta INSRT
        sta INSFLG
        sta SCRDIS
        sta CRSW
        sta FLASH
        sta BLNON
        sta LSTCHR
        sta AUTODN
        lda #3
        sta DFLTO
        lda #10
        sta XMAX
        lda #$80
        sta RPTFLG
        lda #4
        sta KOUNT
        lda #16
        sta DELAY
        lda #KEY_NONE
        sta LSTX
        sta SFDX
        lda #$10
        sta COLOR
        lda #<key_logic
        sta KEYLOG
        lda #>key_logic
        sta KEYLOG + 1
        lda #$04
        sta FFRMSK
        lda #$18
        sta VMBMSK
        jsr window_full
        jsr clear_window
        jmp cursor_update

window_full:
        lda #0
        sta SCTOP
        sta SCLF
        lda #SCREEN_ROWS - 1
        sta SCBOT
        lda #SCREEN_COLS - 1
        sta SCRT
        rts

; ---------------------------------------------------------------------------
; Row helpers

; Blank the window part of row X and unlink it. X is kept.
clear_row:
        jsr clr_link
        jsr row_ptrs
        ldy SCRT
@l:     lda #' '
        sta (SEDSAL),y
        lda COLOR
        sta (SAL),y
        dey
        bmi @d
        cpy SCLF
        bcs @l
@d:     rts

; Copy the window part of row A (characters and colours) to row X. X is kept.
copy_row:
        tay
        lda line_lo,y
        sta SEDSAL
        lda line_hi,y
        sta SEDSAL + 1
        lda line_lo,x
        sta SAL
        lda line_hi,x
        sta SAL + 1
        jsr @copy
        lda SEDSAL + 1
        sec
        sbc #>(SCREEN_RAM - ATTR_RAM)
        sta SEDSAL + 1
        lda SAL + 1
        sec
        sbc #>(SCREEN_RAM - ATTR_RAM)
        sta SAL + 1
@copy:  ldy SCRT
@l:     lda (SEDSAL),y
        sta (SAL),y
        dey
        bmi @d
        cpy SCLF
        bcs @l
@d:     rts

; Remove row X from the window: the rows below move up, the bottom row is blank.
delete_row:
@l:     cpx SCBOT
        bcs @last
        txa
        clc
        adc #1
        pha
        jsr copy_row
        pla
        jsr copy_link
        inx
        bne @l
@last:  jmp clear_row

; Scroll the window up one row; the input start row moves with the text.
scroll_up:
        lda SCTOP
        ora SCLF
        bne @window
        lda SCBOT
        cmp #SCREEN_ROWS - 1
        bne @window
        lda SCRT
        cmp #SCREEN_COLS - 1
        bne @window
        jsr scroll_full
        jmp @moved
@window:
        ldx SCTOP
        jsr delete_row
@moved: ldx SCTOP
        jsr clr_link
        lda LSXP
        cmp SCTOP
        beq @d
        bcc @d
        dec LSXP
@d:     rts

; The whole screen up by one row in four blocks of 240 bytes, each block
; copied upwards before the next (a block's last source bytes are the next
; block's first destination bytes); the line links move with it; the bottom
; row is blank.
SCROLL_BLOCK = (SCREEN_ROWS - 1) * SCREEN_COLS / 4
scroll_full:
        .repeat 4, k
        ldx #0
:       lda SCREEN_RAM + SCREEN_COLS + k * SCROLL_BLOCK,x
        sta SCREEN_RAM + k * SCROLL_BLOCK,x
        lda ATTR_RAM + SCREEN_COLS + k * SCROLL_BLOCK,x
        sta ATTR_RAM + k * SCROLL_BLOCK,x
        inx
        cpx #SCROLL_BLOCK
        bne :-
        .endrep
        lsr BITABL + 3          ; row r's link becomes row r-1's
        ror BITABL + 2
        ror BITABL + 1
        ror BITABL
        ldx #SCREEN_ROWS - 1
        jmp clear_row

; Open a blank row at row X; the rows below move down, the bottom row is lost.
insert_row:
        stx SEDT1
        ldx SCBOT
@l:     cpx SEDT1
        beq @clr
        bcc @clr
        txa
        sec
        sbc #1
        pha
        jsr copy_row
        pla
        jsr copy_link
        dex
        bne @l
        beq @l
@clr:   jmp clear_row

        .segment "CLRSCR"
; $D88B, called by programs: clear the window and put the cursor home,
; with PNT and USER set for the home row. A, X and Y change.
clear_window:
        ldx SCTOP
@l:     jsr clear_row
        cpx SCBOT
        inx
        bcc @l
        jmp home
        .assert clear_window = CLRSCR, error, "clear screen moved"

set_link:
        jsr index_bit
        ora BITABL,y
        sta BITABL,y
        rts

clr_link:
        jsr index_bit
        eor #$ff
        and BITABL,y
        sta BITABL,y
        rts

; Link bit of row X := link bit of row A. X is kept.
copy_link:
        stx SEDT2
        tax
        jsr is_linked
        php
        ldx SEDT2
        plp
        beq clr_link
        bne set_link

        .segment "CODE"

; Cursor home in the window, with PNT and USER for its row.
home:
        lda SCTOP
        sta TBLX
        lda SCLF
        sta PNTR
        jmp ed_setline

; X = first row of the logical line of the cursor.
line_start:
        ldx TBLX
@l:     cpx SCTOP
        beq @d
        bcc @d
        jsr is_linked
        beq @d
        dex
        bne @l
@d:     rts

; X = last row of the logical line that starts at row X.
line_last:
        cpx SCBOT
        bcs @d
        inx
        jsr is_linked
        bne @d
        dex
@d:     rts

; A = columns in the window.
win_width:
        lda SCRT
        sec
        sbc SCLF
        clc
        adc #1
        rts

; ---------------------------------------------------------------------------
; PRINT: put the character in A on the screen. Registers are preserved.
ed_print:
        sta DATAX
        pha
        txa
        pha
        tya
        pha
        jsr ed_setline
        lda DATAX
        jsr ed_out
        jsr ed_setline
        pla
        tay
        pla
        tax
        pla
        clc
        rts

ed_out:
@pause: ldx STPFLG              ; CTRL-S: wait for another key
        bne @pause
        ldx LSTCHR
        stx PRVCHR
        sta LSTCHR
        cpx #$1b
        bne @noesc
        jmp ed_escape
@noesc: cmp #$1b
        beq @rts                ; ESC only arms the escape
        tay
        and #$7f
        cmp #$20
        bcc @ctl
        ; printable
        tya
        cmp #'"'
        bne @nq
        lda QTSW
        eor #1
        sta QTSW
        tya
@nq:    jsr pet_to_sc
        ldx RVS
        beq @put
        ora #$80
@put:   jmp put_char
@rts:   rts
@ctl:   tya
        cmp #$0d
        beq @ret
        cmp #$8d
        beq @ret
        cmp #$94                ; INST acts in quote and insert mode too
        beq @ctl_now
        ldy QTSW
        bne @quoted
        ldy INSRT
        bne @quoted
@ctl_now:
        jmp control
@ret:   jmp ed_return
@quoted:
        cmp #$14
        bne @show
        ldy INSRT
        bne @show
        jmp ctl_delete
@show:  cmp #$80                ; show the code reversed
        bcs @hi
        ora #$80
        bne @put
@hi:    clc
        adc #$40
        bne @put

; PETSCII in A -> screen code in A.
pet_to_sc:
        cmp #$ff
        beq @pi
        cmp #$40
        bcc @d                  ; $20-$3F unchanged
        cmp #$60
        bcc @m40                ; $40-$5F -> $00-$1F
        cmp #$80
        bcc @m20                ; $60-$7F -> $40-$5F
        cmp #$c0
        bcc @m40                ; $A0-$BF -> $60-$7F
        and #$7f                ; $C0-$FE -> $40-$7E
@d:     rts
@m40:   and #$3f
        cmp #$20
        bcc @d
        ora #$40
        rts
@m20:   and #$5f
        rts
@pi:    lda #$5e
        rts

; Store screen code A at the cursor, then move the cursor on.
put_char:
        pha
        lda INSFLG
        beq @ni
        jsr ins_space
@ni:    lda INSRT
        beq @nc
        dec INSRT
@nc:    pla
        ldy PNTR
        sta (PNT),y
        lda COLOR
        and #$7f
        ora FLASH
        sta (USER),y
        ; fall through

; Cursor one place on; past the right edge the logical line grows by a row
; (opened below, the screen scrolls at the bottom) or a new line begins.
advance:
        ldy PNTR
        cpy SCRT
        bcs @wrap
        inc PNTR
        rts
@wrap:  lda SCLF
        sta PNTR
        ldx TBLX
        jsr is_linked
        bne next_row            ; second row already: a new logical line
        cpx SCBOT
        bcs @bottom
        inx
        jsr is_linked
        bne @down               ; the next row continues this line already
        jsr insert_row
        jsr set_link
@down:  stx TBLX
        rts
@bottom:
        lda SCRDIS
        bne @top
        jsr scroll_up
        ldx SCBOT
        jsr set_link
        stx TBLX
        rts
@top:   lda SCTOP
        sta TBLX
        rts

; Cursor down one physical row; scrolls at the bottom of the window (or
; wraps to the top when scrolling is off).
next_row:
        ldx TBLX
        cpx SCBOT
        bcs @bottom
        inc TBLX
        rts
@bottom:
        lda SCRDIS
        bne @top
        jmp scroll_up
@top:   lda SCTOP
        sta TBLX
        rts

; RETURN: quote, insert, reverse and flash off; cursor to the start of the
; next logical line.
ed_return:
        lda #0
        sta QTSW
        sta INSRT
        sta RVS
        sta FLASH
        lda SCLF
        sta PNTR
@skip:  ldx TBLX
        cpx SCBOT
        bcs @go
        inx
        jsr is_linked
        beq @go
        stx TBLX
        bne @skip
@go:    jmp next_row

; Control code in A (not in quote mode).
control:
        ldx #15
@col:   cmp colour_codes,x
        beq @colour
        dex
        bpl @col
        ldx #ctl_count - 1
@find:  cmp ctl_codes,x
        beq @run
        dex
        bpl @find
        rts
@run:   lda ctl_hi,x
        pha
        lda ctl_lo,x
        pha
        php
        rti                     ; jump to the handler
@colour:
        lda COLTAB,x
        bit COLSW
        bpl @set
        lda colour_rom,x
@set:   and #$7f
        sta COLOR
        rts

ctl_lock:
        lda MODE
        ora #$80
        sta MODE
        rts
ctl_unlock:
        lda MODE
        and #$7f
        sta MODE
        rts
ctl_lower:
        lda TED_CHBASE
        ora #$04
        sta TED_CHBASE
        rts
ctl_upper:
        lda TED_CHBASE
        and #$fb
        sta TED_CHBASE
        rts
ctl_up: lda TBLX
        cmp SCTOP
        beq @d
        bcc @d
        dec TBLX
@d:     rts
ctl_rvs_on:
        lda #$80
        sta RVS
        rts
ctl_rvs_off:
        lda #0
        sta RVS
        rts
ctl_flash_on:
        lda #$80
        sta FLASH
        rts
ctl_flash_off:
        lda #0
        sta FLASH
        rts
ctl_home:
        lda PRVCHR
        cmp #$13                ; HOME twice: the window becomes the full screen
        bne @h
        jsr window_full
@h:     jmp home
ctl_right:
        lda PNTR
        cmp SCRT
        bcs @wrap
        inc PNTR
        rts
@wrap:  lda SCLF
        sta PNTR
        jmp next_row
ctl_left:
        lda PNTR
        cmp SCLF
        beq @prev
        bcc @prev
        dec PNTR
        rts
@prev:  lda TBLX
        cmp SCTOP
        beq @d
        bcc @d
        dec TBLX
        lda SCRT
        sta PNTR
@d:     rts

ctl_insert:
        jsr ins_space
        bcs @d
        inc INSRT
        bne @d
        dec INSRT
@d:     rts

; DEL: the character left of the cursor goes, the rest of the logical line
; moves left. At the start of a logical line the cursor goes to the end of
; the row above and blanks that place.
ctl_delete:
        ldx TBLX
        lda PNTR
        cmp SCLF
        beq @edge
        bcc @edge
        dec PNTR
        jmp shift_left
@edge:  jsr is_linked
        bne @join
        cpx SCTOP
        beq @d
        bcc @d
        dex
        stx TBLX
        lda SCRT
        sta PNTR
        jsr ed_setline
        ldy PNTR
        lda #' '
        sta (PNT),y
        lda COLOR
        sta (USER),y
@d:     rts
@join:  dex
        stx TBLX
        lda SCRT
        sta PNTR
        ; fall through

; Move the logical line left by one from the cursor on; a blank comes in
; at its end.
shift_left:
        jsr ed_setline
        ldy PNTR
@l:     cpy SCRT
        bcs @end
        iny
        lda (PNT),y
        dey
        sta (PNT),y
        iny
        lda (USER),y
        dey
        sta (USER),y
        iny
        bne @l
@end:   ldx TBLX
        cpx SCBOT
        bcs @blank
        inx
        jsr is_linked
        beq @blank
        jsr row_ptrs            ; continuation row: its first cell comes up
        ldy SCLF
        lda (SEDSAL),y
        ldy SCRT
        sta (PNT),y
        ldy SCLF
        lda (SAL),y
        ldy SCRT
        sta (USER),y
        ldy SCLF
@l2:    cpy SCRT
        bcs @b2
        iny
        lda (SEDSAL),y
        dey
        sta (SEDSAL),y
        iny
        lda (SAL),y
        dey
        sta (SAL),y
        iny
        bne @l2
@b2:    lda #' '
        sta (SEDSAL),y
        lda COLOR
        sta (SAL),y
        rts
@blank: ldy SCRT
        lda #' '
        sta (PNT),y
        lda COLOR
        sta (USER),y
        rts

; Open a blank at the cursor; the rest of the logical line moves right. A
; full one-row line grows by a row first. C=1 when the line is full.
ins_space:
        jsr ed_setline
        ldx TBLX
        cpx SCBOT
        bcs @one
        inx
        jsr is_linked
        bne @two
@one:   ldy SCRT
        lda (PNT),y
        cmp #' '
        beq @shift1
        ldx TBLX
        jsr is_linked
        bne @full1
        cpx SCBOT
        bcc @open
        lda SCRDIS
        beq @scr
@full1: sec
        rts
@scr:
        jsr scroll_up
        dec TBLX
        jsr ed_setline
        ldx SCBOT
        jsr set_link
        jmp @shift2
@open:  inx
        jsr insert_row
        jsr set_link
        jmp @shift2
@two:   jsr row_ptrs
        ldy SCRT
        lda (SEDSAL),y
        cmp #' '
        bne @full
@shift2:
        ldx TBLX
        inx
        jsr row_ptrs
        ldy SCRT
@l2:    cpy SCLF
        beq @c2
        dey
        lda (SEDSAL),y
        iny
        sta (SEDSAL),y
        dey
        lda (SAL),y
        iny
        sta (SAL),y
        dey
        jmp @l2
@c2:    ldy SCRT
        lda (PNT),y
        ldy SCLF
        sta (SEDSAL),y
        ldy SCRT
        lda (USER),y
        ldy SCLF
        sta (SAL),y
@shift1:
        ldy SCRT
@l1:    cpy PNTR
        beq @put
        dey
        lda (PNT),y
        iny
        sta (PNT),y
        dey
        lda (USER),y
        iny
        sta (USER),y
        dey
        jmp @l1
@put:   lda #' '
        sta (PNT),y
        lda COLOR
        sta (USER),y
        clc
        rts
@full:  sec
        rts

; ---------------------------------------------------------------------------
; ESC sequences: A = the character after ESC.
ed_escape:
        and #$7f
        sec
        sbc #'A'
        bcc @no
        cmp #'W' - 'A' + 1
        bcs @no
        tax
        lda esc_hi,x
        pha
        lda esc_lo,x
        pha
        php
        rti                     ; jump to the handler
@no:    rts

esc_auto_on:
        lda #$ff
        sta INSFLG
        rts
esc_auto_off:
        lda #0
        sta INSFLG
        rts
esc_bottom_right:
        lda TBLX
        sta SCBOT
        lda PNTR
        sta SCRT
        jmp check_window
esc_top_left:
        lda TBLX
        sta SCTOP
        lda PNTR
        sta SCLF
        ; fall through
; A window without rows or columns falls back to the full screen.
check_window:
        lda SCBOT
        cmp SCTOP
        bcc @full
        lda SCRT
        cmp SCLF
        bcs @ok
@full:  jmp window_full
@ok:    rts
esc_scroll_on:
        lda #0
        sta SCRDIS
        rts
esc_scroll_off:
        lda #$80
        sta SCRDIS
        rts
esc_normal:
        jsr window_full
        jmp clear_window
esc_reduced:
        lda #1
        sta SCTOP
        sta SCLF
        lda #SCREEN_ROWS - 2
        sta SCBOT
        lda #SCREEN_COLS - 2
        sta SCRT
        jmp clear_window
esc_cancel:
        lda #0
        sta QTSW
        sta INSRT
        sta RVS
        sta FLASH
        rts
esc_line_start:
        jsr line_start
        stx TBLX
        lda SCLF
        sta PNTR
        rts
; Cursor after the last non-blank character of the logical line.
esc_line_end:
        jsr line_start
        stx SEDT1
        jsr line_last
@row:   jsr row_ptrs
        ldy SCRT
@col:   lda (SEDSAL),y
        cmp #' '
        bne @found
        dey
        bmi @up
        cpy SCLF
        bcs @col
@up:    cpx SEDT1
        beq @empty
        dex
        bpl @row
@empty: stx TBLX
        lda SCLF
        sta PNTR
        rts
@found: stx TBLX
        sty PNTR
        jmp ctl_right
esc_delete_line:
        jsr line_start
        stx TBLX
        jsr line_last
        cpx TBLX
        beq @one
        ldx TBLX
        jsr delete_row          ; the continuation row moves up into its place
@one:   ldx TBLX
        jsr delete_row
        ldx TBLX
        jsr clr_link
        lda SCLF
        sta PNTR
        rts
esc_insert_line:
        jsr line_start
        stx TBLX
        jsr insert_row
        lda SCLF
        sta PNTR
        rts
; Erase from the start of the logical line up to and including the cursor.
esc_erase_start:
        jsr line_start
@row:   jsr row_ptrs
        ldy SCLF
@col:   cpx TBLX
        bne @blank
        cpy PNTR
        beq @blank
        bcs @done
@blank: lda #' '
        sta (SEDSAL),y
        lda COLOR
        sta (SAL),y
        iny
        cpy SCRT
        beq @col
        bcc @col
        inx
        cpx TBLX
        beq @row
        bcc @row
@done:  rts
; Erase from the cursor to the end of the logical line.
esc_erase_end:
        jsr line_start
        jsr line_last
        stx SEDT1
        ldx TBLX
        ldy PNTR
@row:   jsr row_ptrs
@col:   lda #' '
        sta (SEDSAL),y
        lda COLOR
        sta (SAL),y
        iny
        cpy SCRT
        beq @col
        bcc @col
        ldy SCLF
        cpx SEDT1
        inx
        bcc @row
        rts
esc_scroll_up:
        jmp scroll_up
esc_scroll_down:
        ldx SCTOP
        jmp insert_row
esc_none:
        rts

; ---------------------------------------------------------------------------
; Line input.

; CHRIN from the keyboard: edit on the screen until RETURN, then hand out
; the logical line under the cursor one character at a time, then $0D.
; X and Y are preserved (callers keep their buffer index there).
ed_basin_kbd:
        txa
        pha
        tya
        pha
        jsr basin_kbd
restore_xy:
        sta DATAX
        pla
        tay
        pla
        tax
        lda DATAX
        clc
        rts

basin_kbd:
        lda CRSW
        bne read_line
        jsr ed_setline
        lda TBLX
        sta LSXP
        lda PNTR
        sta LSTP
@wait:  jsr cursor_show
@w:     lda NDX
        ora KYNDX
        beq @w
        jsr cursor_hide
        jsr kbd_get
        cmp #$83
        beq @shstop
        cmp #$0d
        beq @ret
        jsr ed_print
        jmp @wait
@shstop:
        ldx #shift_stop_len - 1 ; load and run the first program on disk
        php
        sei
@ss:    lda shift_stop,x
        sta KEYD,x
        dex
        bpl @ss
        lda #shift_stop_len
        sta NDX
        plp
        jmp @wait
@ret:   jsr setup_line
        ; fall through

; Next character of the line being handed out.
read_line:
        ldy LSTP
        cpy INDX
        bcs @end
        jsr line_cell
        inc LSTP
        jsr sc_to_pet
        clc
        rts
@end:   lda #0
        sta CRSW
        lda LSXP
        sta TBLX
        jsr ed_return
        jsr ed_setline
        lda #$0d
        clc
        rts

; CHRIN from the screen: the logical line under the cursor from the cursor on.
; X and Y are preserved.
ed_basin_screen:
        txa
        pha
        tya
        pha
        jsr basin_screen
        jmp restore_xy
basin_screen:
        lda CRSW
        bne read_line
        lda TBLX
        sta LSXP
        lda PNTR
        sta LSTP
        jsr setup_line
        jmp read_line

; Find the logical line under the cursor: LSXP = its first row, LSTP = the
; index to start reading at (after an INPUT prompt on the same line),
; INDX = its length without trailing blanks. CRSW = 1.
setup_line:
        jsr line_start
        stx SEDT1               ; first row
        jsr line_last
        stx SEDT2               ; last row
        ; input began on this line? then start there
        lda LSXP
        cmp SEDT1
        bcc @zero
        beq @first
        cmp SEDT2
        bne @zero
        beq @second
@second:
        jsr win_width
        clc
        adc LSTP
        jmp @sub
@first: lda LSTP
@sub:   sec
        sbc SCLF
        bcs @begin
@zero:  lda #0
@begin: sta LSTP
        lda SEDT1
        sta LSXP
        ; length: index after the last non-blank
        jsr win_width
        ldx SEDT2
        cpx SEDT1
        beq @len1
        asl
@len1:  sta INDX
@trim:  ldy INDX
        beq @done
        dey
        jsr line_cell
        cmp #' '
        bne @done
        dec INDX
        bne @trim
@done:  lda #1
        sta CRSW
        lda #0
        sta QTSW
        rts

; A = screen code at index Y of the logical line starting at row LSXP.
line_cell:
        ldx LSXP
        jsr win_width
        sta SEDT2
        tya
        cmp SEDT2
        bcc @r0
        sbc SEDT2
        inx
@r0:    clc
        adc SCLF
        tay
        lda line_lo,x
        sta SEDSAL
        lda line_hi,x
        sta SEDSAL + 1
        lda (SEDSAL),y
        rts

; Screen code -> PETSCII. Inside quotes a reversed character gives back the
; control code it stands for.
sc_to_pet:
        cmp #'"'
        bne @nq
        lda QTSW
        eor #1
        sta QTSW
        lda #'"'
        rts
@nq:    tax
        bpl @plain
        ldy QTSW
        beq @plain
        and #$7f
        cmp #$20
        bcc @d                  ; $00-$1F
        cmp #$40
        bcc @plain
        cmp #$60
        bcs @plain
        adc #$40                ; $40-$5F -> $80-$9F
@d:     rts
@plain: txa
        and #$7f
        cmp #$20
        bcc @p40
        cmp #$40
        bcc @d
        cmp #$60
        bcs @p40
        cmp #$5e
        beq @pi
        ora #$80                ; $40-$5F -> $C0-$DF
        rts
@p40:   clc
        adc #$40                ; $00-$1F -> $40-$5F, $60-$7F -> $A0-$BF
        rts
@pi:    lda #$ff
        rts

; Show the TED cursor at the editor's cursor, in the current colour.
cursor_show:
        jsr ed_setline
        ldy PNTR
        lda (USER),y
        and #$80
        sta SEDT1
        lda COLOR
        and #$7f
        ora SEDT1
        sta (USER),y
        lda #1
        sta BLNON
        jmp cursor_update
cursor_hide:
        lda #0
        sta BLNON
        jmp cursor_update

; PLOT: C=1 reads the cursor (X = row, Y = column); C=0 sets it.
plot:   bcs @read
        cpx #SCREEN_ROWS
        bcs @read
        cpy #SCREEN_COLS
        bcs @read
        stx TBLX
        sty PNTR
        jsr ed_setline
        clc
@read:  ldx TBLX
        ldy PNTR
        rts

; SCREEN: X = columns, Y = rows.
screen_size:
        ldx #SCREEN_COLS
        ldy #SCREEN_ROWS
        rts

        .segment "RODATA"

bit_tab:
        .byte $01, $02, $04, $08, $10, $20, $40, $80

; Colour codes in colour-number order.
colour_codes:
        .byte $90, $05, $1c, $9f, $9c, $1e, $1f, $9e
        .byte $81, $95, $96, $97, $98, $99, $9a, $9b
colour_rom:
        .byte $00, $71, $32, $63, $44, $35, $46, $77
        .byte $48, $29, $5a, $6b, $5c, $6d, $2e, $5f

.define CTL_CODES $08, $09, $0e, $8e, $11, $91, $12, $92, $13, $93, $14, $94, $1d, $9d, $82, $84
.define CTL_PROCS ctl_lock, ctl_unlock, ctl_lower, ctl_upper, next_row, ctl_up, ctl_rvs_on, ctl_rvs_off, ctl_home, clear_window, ctl_delete, ctl_insert, ctl_right, ctl_left, ctl_flash_on, ctl_flash_off
ctl_codes:
        .byte CTL_CODES
ctl_count = * - ctl_codes
ctl_lo: .lobytes CTL_PROCS
ctl_hi: .hibytes CTL_PROCS

.define ESC_PROCS esc_auto_on, esc_bottom_right, esc_auto_off, esc_delete_line, esc_none, esc_none, esc_none, esc_none, esc_insert_line, esc_line_start, esc_line_end, esc_scroll_on, esc_scroll_off, esc_normal, esc_cancel, esc_erase_start, esc_erase_end, esc_reduced, esc_none, esc_top_left, esc_none, esc_scroll_up, esc_scroll_down
esc_lo: .lobytes ESC_PROCS
esc_hi: .hibytes ESC_PROCS

; SHIFT + RUN/STOP types: DLOAD "*" and RUN.
shift_stop:
        .byte "D", $cc, $22, "*", $0d, "RUN", $0d
shift_stop_len = * - shift_stop
