; irq.s: the system interrupt.
; The TED raises one raster interrupt per frame at line $CC (a second one at
; line $A1 while BASIC shows a split screen). The default CINV handler at
; $CE0E acknowledges the TED and, once a frame, calls the ITIME handler at
; $CE42: datasette motor, jiffy clock with the STOP key sample, keyboard
; scan, cursor.
; Also RDTIM and SETTIM.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export irq_default, itime_default, udtim, rdtim, settim
        .export cursor_update
        .import scnkey, brk_default, tape_motor_irq

        .segment "CEPAD"
; $CE00: helpers that must sit before the fixed handlers.
itime_call:
        jmp (ITIME)
        .res 11, $ea

        .segment "IRQDEF"
; $CE0E: default CINV handler. Registers are on the stack (IRQ_ENTRY).
irq_default:
        lda TED_IRQ
        sta TED_IRQ             ; acknowledge exactly the flags that are set
        and #$02
        beq @exit
        lda TED_RASCMP
        cmp #SPLIT_LINE
        beq @split
        jsr itime_call
        jsr split_top
@exit:  jmp IRQ_EXIT
@split: jsr split_bottom
        jmp IRQ_EXIT

        .segment "ITIMEDEF"
; $CE42: default ITIME handler, once per frame.
itime_default:
        jsr tape_motor_irq
        jsr udtim
        jsr scnkey
        lda BLNON               ; the cursor follows the editor only while line
        beq @own                ; input shows it; otherwise $FF0C/$FF0D are the
        jmp cursor_update       ; program's own (a C program's cgetc sets them)
@own:   rts

        .segment "CECODE"

; Line $CC: the frame's picture is done. With a split screen, set up the
; bitmap part for the next frame and ask for the interrupt at line $A1.
split_top:
        lda GRAPHM
        and #$40
        beq @text
        lda TED_CTRL1
        ora #$20                ; bitmap mode
        sta TED_CTRL1
        lda TED_CTRL2
        and #$ef
        bit GRAPHM
        bpl @hires
        ora #$10                ; multicolour
@hires: sta TED_CTRL2
        lda TED_BMBASE
        and #$c3
        ora #$08                ; bitmap at $2000, from RAM
        sta TED_BMBASE
        lda VMBMSK
        sta TED_VMBASE
        lda #SPLIT_LINE
        sta TED_RASCMP
        rts
@text:  lda #FRAME_LINE
        sta TED_RASCMP
        rts

; Line $A1: the last five text rows of a split screen show text.
split_bottom:
        lda GRAPHM
        and #$40
        beq @done
        lda TED_CTRL1
        and #$df
        sta TED_CTRL1
        lda TED_CTRL2
        and #$ef
        sta TED_CTRL2
        lda TED_BMBASE
        and #$c3
        ora FFRMSK              ; characters from ROM
        sta TED_BMBASE
        lda #$08
        sta TED_VMBASE
@done:  lda #FRAME_LINE
        sta TED_RASCMP
        rts

        .segment "CODE"

; UDTIM: advance the jiffy clock (an extra tick every fifth frame on PAL, so
; it counts 60 per second), sample RUN/STOP into STKEY.
udtim:
        jsr @tick
        lda TED_CTRL2
        and #$40
        bne @stop               ; NTSC: 60 frames a second already
        inc PALCNT
        lda PALCNT
        cmp #5
        bcc @stop
        lda #0
        sta PALCNT
        jsr @tick
@stop:  lda #$7f
        sta KEYPORT
        lda #$ff
        sta TED_KEYLAT
        lda TED_KEYLAT
        ora #$7f
        sta STKEY
        lda #$ff
        sta KEYPORT
        rts
@tick:  inc TIME + 2
        bne @wrap
        inc TIME + 1
        bne @wrap
        inc TIME
@wrap:  lda TIME + 2            ; 24 hours = $4F1A01 jiffies
        cmp #$01
        lda TIME + 1
        sbc #$1a
        lda TIME
        sbc #$4f
        bcc @ok
        lda #0
        sta TIME
        sta TIME + 1
        sta TIME + 2
@ok:    rts

; RDTIM: A = low, X = middle, Y = high byte of the jiffy clock.
rdtim:
        php
        sei
        lda TIME + 2
        ldx TIME + 1
        ldy TIME
        plp
        rts

; SETTIM: A = low, X = middle, Y = high.
settim:
        php
        sei
        sta TIME + 2
        stx TIME + 1
        sty TIME
        plp
        rts

; Place the TED's hardware cursor on the editor's cursor while the input
; loop waits for a key, and off the screen otherwise.
cursor_update:
        lda BLNON
        beq @off
        ldx TBLX
        cpx #SCREEN_ROWS
        bcs @off
        lda LINE_LO,x
        clc
        adc PNTR
        sta TED_CURLO
        lda LINE_HI,x
        adc #0
        sec
        sbc #>SCREEN_RAM
        sta TED_CURHI
        rts
@off:   lda #$ff
        sta TED_CURLO
        sta TED_CURHI
        rts
