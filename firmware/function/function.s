; function.s: the built-in function ROM of bank 1.
; Low half ($8000): a module header ("CBM", module number 0, so PHOENIX calls
; its cold start, which does nothing), a signature, and an information
; screen reached from BASIC with SYS 64512 (the KERNAL switches the low half
; to this bank and calls $800A). High half: BASIC's graphics statements
; (graphics.s), a signature and the vectors, so that a reset or an interrupt
; while this bank is selected high still ends up in the KERNAL.

        .include "kernal.inc"

        .segment "CODE"
; $8000: module header
        jmp cold
        jmp cold
        .byte 0                 ; module number: no autostart
        .byte "CBM"
        jmp info_screen         ; $800A

signature:
        .byte "TEDBOX FUNCTION ROM", 0

cold:   rts

PTR = $D8                       ; application zero page, free while BASIC waits

; The information screen: what lives where, then wait for a key.
info_screen:
        lda #<info_text
        ldy #>info_text
        jsr print_text
        ; program area: TXTTAB up to the top of BASIC memory
        lda $2b + 1
        ldx $2b
        jsr print_hex16
        lda #'-'
        jsr CHROUT
        lda $37 + 1
        ldx $37
        jsr print_hex16
        lda #<info_text2
        ldy #>info_text2
        jsr print_text
        sec
        jsr MEMTOP
        tya
        jsr print_hex16
        lda #<info_text3
        ldy #>info_text3
        jsr print_text
@wait:  jsr GETIN
        beq @wait
        lda #$93
        jmp CHROUT

print_text:
        sta PTR
        sty PTR + 1
        ldy #0
@l:     lda (PTR),y
        beq @d
        jsr CHROUT
        iny
        bne @l
        inc PTR + 1
        bne @l
@d:     rts

; "$" and the hex digits of A (high) and X (low).
print_hex16:
        pha
        lda #'$'
        jsr CHROUT
        pla
        jsr print_hex8
        txa
print_hex8:
        pha
        lsr
        lsr
        lsr
        lsr
        jsr @digit
        pla
        and #$0f
@digit: cmp #10
        bcc @n
        adc #'A' - '0' - 10 - 1
@n:     adc #'0'
        jmp CHROUT

info_text:
        .byte $93, $1f, $12, " TEDBOX FUNCTION ROM (BANK 1)         ", $92, $0d
        .byte $90, $0d
        .byte "THE BUILT-IN ROMS OF THIS MACHINE ARE", $0d
        .byte "OUR OWN: BASIC AND KERNAL IN BANK 0,", $0d
        .byte "THIS SCREEN IN BANK 1.", $0d, $0d
        .byte $1f, "MEMORY", $90, $0d
        .byte "  COLOURS         $0800-$0BE7", $0d
        .byte "  SCREEN          $0C00-$0FE7", $0d
        .byte "  BASIC PROGRAM   ", 0
info_text2:
        .byte $0d
        .byte "  BASIC ROM       $8000-$BFFF", $0d
        .byte "  KERNAL ROM      $C000-$FFFF", $0d
        .byte "  CHARACTER SETS  $D000, $D400", $0d
        .byte "  I/O             $FD00-$FF3F", $0d
        .byte "  TOP OF RAM      ", 0
info_text3:
        .byte $0d, $0d
        .byte $1f, "ENTRIES", $90, $0d
        .byte "  THIS SCREEN     SYS 64512", $0d
        .byte "  KERNAL TABLE    $FF81-$FFF3", $0d, $0d
        .byte "PRESS A KEY", 0

        .segment "HICODE"
        .byte "TEDBOX FUNCTION ROM, HIGH HALF", 0

        .segment "HIVECTORS"
; $FFF6: as in the KERNAL, a reset here first selects bank 0; the next
; instruction is then fetched from the KERNAL's own stub.
        sta BANKSEL
        .byte $ea
        .word $fff6             ; NMI
        .word $fff6             ; RESET
        .word IRQ_ENTRY         ; IRQ/BRK: the banking page is always the KERNAL's
