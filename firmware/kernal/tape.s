; tape.s: the datasette, device 1.
; LOAD, VERIFY and SAVE of programs, sequential files (OPEN, CHRIN/GETIN,
; CHROUT, CLOSE) and the motor housekeeping of the 60 Hz interrupt, in the
; tape format of the machine's original firmware, so that tapes written by
; either load with the other:
; - A dipole is a low and a high half-wave of equal length: short (S) 212,
;   long (L) 424, marker (W) 850 timer ticks per half-wave. Bit 0 is S L,
;   bit 1 is L S; a byte is W L, eight bits from bit 0 up and a bit that
;   makes the number of ones odd.
; - A block is written twice. Pass 1: 16382 S, the countdown $89..$81, the
;   bytes, their XOR, one L and 194 S. Pass 2 the same with 240 S before it
;   and the countdown $09..$01.
; - Headers, sequential data and end-of-tape blocks carry a type byte and
;   191 bytes from the cassette buffer (type at TBUFFER, then the data);
;   program data blocks are the memory from the start address to the end.
; Each block is read or written with its own run of the motor: the datasette
; moves on to the next block of the tape image when the motor stops.
; While the tape runs, interrupts are off and the screen is blank (no bad
; lines). Timer 2 times the half-waves that are written and, with timer 1,
; the samples of the read line; timer 3 is the dead-man of a byte and the
; stopwatch of the calibration.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export tape_load, tape_save, tape_open, tape_close, tape_basin
        .export tape_bsout, tape_motor_irq
        .import io_error, msg_searching, msg_loading, msg_saving, ed_print

PORT_WRITE  = $02               ; processor port: cassette write line
PORT_MOTOR  = $08               ; motor, 0 = on
PORT_READ   = $10               ; cassette read line
SENSE       = $04               ; USRPORT: 0 while a datasette key is down
IRQ_T1      = $08               ; TED interrupt flags of the timers
IRQ_T2      = $10
IRQ_T3      = $40

BLOCK_DATA  = 191               ; data bytes after the type byte
TYPE_BASIC  = 1                 ; header of a relocatable program
TYPE_DATA   = 2                 ; sequential data
TYPE_PROG   = 3                 ; header of a program loaded where it was saved
TYPE_SEQ    = 4                 ; header of a sequential file
TYPE_EOT    = 5                 ; end of tape
LEADER_1    = 16382             ; short dipoles before pass 1
LEADER_2    = 240               ; before pass 2
TRAILER     = 194               ; after each pass
ERRMAX      = 30                ; bytes of pass 1 that pass 2 can repair
DEADMAN     = 30000             ; ticks from a byte's marker to the next one's, at most

; Half-waves are timed from one timer-2 underflow to the next; the timer is
; loaded about 12 ticks after the underflow (the poll, the reload), so the
; values are that much short of the lengths.
HALF_S      = 200
HALF_L      = 412
HALF_W      = 838

        .segment "CODE"

; ---------------------------------------------------------------------------
; Entries (from io.s; FA = 1)

; LOAD (VERFCK: verify). A header of type 1 loads at MEMUSS unless SA is
; not 0, type 3 where it was saved. X/Y = end address.
tape_load:
        jsr tape_begin
        clc
        jsr tape_wait_play
        jsr msg_searching
        lda #TYPE_BASIC
        jsr find_header
        ldx TBUFFER + 1         ; the start address
        ldy TBUFFER + 2
        lda TYPE
        cmp #TYPE_PROG
        beq @own
        lda SA
        bne @own
        ldx MEMUSS
        ldy MEMUSS + 1
@own:   stx TSTART
        sty TSTART + 1
        lda TBUFFER + 3         ; end = start + the header's length
        sec
        sbc TBUFFER + 1
        tax
        lda TBUFFER + 4
        sbc TBUFFER + 2
        tay
        txa
        clc
        adc TSTART
        sta TEND
        sta EAL
        tya
        adc TSTART + 1
        sta TEND + 1
        sta EAH
        jsr found_wait
        jsr msg_loading
        lda VERFCK
        cmp #1
        ror TVER                ; bit 7: compare with memory
        jsr rd_block
        bcs @failed
        ldx EAL
        ldy EAH
        rts
