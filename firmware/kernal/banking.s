; banking.s: the page $FC00-$FCFF, visible whatever ROM bank is selected.
; IRQ/BRK entry and exit (they switch to the system bank and back), calls
; and reads across banks (LONG, FETCHL), module detection (PHOENIX and the
; autostart probe at reset) and a call into the function ROM's info screen.
; CURBNK always holds the configuration that code outside interrupts runs in.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export autostart, phoenix_impl
        .import monitor_entry

        .segment "CODE"

; These only switch the low half: the KERNAL stays visible.

; C=1 and A = module number when the low half of slot X carries "CBM".
probe_slot:
        stx CURBNK
        sta BANKSEL,x
        ldy #2
@cmp:   lda $8007,y
        cmp cbm_sig,y
        bne @none
        dey
        bpl @cmp
        lda $8006
        sec
        bcs @back
@none:  lda #0
        clc
@back:  ldy #0
        sty CURBNK
        sta BANKSEL
        rts

cbm_sig: .byte "CBM"

; Reset: note every module's number; a module numbered 1 starts itself.
autostart:
        ldx #1
@slot:  jsr probe_slot
        sta PAT,x
        bcc @next
        cmp #1
        bne @next
        jsr call_slot
@next:  inx
        cpx #4
        bne @slot
        rts

; PHOENIX: call the cold start of every module that carries "CBM".
phoenix_impl:
        ldx #1
@slot:  jsr probe_slot
        bcc @next
        jsr call_slot
@next:  inx
        cpx #4
        bne @slot
        rts

; JSR $8000 with slot X in the low half; X is kept.
call_slot:
        txa
        pha
        stx CURBNK
        sta BANKSEL,x
        jsr $8000
        lda #0
        sta CURBNK
        sta BANKSEL
        pla
        tax
        rts

        .segment "BANKCODE"

; SYS 64512: show the function ROM's information screen, then come back.
fn_info:
        ldx #1                  ; low half: function ROM, high half: KERNAL
        stx CURBNK
        sta BANKSEL + 1
        jsr $800a
        lda #0
        sta CURBNK
        sta BANKSEL
        rts

; FETCHL: A = caller's configuration, X = configuration to read from,
; pointer in FETPTR, offset in Y; returns the byte in A.
fetchl_impl:
        php
        sei
        pha
        sta BANKSEL,x
        lda (FETPTR),y
        sta BNKTMP
        pla
        and #$0f
        tax
        stx CURBNK
        sta BANKSEL,x
        lda BNKTMP
        plp
        rts

; LONG: A = caller's configuration, X = target configuration, routine at
; LNGJMP; A/X/P for it in FETARG/FETXRG/FETSRG, which also receive its results.
long_impl:
        pha
        stx CURBNK
        sta BANKSEL,x
        lda FETSRG
        pha
        lda FETARG
        ldx FETXRG
        plp
        jsr @call
        php
        sta FETARG
        stx FETXRG
        pla
        sta FETSRG
        pla
        and #$0f
        tax
        stx CURBNK
        sta BANKSEL,x
        rts
@call:  jmp (LNGJMP)

; LNGIRQ: a module's IRQ code (registers already pushed as at IRQ_ENTRY)
; hands the interrupt to the system.
lngirq_impl:
        sta BANKSEL
        jmp (CINV)

; Pushed registers: A, X, Y. The B flag tells BRK from IRQ.
irq_dispatch:
        tsx
        lda $0104,x
        and #$10
        bne @brk
        jmp (CINV)
@brk:   jmp (CBINV)

        .segment "IRQENTRY"
; $FCB3
irq_entry:
        pha
        txa
        pha
        tya
        pha
        sta BANKSEL             ; system bank for the handlers
        jmp irq_dispatch
; $FCBE
irq_exit:
        lda CURBNK
        and #$0f
        tax
        sta BANKSEL,x
        pla
        tay
        pla
        tax
        pla
        rti
        .assert irq_exit = IRQ_EXIT, error, "IRQ exit moved"

        .segment "BANKJMP"
; $FCF1
        jmp (BNKVEC)
        jmp phoenix_impl
        jmp fetchl_impl
        jmp long_impl
        jmp lngirq_impl
