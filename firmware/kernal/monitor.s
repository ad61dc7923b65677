; monitor.s: the built-in machine-language monitor (MONITOR $FF52, and BRK).
; Commands are typed on the screen and read back with CHRIN, so any line the
; monitor prints can be edited and entered again:
;   M [from [to]]        memory dump, 8 bytes a line as "> addr bytes :text"
;   D [from [to]]        disassembly (without an end: 20 instructions)
;   A addr instruction   assemble one instruction, then offer the next address
;   . addr [bytes] instr the same (a disassembly line entered again)
;   > addr bytes...      store up to 8 bytes
;   R                    registers as "; PC SR AC XR YR SP"
;   ; pc sr ac xr yr sp  set the registers
;   G [addr]             continue (at addr) with the registers shown by R
;   F from to byte       fill (both ends included)
;   T from to dest       copy (both ends included; overlapping is fine)
;   C from to dest       compare: the addresses in from..to that differ
;   H from to bytes...   hunt: the addresses where the bytes (up to 8) start
;   L "name",dev         load at the file's own address
;   S "name",dev,from,to save from..to-1
;   X                    back to BASIC
; Numbers are hexadecimal. A BRK instruction enters the monitor with the
; registers at the break.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export monitor_entry, brk_default

PCH_    = $0552                 ; registers of the program being examined
PCL_    = $0553
P_      = $0554
A_      = $0555
X_      = $0556
Y_      = $0557
S_      = $0558
MVAL    = $054B                 ; last number parsed (2 bytes)
MDIG    = $054D                 ; digits in it
MIDX    = $054E                 ; read position in BUF
MDST    = $054F                 ; third address (2 bytes)
MSTACK  = $054A                 ; stack pointer while a command runs
MPTR    = $F1                   ; first address (zero page, 2 bytes)
MEND    = $F3                   ; second address (zero page, 2 bytes)

        .segment "CODE"

; MONITOR: enter with the caller's registers; G without an address goes back
; to BASIC.
monitor_entry:
        php
        sta A_
        stx X_
        sty Y_
        pla
        sta P_
        lda #<$8003
        sta PCL_
        lda #>$8003
        sta PCH_
        tsx
        stx S_
        cld
        jsr CLRCHN
        jsr PRIMM
        .byte $0d, "MONITOR", 0
        jmp enter

; BRK: the stack holds Y, X, A (pushed at IRQ_ENTRY), then P and PC + 2.
brk_default:
        pla
        sta Y_
        pla
        sta X_
        pla
        sta A_
        pla
        sta P_
        pla
        sec
        sbc #2
        sta PCL_
        pla
        sbc #0
        sta PCH_
        tsx
        stx S_
        cld
        cli
        jsr CLRCHN
        jsr PRIMM
        .byte $0d, "BREAK", 0
enter:  jsr cmd_r
@loop:  jsr command
        jmp @loop

; Read one line and run it.
command:
        tsx
        stx MSTACK              ; bad_number ends the command from any depth
        lda #$0d
        jsr CHROUT
        ldx #0
@rd:    jsr CHRIN
        cmp #$0d
        beq @end
        sta BUF,x
        inx
        cpx #BUFLEN - 1
        bcc @rd
@end:   lda #0
        sta BUF,x
        sta MIDX
        lda #$91                ; back onto the command line: output follows it
        jsr CHROUT
@skip:  jsr peek
        beq @none
@cmd:   inc MIDX
        ldx #cmd_count - 1
@find:  cmp cmd_chars,x
        beq @run
        dex
        bpl @find
        jmp error
@run:   lda cmd_hi,x
        pha
        lda cmd_lo,x
        pha
        php
        rti                     ; jump to the command
@none:  rts

error:  jsr PRIMM
        .byte $0d, "  ?", 0
        rts

; A = next character of the line after blanks (0 at the end); not taken.
peek:   ldx MIDX
@l:     lda BUF,x
        cmp #' '
        bne @d
        inx
        bne @l
@d:     stx MIDX
        cmp #0
        rts