@failed:
        lda STATUS
        ora #$60
        sta STATUS
        lda #29                 ; LOAD ERROR
        ldx VERFCK
        beq @err
        lda #28                 ; VERIFY ERROR
@err:   jmp io_error

; SAVE STAL..EAL-1: a header (SA bit 0: type 3, else 1), the data and, with
; SA bit 1, an end-of-tape block.
tape_save:
        jsr tape_begin
        sec
        jsr tape_wait_play
        jsr msg_saving
        lda SA
        lsr a
        lda #TYPE_BASIC
        bcc @hdr
        lda #TYPE_PROG
@hdr:   jsr wr_header
        lda STAL
        sta TSTART
        lda STAH
        sta TSTART + 1
        lda EAL
        sta TEND
        lda EAH
        sta TEND + 1
        jsr wr_block
        lda SA
        and #$02
        beq @done
        lda #TYPE_EOT
        jsr wr_header
@done:  clc
        rts

; OPEN: secondary address 0 reads the next sequential file with the name,
; any other writes one (2: with an end-of-tape block at CLOSE).
tape_open:
        jsr tape_begin
        lda SA
        and #$0f
        bne @write
        clc
        jsr tape_wait_play
        jsr msg_searching
        lda #TYPE_SEQ
        jsr find_header
        lda #BLOCK_DATA         ; buffer empty: the first CHRIN reads a block
        bne @ptr
@write: lda #TYPE_SEQ
        jsr wr_header
        lda #0
@ptr:   sta TPTR
        clc
        rts

; CLOSE of the tape file whose entry is in LA/FA/SA: a file being written
; ends with a zero byte (the rest of its last block is zeros too).
tape_close:
        lda SA
        and #$0f
        beq @done
        jsr tape_enter
@fill:  lda #0
        jsr tape_put
        lda TPTR
        bne @fill
        lda SA
        and #$0f
        cmp #2
        bne @done
        lda #TYPE_EOT
        jsr wr_header
@done:  clc
        rts

; CHRIN and GETIN: the next byte; ST bit 6 as soon as the byte handed out
; is the last one. After the end or an error only $0D. X and Y are kept.
tape_basin:
        jsr tape_enter
        txa
        pha
        tya
        pha
        lda #$0d
        sta TPBYTE
        lda STATUS
        bne tape_restore
        jsr tape_fill
        jsr tape_peek
        beq @eof
        pha                     ; (a block read uses TPBYTE)
        inc TPTR
        jsr tape_fill           ; look at the byte after it
        pla
        sta TPBYTE
        jsr tape_peek
        bne tape_restore
@eof:   lda STATUS
        ora #$40
        sta STATUS
tape_restore:                   ; X and Y from the stack, A = TPBYTE, C=0
        pla
        tay
        pla
        tax
        lda TPBYTE
        clc
        rts
; A = the byte at TPTR, Z=1 when it is the zero that ends the file.
tape_peek:
        ldx TPTR
        lda TBUFFER + 1,x
        rts

; CHROUT: the byte goes into the buffer, which is written when it is full.
; A, X and Y are kept.
tape_bsout:
        jsr tape_enter
        sta TPBYTE
        txa
        pha
        tya
        pha
        lda TPBYTE
        pha                     ; (a block write uses TPBYTE)
        jsr tape_put
        pla
        sta TPBYTE
        jmp tape_restore

; The 60 Hz part: while a datasette key is down the motor runs, unless the
; last tape operation holds it (LSEM bit 7); with no key down it stops and
; the hold ends.
tape_motor_irq:
        lda USRPORT
        and #SENSE
        bne @up
        bit LSEM
        bmi @q
        lda PORT
        and #<~PORT_MOTOR
        sta PORT
        rts
@up:    sta LSEM                ; A = SENSE: bit 7 clear
        lda PORT
        ora #PORT_MOTOR
        sta PORT
@q:     rts

; ---------------------------------------------------------------------------
; Operations

