; Reset: set up the processor port and the TED for a text screen, then idle.
; (A placeholder until the full KERNAL lands.)

        .segment "CODE"
reset:
        sei
        cld
        ldx #$ff
        txs
        lda #$0f
        sta $00
        lda #$08
        sta $01
        ldx #0
@ted:   lda ted_init,x
        sta $ff00,x
        inx
        cpx #$1a
        bne @ted
idle:   jmp idle

irq:    rti

ted_init:
        .byte $f1,$39,$00,$00,$00,$00,$1b,$08
        .byte $00,$00,$02,$cc,$00,$00,$00,$00
        .byte $00,$00,$04,$d0,$08,$71,$5b,$75
        .byte $77,$6e

        .segment "VECTORS"
        .word reset             ; NMI: never raised on this machine
        .word reset
        .word irq