; Parse a hex number (up to 4 digits) into MVAL after blanks and commas.
; C=0 when there was one; C=1 when the line ends instead. A number must end
; at a blank, a comma, ')' (an operand of the assembler) or the end of the
; line, and where a number may stand only the end of the line may stand
; instead: anything else ("30G0", a fifth digit, a letter) ends the command
; with "?", so that no command takes the digits before it for a whole
; address or a missing number for one left out.
get_hex:
        lda #0
        sta MVAL
        sta MVAL + 1
        sta MDIG
@skip:  jsr peek
        cmp #','
        beq @sep
        cmp #'$'
        bne @dig
@sep:   inc MIDX
        bne @skip
@dig:   ldx MIDX
        lda BUF,x
        sec
        sbc #'0'
        bcc @end
        cmp #10
        bcc @add
        sbc #'A' - '0' - 10
        cmp #10
        bcc @end
        cmp #16
        bcs @end
@add:   ldy #4
@sh:    asl MVAL
        rol MVAL + 1
        dey
        bne @sh
        ora MVAL
        sta MVAL
        inc MIDX
        inc MDIG
        lda MDIG
        cmp #4
        bcc @dig
@end:   lda MDIG
        beq @none
        ldx MIDX
        lda BUF,x
        beq @ok
        cmp #' '
        beq @ok
        cmp #','
        beq @ok
        cmp #')'
        bne bad_number
@ok:    clc
        rts
@none:  jsr peek                ; C=1
        bne bad_number
        rts

bad_number:
        ldx MSTACK
        txs
        jmp error

; Parse a required number into the zero-page pair at X. C=1 when missing.
get_addr:
        txa
        pha
        jsr get_hex
        pla
        tax
        bcs @d
        lda MVAL
        sta 0,x
        lda MVAL + 1
        sta 1,x
        clc
@d:     rts

hex4:   lda 1,x
        jsr hex2
        lda 0,x
hex2:   pha
        lsr
        lsr
        lsr
        lsr
        jsr hex_digit
        jsr CHROUT
        pla
        and #$0f
        jsr hex_digit
        jmp CHROUT

; A = the hex digit for the nibble in A.
hex_digit:
        cmp #10
        bcc @n
        adc #'A' - '0' - 10 - 1
@n:     adc #'0'
        rts

space:  lda #' '
        jmp CHROUT

; ---------------------------------------------------------------------------
cmd_m:  ldx #MPTR
        jsr get_addr
        bcc @from
        jmp error
@from:  ldx #MEND
        jsr get_addr
        bcc @line
        lda MPTR                ; no end: twelve lines
        clc
        adc #12 * 8 - 1
        sta MEND
        lda MPTR + 1
        adc #0
        sta MEND + 1
@line:  jsr dump_line
        jsr STOP
        beq @d
        lda MPTR
        clc
        adc #8
        sta MPTR
        bcc @cmp
        inc MPTR + 1
        beq @d                  ; wrapped past $FFFF
@cmp:   lda MEND
        cmp MPTR
        lda MEND + 1
        sbc MPTR + 1
        bcs @line
@d:     rts

dump_line:
        lda #$0d
        jsr CHROUT
        lda #'>'
        jsr CHROUT
        ldx #MPTR
        jsr hex4
        ldy #0
@hex:   jsr space
        lda (MPTR),y
        jsr hex2
        iny
        cpy #8
        bcc @hex
        jsr space
        lda #':'
        jsr CHROUT
        ldy #0
@txt:   lda (MPTR),y
        and #$7f
        cmp #$20
        bcs @p
        lda #'.'
@p:     jsr CHROUT
        iny
        cpy #8
        bcc @txt
        rts

cmd_store:
        ldx #MPTR
        jsr get_addr
        bcs @err
        ldy #0
@b:     sty MDST
        jsr get_hex
        bcs @d
        ldy MDST
        lda MVAL
        sta (MPTR),y
        iny
        cpy #8
        bcc @b
@d:     rts
@err:   jmp error

cmd_r:  jsr PRIMM
        .byte $0d, "   PC  SR AC XR YR SP", $0d, "; ", 0
        lda PCH_
        jsr hex2
        lda PCL_
        jsr hex2
        ldy #0
@r:     jsr space
        lda P_,y
        jsr hex2
        iny
        cpy #5
        bcc @r
        rts

cmd_regs:
        jsr get_hex
        bcs @d
        lda MVAL
        sta PCL_
        lda MVAL + 1
        sta PCH_
        ldy #0