; First step of every entry: notes the stack so that RUN/STOP and errors can
; end the operation from any depth (tape_fail), points TAPEBS at the buffer.
; tape_begin also clears ST.
tape_begin:
        lda #0
        sta STATUS
tape_enter:
        stx TSTACK              ; A and X are kept
        pha
        tsx
        inx                     ; past the A pushed and our return address
        inx
        inx
        txa
        ldx TSTACK
        sta TSTACK
        lda #<TBUFFER
        sta TAPEBS
        lda #>TBUFFER
        sta TAPEBS + 1
        pla
        rts

; RUN/STOP ends the operation with error 0 (no message); tape_fail ends it
; with error A. The keyboard is read directly: the interrupt may be off.
tape_stop_check:
        jsr key_row7
        bmi key_done
tape_abort:
        lda #ERR_STOP
tape_fail:
        ldx TSTACK
        txs
        pha
        jsr tape_off
        pla
        beq @stop
        jmp io_error
@stop:  sec
        rts

; The keyboard row of RUN/STOP (bit 7) and C= (bit 5), 0 = down.
key_row7:
        php
        sei
        lda #$7f
        sta KEYPORT
        lda #$ff
        sta TED_KEYLAT
        lda TED_KEYLAT
        plp
        and #$ff
key_done:
        rts

; Reads a header whose name begins with the name given (any when FNLEN is
; 0) and whose type is A (TYPE_BASIC: 1 or 3; TYPE_SEQ). "FOUND name" for
; every header on the way; an end-of-tape block: file not found.
find_header:
        sta TWANT
@next:  jsr rd_buffer
        bcs @next
        lda TYPE
        cmp #TYPE_EOT
        beq @eot
        bcs @next
        cmp #TYPE_DATA
        beq @next
        cmp #TYPE_BASIC
        bcc @next
        bit MSGFLG
        bpl @named
        jsr PRIMM
        .byte $0d, "FOUND ", 0
        ldy #0
@show:  lda TBUFFER + 5,y
        jsr ed_print
        iny
        cpy #16
        bne @show
@named: lda #FNADR
        sta KLUDES_ZP
        ldy #0
@cmp:   cpy FNLEN
        beq @kind
        jsr KLUDES
        cmp TBUFFER + 5,y
        bne @next
        iny
        bne @cmp
@kind:  lda TYPE
        cmp #TYPE_SEQ
        beq @is
        lda #TYPE_BASIC
@is:    cmp TWANT
        bne @next
        rts
@eot:   lda #ERR_NOT_FOUND
        jmp tape_fail

; After "FOUND" (messages on): wait 8 seconds (480 jiffies); C= goes on at
; once, RUN/STOP ends the LOAD.
found_wait:
        bit MSGFLG
        bpl @go
        lda TIME + 2
        sta TCNT
        lda TIME + 1
        sta TCNT + 1
@tick:  jsr tape_stop_check
        jsr key_row7
        and #$20
        beq @go
        lda TIME + 2
        sec
        sbc TCNT
        tax
        lda TIME + 1
        sbc TCNT + 1
        cmp #>480
        bcc @tick
        bne @go
        cpx #<480
        bcc @tick
@go:    rts

; The buffer position for CHRIN: when the block is used up, the next one is
; read. A block of another type ends the file; a block that cannot be read
; ends it with ST $60.
tape_fill:
        lda TPTR
        cmp #BLOCK_DATA
        bcc @q
        jsr rd_buffer
        lda #0
        sta TPTR
        bcs @bad
        lda TYPE
        cmp #TYPE_DATA
        beq @q
        lda #0
        beq @end
@bad:   lda STATUS
        ora #$60
        sta STATUS
        lda #0
@end:   sta TBUFFER + 1
@q:     rts

; Byte A into the buffer; a full buffer is written as a data block.
tape_put:
        ldx TPTR
        sta TBUFFER + 1,x
        inx
        stx TPTR
        cpx #BLOCK_DATA
        bcc @q
        lda #TYPE_DATA
        sta TBUFFER
        jsr wr_buffer
        lda #0
        sta TPTR