@r:     sty MDST
        jsr get_hex
        bcs @d
        ldy MDST
        lda MVAL
        sta P_,y
        iny
        cpy #5
        bcc @r
@d:     rts

cmd_g:  jsr get_hex
        bcs @go
        lda MVAL
        sta PCL_
        lda MVAL + 1
        sta PCH_
@go:    lda #$0d                ; the program's output starts below the command
        jsr CHROUT
        ldx S_
        txs
        lda PCH_
        pha
        lda PCL_
        pha
        lda P_
        pha
        lda A_
        ldx X_
        ldy Y_
        rti

cmd_x:  jsr CLRCHN
        jmp $8003               ; BASIC warm start

; Two addresses into MPTR and MEND (MEND not below MPTR), then a third
; number in MVAL. C=1 when something is missing or out of order.
three:  ldx #MPTR
        jsr get_addr
        bcs @d
        ldx #MEND
        jsr get_addr
        bcs @d
        lda MEND
        cmp MPTR
        lda MEND + 1
        sbc MPTR + 1
        bcc @bad
        jmp get_hex
@bad:   sec
@d:     rts

cmd_f:  jsr three
        bcs @err
        ldy #0
@l:     lda MVAL
        sta (MPTR),y
        jsr step
        bcc @l
        rts
@err:   jmp error

; MPTR += 1; C=1 once it passed MEND (or wrapped).
step:   lda MPTR
        cmp MEND
        lda MPTR + 1
        sbc MEND + 1
        bcs @done
        inc MPTR
        bne @ok
        inc MPTR + 1
@ok:    clc
        rts
@done:  sec
        rts

cmd_t:  jsr three
        bcs @err
        lda MVAL
        sta MDST
        lda MVAL + 1
        sta MDST + 1
        ; destination above the source: copy from the end down
        lda MDST
        cmp MPTR
        lda MDST + 1
        sbc MPTR + 1
        bcs @down
@up:    ldy #0
        lda (MPTR),y
        ldx MDST
        stx SEDSAL
        ldx MDST + 1
        stx SEDSAL + 1
        sta (SEDSAL),y
        inc MDST
        bne @u2
        inc MDST + 1
@u2:    jsr step
        bcc @up
        rts
@down:  ; dest_end = MDST + (MEND - MPTR); copy MEND down to MPTR
        lda MEND
        sec
        sbc MPTR
        sta SEDSAL
        lda MEND + 1
        sbc MPTR + 1
        sta SEDSAL + 1
        lda SEDSAL
        clc
        adc MDST
        sta SEDSAL
        lda SEDSAL + 1
        adc MDST + 1
        sta SEDSAL + 1
        ldy #0
@dl:    lda (MEND),y
        sta (SEDSAL),y
        lda MEND
        cmp MPTR
        bne @dec
        lda MEND + 1
        cmp MPTR + 1
        beq @dd
@dec:   lda MEND
        bne @m1
        dec MEND + 1
@m1:    dec MEND
        lda SEDSAL
        bne @m2
        dec SEDSAL + 1
@m2:    dec SEDSAL
        jmp @dl
@dd:    rts
@err:   jmp error

HUNTBUF = $0100                 ; the bytes H looks for (bottom of the stack page)

cmd_c:  jsr three
        bcs @err
        lda MVAL
        sta SEDSAL
        lda MVAL + 1
        sta SEDSAL + 1
        jsr newline
        ldy #0
@l:     lda (MPTR),y
        cmp (SEDSAL),y
        beq @same
        jsr found
@same:  inc SEDSAL
        bne @n
        inc SEDSAL + 1
@n:     jsr STOP
        beq @d
        jsr step
        bcc @l
@d:     rts
@err:   jmp error

cmd_h:  ldx #MPTR
        jsr get_addr
        bcs @err
        ldx #MEND
        jsr get_addr
        bcs @err
        ldy #0
@pat:   sty MDST
        jsr get_hex
        ldy MDST
        bcs @got
        lda MVAL
        sta HUNTBUF,y
        iny
        cpy #8
        bcc @pat
@got:   sty MDST + 1            ; pattern length
        tya
        beq @err
        jsr newline
@l:     ldy #0
@cmp:   lda (MPTR),y
        cmp HUNTBUF,y
        bne @next
        iny
        cpy MDST + 1
        bcc @cmp
        jsr found
@next:  jsr STOP
        beq @d
        jsr step
        bcc @l
@d:     rts
@err:   jmp error

; Print MPTR as one of the addresses a search found.
found:  ldx #MPTR
        jsr hex4
        jmp space

newline:
        lda #$0d
        jmp CHROUT

; "name" then the device: sets up SETNAM/SETLFS. C=1 on a syntax error.
file_args:
        jsr peek
        cmp #'"'
        bne @err
        inc MIDX
        ldx MIDX
        stx MDST                ; start of the name
@n:     lda BUF,x
        beq @err
        cmp #'"'
        beq @q
        inx
        bne @n
@q:     txa
        sec
        sbc MDST                ; length
        inx
        stx MIDX
        pha
        lda MDST
        clc
        adc #<BUF
        tax
        lda #0
        adc #>BUF
        tay
        pla
        jsr SETNAM
        jsr get_hex
        lda MVAL
        bcc @dev
        lda #8
@dev:   tax
        lda #1
        ldy #1
        jsr SETLFS
        clc
        rts
@err:   sec
        rts

cmd_l:  jsr file_args
        bcs @err
        lda #0
        jsr LOAD
        bcs @fail
        rts
@fail:  jmp io_fail
@err:   jmp error

cmd_s:  jsr file_args
        bcs @err
        ldx #MPTR
        jsr get_addr
        bcs @err
        ldx #MEND
        jsr get_addr
        bcs @err
        lda #MPTR
        ldx MEND
        ldy MEND + 1
        jsr SAVE
        bcs io_fail
        rts
@err:   jmp error

io_fail:
        pha
        jsr PRIMM
        .byte $0d, "  ? ERROR ", 0
        pla
        jmp hex2

; ---------------------------------------------------------------------------
; Disassembler

cmd_d:  ldx #MPTR
        jsr get_addr
        bcc @from
        jmp error
@from:  lda #20
        sta DCOUNT              ; lines to show when no end is given
        ldx #MEND
        jsr get_addr
        bcs @line
        lda #0
        sta DCOUNT
@line:  jsr dis_line
        jsr STOP
        beq @d
        lda MPTR
        clc
        adc MDST                ; length of the instruction shown
        sta MPTR
        bcc @next
        inc MPTR + 1
        beq @d                  ; wrapped past $FFFF
@next:  lda DCOUNT
        beq @end
        dec DCOUNT
        bne @line
@d:     rts
@end:   lda MEND
        cmp MPTR
        lda MEND + 1
        sbc MPTR + 1
        bcs @line
        rts

; One line: ". addr  bytes   mnemonic operand"; MDST = the length.
dis_line:
        jsr PRIMM
        .byte $0d, ". ", 0
        ldx #MPTR
        jsr hex4
        jsr space
        ldy #0
        lda (MPTR),y
        sta MDIG                ; opcode
        tax
        jsr op_mode
        sta MIDX                ; addressing mode
        tax
        lda mode_length,x
        sta MDST
        ldy #1
        lda (MPTR),y
        sta MVAL
        iny
        lda (MPTR),y
        sta MVAL + 1
        ldy #0
@byte:  jsr space
        cpy MDST
        bcs @blank
        lda (MPTR),y
        jsr hex2
        jmp @nb
@blank: jsr space
        jsr space
@nb:    iny
        cpy #3
        bcc @byte
        jsr space
        jsr space
        ldx MDIG
        lda dis_mnemonic,x
        sta MDIG
        asl
        adc MDIG                ; x 3
        tax
        ldy #3
@mne:   lda dis_names,x
        jsr CHROUT
        inx
        dey
        bne @mne
        ; operand
        ldx MIDX
        beq @done
        jsr space
        cpx #1
        bne @n1
        lda #'A'
        jmp CHROUT
@n1:    cpx #2
        bne @n2
        lda #'#'
        jsr CHROUT
@n2:    cpx #9
        bcc @n3
        cpx #12
        bcs @n3
        lda #'('
        jsr CHROUT
@n3:    lda #'$'
        jsr CHROUT
        cpx #12
        bne @n4
        ; relative: the address after the branch plus the signed offset
        lda MPTR
        clc
        adc #2
        sta SEDSAL
        lda MPTR + 1
        adc #0
        sta SEDSAL + 1
        lda MVAL
        bpl @fwd
        dec SEDSAL + 1