@q:     rts

; The buffer as a header of type A: start and end address and the name,
; padded with spaces (an end-of-tape block: spaces only); then written.
wr_header:
        sta TBUFFER
        ldx #BLOCK_DATA
        lda #' '
@sp:    sta TBUFFER,x
        dex
        bne @sp
        lda TBUFFER
        cmp #TYPE_EOT
        beq wr_buffer
        lda STAL
        sta TBUFFER + 1
        lda STAH
        sta TBUFFER + 2
        lda EAL
        sta TBUFFER + 3
        lda EAH
        sta TBUFFER + 4
        lda #FNADR
        sta KLUDES_ZP
        ldy #0
@name:  cpy FNLEN
        beq wr_buffer
        cpy #BLOCK_DATA - 4
        beq wr_buffer
        jsr KLUDES
        sta TBUFFER + 5,y
        iny
        bne @name
wr_buffer:
        jsr set_buffer
        jmp wr_block

; The buffer as a block of the tape (TYPE = its type byte).
rd_buffer:
        jsr set_buffer
        lsr TVER
        jsr rd_block
        lda TBUFFER
        sta TYPE
        rts

set_buffer:
        lda #<TBUFFER
        sta TSTART
        lda #>TBUFFER
        sta TSTART + 1
        lda #<(TBUFFER + BLOCK_DATA + 1)
        sta TEND
        lda #>(TBUFFER + BLOCK_DATA + 1)
        sta TEND + 1
        rts