@fwd:   clc
        adc SEDSAL
        sta SEDSAL
        bcc @rel
        inc SEDSAL + 1
@rel:   ldx #SEDSAL
        jmp hex4
@n4:    lda mode_length,x
        cmp #3
        bne @one
        lda MVAL + 1
        jsr hex2
@one:   lda MVAL
        jsr hex2
        ldx MIDX
        lda suffix_at,x
        tax
@suf:   lda suffixes,x
        beq @done
        jsr CHROUT
        inx
        bne @suf
@done:  rts

; ---------------------------------------------------------------------------
; Assembler

AMNE    = $0559 + 2             ; mnemonic index being assembled
AMODE   = $0559 + 3             ; addressing mode

asm_err:
        jmp error

; ". addr  bytes  instruction": the bytes shown by D are skipped.
cmd_dot:
        ldx #MPTR
        jsr get_addr
        bcs asm_err
        ldy #3
@skip:  jsr peek                ; two hex digits and a blank: a byte field
        ldx MIDX
        jsr is_hex
        bcs asm_body
        inx
        lda BUF,x
        jsr is_hex_a
        bcs asm_body
        lda BUF + 1,x
        cmp #' '
        bne asm_body
        inx
        inx
        stx MIDX
        dey
        bne @skip
        beq asm_body

cmd_a:  ldx #MPTR
        jsr get_addr
        bcs asm_err
asm_body:
        ; mnemonic: three letters; an address alone (RETURN on the address
        ; offered) ends the assembling
        jsr peek
        bne @some_name
        rts
@some_name:
        ldx MIDX
        ldy #1                  ; index 0 is "???"
@name:  tya
        sta AMNE
        asl
        adc AMNE
        sta MDST                ; offset into dis_names
        tay
        lda dis_names,y
        cmp BUF,x
        bne @nx
        lda dis_names + 1,y
        cmp BUF + 1,x
        bne @nx
        lda dis_names + 2,y
        cmp BUF + 2,x
        beq @found
@nx:    ldy AMNE
        iny
        cpy #dis_name_count
        bcc @name
@err:   jmp error
@found: inx
        inx
        inx
        stx MIDX
        ; operand syntax -> addressing mode
        jsr peek
        bne @some
        lda #0                  ; implied (or A)
        beq @mode
@some:  cmp #'A'
        bne @nacc
        lda BUF + 1,x
        beq @acc
        cmp #' '
        bne @nacc
@acc:   lda #1
        bne @mode
@nacc:  cmp #'#'
        bne @nimm
        inc MIDX
        jsr get_hex
        bcs @err
        lda #2
        bne @mode
@nimm:  cmp #'('
        bne @plain
        inc MIDX
        jsr get_hex
        bcs @err
        jsr peek
        cmp #','
        bne @close
        lda #10                 ; (zp,X)
        bne @mode
@close: inc MIDX
        jsr peek
        cmp #','
        bne @ind
        lda #11                 ; (zp),Y
        bne @mode
@ind:   lda #9                  ; (abs)
        bne @mode
@plain: jsr get_hex
        bcs @err
        lda #3                  ; zp, 6 for four digits
        ldx MDIG
        cpx #3
        bcc @zp
        lda #6
@zp:    sta AMODE
        jsr peek
        cmp #','
        bne @gotm
        ldx MIDX
        lda BUF + 1,x
        ldx #1
        cmp #'X'
        beq @idx
        inx
        cmp #'Y'
        bne @err2
@idx:   txa
        clc
        adc AMODE
@mode:  sta AMODE
@gotm:  ; a branch takes any address as its target
        lda #12
        jsr find_op
        bcs @nrel
        lda AMODE
        cmp #3
        beq @rel
        cmp #6
        bne @err2
@rel:   lda MPTR                ; offset = target - (address + 2)
        clc
        adc #2
        sta MDST
        lda MPTR + 1
        adc #0
        sta MDST + 1
        lda MVAL
        sec
        sbc MDST
        sta MVAL
        lda MVAL + 1
        sbc MDST + 1
        tay                     ; high byte: $00 forward, $FF back
        lda MVAL
        eor #$80
        bmi @fwd                ; offset bit 7 clear: must be forward
        iny
@fwd:   tya
        bne @err2
        lda #12
        sta AMODE
        lda #12
        jsr find_op
        bcc @emit
@nrel:  lda AMODE
        jsr find_op
        bcc @emit
        lda AMODE               ; zp forms missing: absolute ones
        cmp #3
        bcc @nacc2
        cmp #6
        bcs @nacc2
        adc #3
        sta AMODE
        jsr find_op
        bcc @emit
@nacc2: lda AMODE               ; no operand: the accumulator form
        bne @err2
        lda #1
        sta AMODE
        jsr find_op
        bcc @emit
@err2:  jmp error
@emit:  ldy #0                  ; X = opcode
        txa
        sta (MPTR),y
        ldx AMODE
        lda mode_length,x
        sta MDST
        cmp #2
        bcc @shown
        iny
        lda MVAL
        sta (MPTR),y
        lda MDST
        cmp #3
        bcc @shown
        iny
        lda MVAL + 1
        sta (MPTR),y
@shown: lda #$91                ; over the entered line: the disassembly
        jsr CHROUT
        jsr dis_line
        lda MPTR                ; next address, offered as the next input
        clc
        adc MDST
        sta MPTR
        bcc @next
        inc MPTR + 1
@next:  ldx #0
        lda #'A'
        jsr @key
        lda #' '
        jsr @key
        lda MPTR + 1
        jsr @hexkey
        lda MPTR
        jsr @hexkey
        lda #' '
@key:   sta KEYD,x
        inx
        stx NDX
        rts
@hexkey:
        pha
        lsr
        lsr
        lsr
        lsr
        jsr hex_digit
        jsr @key
        pla
        and #$0f
        jsr hex_digit
        jmp @key

; A = addressing mode of opcode X (X kept).
op_mode:
        txa
        lsr
        tay
        lda dis_mode,y
        bcs @odd
        lsr
        lsr
        lsr
        lsr
@odd:   and #$0f
        rts

; X = opcode with mnemonic AMNE and mode A; C=1 when there is none.
find_op:
        sta MDST
        ldx #0
@l:     lda dis_mnemonic,x
        cmp AMNE
        bne @n
        jsr op_mode
        cmp MDST
        beq @ok
@n:     inx
        bne @l
        sec
        rts
@ok:    clc
        rts

; C=0 when BUF,X / A is a hex digit.
is_hex: lda BUF,x
is_hex_a:
        cmp #'0'
        bcc @no
        cmp #'9' + 1
        bcc @yes
        cmp #'A'
        bcc @no
        cmp #'F' + 1
        bcs @no
@yes:   clc
        rts
@no:    sec
        rts

cmd_chars:
        .byte "M>R;GXFTLSDA.CH"
cmd_count = * - cmd_chars
.define CMD_PROCS cmd_m, cmd_store, cmd_r, cmd_regs, cmd_g, cmd_x, cmd_f, cmd_t, cmd_l, cmd_s, cmd_d, cmd_a, cmd_dot, cmd_c, cmd_h
cmd_lo: .lobytes CMD_PROCS
cmd_hi: .hibytes CMD_PROCS

        .segment "RODATA"

; Bytes of an instruction by addressing mode.
mode_length:
        .byte 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2
; What follows the operand, by addressing mode (offsets into suffixes).
suffix_at:
        .byte 0, 0, 0, 0, 1, 4, 0, 1, 4, 7, 9, 13, 0
suffixes:
        .byte 0, ",X", 0, ",Y", 0, ")", 0, ",X)", 0, "),Y", 0