; Waits until PLAY is down, with "PRESS PLAY ON TAPE" (C=1: "PRESS PLAY &
; RECORD ON TAPE") and then "OK" if it was not; RUN/STOP ends the
; operation. (RECORD cannot be seen.) With the key down the operation takes
; the motor over from the interrupt (LSEM bit 7), which leaves it off from
; then on until the keys are let go; the hold is taken here, not at the start
; of the operation, because the interrupt ends it while no key is down.
tape_wait_play:
        lda USRPORT
        and #SENSE
        beq @down
        bit MSGFLG
        bpl @wait
        php
        jsr PRIMM
        .byte $0d, "PRESS PLAY ", 0
        plp
        bcc @on
        jsr PRIMM
        .byte "& RECORD ", 0
@on:    jsr PRIMM
        .byte "ON TAPE", 0
@wait:  jsr tape_stop_check
        lda USRPORT
        and #SENSE
        bne @wait
        bit MSGFLG
        bpl @down
        jsr PRIMM
        .byte $0d, "OK", 0
@down:  lda #$80
        sta LSEM
        rts


; Interrupts off, screen blank, TED interrupts masked; motor on, then about
; half a second for the tape to come up to speed.
tape_on:
        php
        pla
        sei
        sta TENV
        lda TED_CTRL1
        sta TSV06
        and #$ef
        sta TED_CTRL1
        lda TED_IRQEN
        and #$5b
        sta TSV0A
        and #$01
        sta TED_IRQEN
        lda PORT
        and #<~(PORT_MOTOR | PORT_WRITE)
        sta PORT
        ldy #7
@spin:  jsr wait_t2
        dey
        bne @spin
        rts

; Motor off, write line low (only while the motor stands: no edge is
; recorded); screen, TED interrupts and the I flag as before tape_on.
tape_off:
        lda PORT
        ora #PORT_MOTOR
        sta PORT
        and #<~PORT_WRITE
        sta PORT
        lda TENV
        beq @q
        lda TSV06
        sta TED_CTRL1
        lda TSV0A
        sta TED_IRQEN
        lda TENV
        pha
        lda #0
        sta TENV
        plp
@q:     rts

; Waits for timer 2 to run out, then clears its flag.
wait_t2:
        lda #IRQ_T2
@w:     bit TED_IRQ
        beq @w
        sta TED_IRQ             ; the flag is set: writing it clears it
        rts

; ---------------------------------------------------------------------------
; Writing

; Writes the bytes TSTART..TEND-1 as a block, both passes.
wr_block:
        sec
        jsr tape_wait_play
        jsr tape_on
        lda PORT
        ora #PORT_WRITE
        sta PORT
        lda #$80
        sta PASS
        ldx #<LEADER_1
        ldy #>LEADER_1
@pass:  jsr wr_shorts
        lda #$09
        ora PASS
        sta TCD
@count: lda TCD
        jsr wr_byte
        dec TCD
        lda TCD
        and #$0f
        bne @count
        sta CHKSUM
        lda TSTART
        sta WRBASE
        lda TSTART + 1
        sta WRBASE + 1
        lda #WRBASE
        sta KLUDES_ZP
@data:  lda WRBASE                ; up to TEND (nothing when it lies below: as on disk)
        cmp TEND
        lda WRBASE + 1
        sbc TEND + 1
        bcs @sum
        ldy #0
        jsr KLUDES
        pha
        eor CHKSUM
        sta CHKSUM
        pla
        jsr wr_byte
        inc WRBASE
        bne @data
        inc WRBASE + 1
        bne @data
@sum:   lda CHKSUM
        jsr wr_byte
        ldx #1
        jsr wr_dipole           ; end of the bytes
        ldx #TRAILER
        ldy #0
        jsr wr_shorts
        lda PASS
        beq @done
        lda #0
        sta PASS
        ldx #LEADER_2
        ldy #0
        beq @pass
@done:  jmp tape_off

; X/Y = number of short dipoles (not 0).
wr_shorts:
        stx TCNT
        sty TCNT + 1
@l:     jsr tape_stop_check
        ldx #0
        jsr wr_dipole
        lda TCNT
        bne @lo
        dec TCNT + 1
@lo:    dec TCNT
        bne @l
        lda TCNT + 1
        bne @l
        rts

; A byte: W L, eight bits from bit 0 up, the odd-parity bit.
wr_byte:
        sta TPBYTE
        jsr tape_stop_check
        ldx #2
        jsr wr_dipole
        ldx #1
        jsr wr_dipole
        lda #8
        sta TCNT
        lda #1
        sta TPAR
@bit:   lsr TPBYTE
        bcc @zero
        inc TPAR
@zero:  jsr wr_bit
        dec TCNT
        bne @bit
        lsr TPAR
; Bit C: S L for 0, L S for 1.
wr_bit:
        lda #0
        rol a
        tax
        jsr wr_dipole
        txa
        eor #1
        tax
; Dipole X (0 S, 1 L, 2 W): two half-waves.
wr_dipole:
        jsr wr_half
wr_half:
        jsr wait_t2
        lda half_lo,x
        sta TED_T2LO
        lda half_hi,x
        sta TED_T2HI
        lda PORT
        eor #PORT_WRITE
        sta PORT
        rts

; Z=1 when WRBASE has reached TEND.
at_end:
        lda WRBASE
        cmp TEND
        bne @q
        lda WRBASE + 1
        cmp TEND + 1
@q:     rts

; ---------------------------------------------------------------------------
; Reading

; Reads a block into TSTART..TEND-1 (compared with the memory there when
; TVER bit 7 is set) and checks its XOR. Pass 1 notes the positions of up to
; 30 bytes it could not read; pass 2 is read only when there are some, and
; only for them. Motor off afterwards. C=1: the block could not be read.
rd_block:
        clc
        jsr tape_wait_play
        jsr tape_on
        lda #0
        sta ERRSUM
        sta TERRNX
        sta CHKSUM
        lda #$80
        sta TREAD
@pass:  jsr rd_sync
        jsr rd_countdown
        bcs @pass
        lda TSTART
        sta WRBASE
        lda TSTART + 1
        sta WRBASE + 1
@byte:  jsr rd_byte
        jsr rd_take
        bit TREAD
        bpl @second
        lda ERRSUM
        cmp #ERRMAX + 1
        bcs @bad                ; too many for pass 2
        bcc @next
@second:
        lda TERRNX
        cmp ERRSUM
        beq @check              ; all repaired
@next:  jsr at_end
        beq @end
        inc WRBASE
        bne @byte
        inc WRBASE + 1
        bne @byte
@end:   bit TREAD
        bpl @check
        lsr TREAD               ; now pass 2
        lda ERRSUM
        bne @pass
@check: lda TERRNX
        cmp ERRSUM
        bne @bad
        lda CHKSUM
        beq @out
@bad:   lda #$60
@out:   sta TFAIL
        jsr tape_off
        lda TFAIL
        cmp #$60
        rts

; Byte A, C=1 when it was not read cleanly, at position WRBASE: pass 1
; keeps a good byte and notes a bad one; pass 2 takes only the noted ones.
; TEND is the checksum's position: it only counts in the XOR.
rd_take:
        tay
        ror TFLAG
        bit TREAD
        bpl @second
        bit TFLAG
        bpl @use
        ldx ERRSUM
        cpx #ERRMAX + 1
        bcs @q
        inc ERRSUM
        cpx #ERRMAX
        bcs @q
        lda WRBASE
        sta ERRLO,x
        lda WRBASE + 1
        sta ERRHI,x
@q:     rts
@second:
        ldx TERRNX
        lda WRBASE
        cmp ERRLO,x
        bne @q
        lda WRBASE + 1
        cmp ERRHI,x
        bne @q
        bit TFLAG
        bmi @q                  ; bad again: the block is lost
        inc TERRNX
@use:   tya
        eor CHKSUM
        sta CHKSUM
        jsr at_end
        beq @q
        tya
        ldy #0
        bit TVER
        bmi @verify
        sta (WRBASE),y
        rts
@verify:
        sta TPBYTE
        lda #WRBASE
        sta KLUDES_ZP
        jsr KLUDES
        cmp TPBYTE
        beq @q
        lda STATUS
        ora #$10
        sta STATUS
        rts

; Finds a leader: 10 short dipoles, then 16 more timed for the sample times
; (DSAMP1 = 3/4 of a short dipole, between the rises of S and L; DSAMP2 =
; ZCELL = twice that), then short dipoles up to the first marker.
rd_sync:
        ldx #5
@init:  lda dsamp_start,x
        sta DSAMP1,x
        dex
        bpl @init
@again: lda #10
        sta TCNT
@ten:   jsr rd_tick
        jsr rd_dipole
        bcs @again
        txa
        bne @again
        dec TCNT
        bne @ten
        lda #$ff                ; timer 3 as a stopwatch from $FFFF
        sta TED_T3LO
        sta TED_T3HI
        lda #16
        sta TCNT
@time:  jsr rd_dipole
        bcs @again
        txa
        bne @again
        dec TCNT
        bne @time
        jsr rd_calibrate
@skip:  jsr rd_tick
        jsr rd_dipole
        bcs @again
        txa
        beq @skip
        cpx #2
        bne @again
        lda #1
        sta TWSEEN              ; the first byte's marker is read
        jmp rd_tick

; The first sample times (the machine's firmware starts from 258, 514,
; 525). Each low byte is at least 8: the timers are loaded low byte first
; and keep counting, so a smaller one could borrow from the old high byte
; before the new one is written.
dsamp_start:
        .word 264, 520, 525

; The sample times from timer 3, which ran from $FFFF over 16 short dipoles.
rd_calibrate:
        lda TED_T3LO            ; elapsed = NOT timer 3
        eor #$ff
        sta TCNT
        lda TED_T3HI
        eor #$ff
        ldx #5
@div:   lsr a                   ; / 32
        ror TCNT
        dex
        bne @div
        sta TCNT + 1
        lsr a                   ; + / 64
        sta DSAMP1 + 1
        lda TCNT
        ror a
        clc
        adc TCNT
        ora #$08                ; (see dsamp_start)
        sta DSAMP1
        lda DSAMP1 + 1
        adc TCNT + 1
        sta DSAMP1 + 1
        lda DSAMP1              ; twice that
        asl a
        ora #$08
        sta DSAMP2
        sta ZCELL
        lda DSAMP1 + 1
        rol a
        sta DSAMP2 + 1
        sta ZCELL + 1
        rts

; The countdown after rd_sync: C=0 when its bytes came (three may fail);
; PASS = bit 7 of the last one.
rd_countdown:
        lda #10
        sta TCDLEFT
        lda #3
        sta TBAD
@byte:  jsr rd_byte
        bcs @bad
        tax
        and #$7f
        beq @no
        cmp #10
        bcs @no
        sta TCDLEFT
        txa
        and #$80
        sta PASS
@next:  dec TCDLEFT
        bne @byte
        clc
        rts
@bad:   dec TBAD
        bpl @next
@no:    sec
        rts

; Dead-man timer restarted (at a marker, or when it ran out); RUN/STOP.
rd_tick:
        lda #<DEADMAN
        sta TED_T3LO
        lda #>DEADMAN
        sta TED_T3HI
        lda TED_IRQ
        and #IRQ_T3
        sta TED_IRQ
        jmp tape_stop_check

; The next byte: A = byte, C=1 when it was not read cleanly. The search for
; its marker passes over what is left of a byte that failed. A marker found
; more than one and a half bytes (21000 ticks) after the last one belongs
; to the byte after this one: this one is lost, the next one starts from
; that marker, and the positions of the bytes stay right.
rd_byte:
        lsr TWSEEN
        bcs @found              ; the marker was read already
@find:  jsr rd_dipole
        bcc @dip
        bit TED_IRQ
        bvc @find               ; a dipole out of shape: search on
        jsr rd_tick             ; no marker in time
        sec
@q:     rts
@dip:   cpx #2
        bne @find
        lda TED_T3HI
        pha
        jsr rd_tick
        pla
        cmp #>(DEADMAN - 21000)
        bcs @found
        inc TWSEEN
        sec
        rts
@found: jsr rd_dipole
        bcs @q
        dex
        bne @bad                ; W must be followed by L
        stx TPAR
        ldy #9
@bit:   jsr rd_dipole
        bcs @q
        stx TDIP
        jsr rd_dipole
        bcs @q
        txa
        adc TDIP
        cmp #1
        bne @bad                ; neither S L nor L S
        lda TDIP
        eor TPAR
        sta TPAR
        lsr TDIP
        ror TPBYTE
        dey
        bne @bit
        rol TPBYTE              ; the parity bit out again
        lda TPAR
        eor #1
        lsr a                   ; C=1: an even number of ones
        lda TPBYTE
        rts
@bad:   sec
        rts

; Waits for the fall of the read line that starts a dipole and samples the
; line DSAMP1 after it (high: S), DSAMP2 after it (high: L) and ZCELL after
; that (high: W). X = 0, 1, 2; C=1 for anything else and when the dead-man
; timer has run out. Returns with the line high, so that the next fall
; starts the next dipole. Keeps Y.
rd_dipole:
        lda #PORT_READ
@fall:  bit PORT
        beq @edge
        bit TED_IRQ
        bvc @fall
        sec
        rts
@edge:  lda DSAMP1
        sta TED_T2LO
        lda DSAMP1 + 1
        sta TED_T2HI
        lda DSAMP2
        sta TED_T1LO
        lda DSAMP2 + 1
        sta TED_T1HI
        lda TED_IRQ
        and #IRQ_T1 | IRQ_T2
        sta TED_IRQ
        ldx #0
        lda #IRQ_T2
        jsr rd_look
        bne @high
        inx
        lda #IRQ_T1
        jsr rd_look
        bne @high
        inx
        lda ZCELL
        sta TED_T2LO
        lda ZCELL + 1
        sta TED_T2HI
        lda #IRQ_T2
        sta TED_IRQ
        jsr rd_look
        bne @high
        lda #PORT_READ          ; no dipole: wait for the rise
@rise:  bit PORT
        bne @bad
        bit TED_IRQ
        bvc @rise
@bad:   sec
        rts
@high:  clc
        rts

; Waits for the timer flag A; A = the read line (Z=1: low).
rd_look:
        bit TED_IRQ
        beq rd_look
        lda PORT
        and #PORT_READ
        rts

        .segment "RODATA"

half_lo: .byte <HALF_S, <HALF_L, <HALF_W
half_hi: .byte >HALF_S, >HALF_L, >HALF_W