; Mnemonic of each opcode: index into dis_names (0 = not an official opcode).
dis_mnemonic:
        .byte  1,  2,  0,  0,  0,  2,  3,  0,  4,  2,  3,  0,  0,  2,  3,  0 ; $00
        .byte  5,  2,  0,  0,  0,  2,  3,  0,  6,  2,  0,  0,  0,  2,  3,  0 ; $10
        .byte  7,  8,  0,  0,  9,  8, 10,  0, 11,  8, 10,  0,  9,  8, 10,  0 ; $20
        .byte 12,  8,  0,  0,  0,  8, 10,  0, 13,  8,  0,  0,  0,  8, 10,  0 ; $30
        .byte 14, 15,  0,  0,  0, 15, 16,  0, 17, 15, 16,  0, 18, 15, 16,  0 ; $40
        .byte 19, 15,  0,  0,  0, 15, 16,  0, 20, 15,  0,  0,  0, 15, 16,  0 ; $50
        .byte 21, 22,  0,  0,  0, 22, 23,  0, 24, 22, 23,  0, 18, 22, 23,  0 ; $60
        .byte 25, 22,  0,  0,  0, 22, 23,  0, 26, 22,  0,  0,  0, 22, 23,  0 ; $70
        .byte  0, 27,  0,  0, 28, 27, 29,  0, 30,  0, 31,  0, 28, 27, 29,  0 ; $80
        .byte 32, 27,  0,  0, 28, 27, 29,  0, 33, 27, 34,  0,  0, 27,  0,  0 ; $90
        .byte 35, 36, 37,  0, 35, 36, 37,  0, 38, 36, 39,  0, 35, 36, 37,  0 ; $A0
        .byte 40, 36,  0,  0, 35, 36, 37,  0, 41, 36, 42,  0, 35, 36, 37,  0 ; $B0
        .byte 43, 44,  0,  0, 43, 44, 45,  0, 46, 44, 47,  0, 43, 44, 45,  0 ; $C0
        .byte 48, 44,  0,  0,  0, 44, 45,  0, 49, 44,  0,  0,  0, 44, 45,  0 ; $D0
        .byte 50, 51,  0,  0, 50, 51, 52,  0, 53, 51, 54,  0, 50, 51, 52,  0 ; $E0
        .byte 55, 51,  0,  0,  0, 51, 52,  0, 56, 51,  0,  0,  0, 51, 52,  0 ; $F0
; Addressing mode of each opcode, two per byte (even opcode in the high nibble):
; 0 implied, 1 A, 2 #imm, 3 zp, 4 zp,X, 5 zp,Y, 6 abs, 7 abs,X, 8 abs,Y,
; 9 (ind), 10 (zp,X), 11 (zp),Y, 12 relative.
dis_mode:
        .byte $0A, $00, $03, $30, $02, $10, $06, $60 ; $00
        .byte $CB, $00, $04, $40, $08, $00, $07, $70 ; $10
        .byte $6A, $00, $33, $30, $02, $10, $66, $60 ; $20
        .byte $CB, $00, $04, $40, $08, $00, $07, $70 ; $30
        .byte $0A, $00, $03, $30, $02, $10, $66, $60 ; $40
        .byte $CB, $00, $04, $40, $08, $00, $07, $70 ; $50
        .byte $0A, $00, $03, $30, $02, $10, $96, $60 ; $60
        .byte $CB, $00, $04, $40, $08, $00, $07, $70 ; $70
        .byte $0A, $00, $33, $30, $00, $00, $66, $60 ; $80
        .byte $CB, $00, $44, $50, $08, $00, $07, $00 ; $90
        .byte $2A, $20, $33, $30, $02, $00, $66, $60 ; $A0
        .byte $CB, $00, $44, $50, $08, $00, $77, $80 ; $B0
        .byte $2A, $00, $33, $30, $02, $00, $66, $60 ; $C0
        .byte $CB, $00, $04, $40, $08, $00, $07, $70 ; $D0
        .byte $2A, $00, $33, $30, $02, $00, $66, $60 ; $E0
        .byte $CB, $00, $04, $40, $08, $00, $07, $70 ; $F0
dis_name_count = 57
dis_names:
        .byte "???", "BRK", "ORA", "ASL", "PHP", "BPL", "CLC", "JSR"
        .byte "AND", "BIT", "ROL", "PLP", "BMI", "SEC", "RTI", "EOR"
        .byte "LSR", "PHA", "JMP", "BVC", "CLI", "RTS", "ADC", "ROR"
        .byte "PLA", "BVS", "SEI", "STA", "STY", "STX", "DEY", "TXA"
        .byte "BCC", "TYA", "TXS", "LDY", "LDA", "LDX", "TAY", "TAX"
        .byte "BCS", "CLV", "TSX", "CPY", "CMP", "DEC", "INY", "DEX"
        .byte "BNE", "CLD", "CPX", "SBC", "INC", "INX", "NOP", "BEQ"
        .byte "SED"
