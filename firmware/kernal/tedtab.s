; tedtab.s: the values IOINIT writes to the TED registers $FF00-$FF19.
; Timer 1 free running, text mode with 25 rows and 40 columns, the raster
; interrupt at line $CC, characters from the ROM at $D000, screen at $0C00
; with colours at $0800, white background, dark blue border.

        .export ted_tab

        .segment "RODATA"
ted_tab:
        .byte $f1, $39          ; $FF00/$FF01 timer 1
        .byte $00, $00          ; $FF02/$FF03 timer 2
        .byte $00, $00          ; $FF04/$FF05 timer 3
        .byte $1b               ; $FF06 text, display on, 25 rows, Y scroll 3
        .byte $08               ; $FF07 PAL, hardware reverse, 40 columns
        .byte $00               ; $FF08 keyboard latch
        .byte $00               ; $FF09 interrupt flags
        .byte $02               ; $FF0A raster interrupt only, compare bit 8 = 0
        .byte $cc               ; $FF0B raster compare line 204
        .byte $ff, $ff          ; $FF0C/$FF0D cursor off the screen
        .byte $00, $00, $00, $00 ; $FF0E-$FF11 sound off
        .byte $04               ; $FF12 characters from ROM
        .byte $d0               ; $FF13 character set at $D000
        .byte $08               ; $FF14 colours $0800, screen $0C00
        .byte $71               ; $FF15 background: white, luminance 7
        .byte $5b               ; $FF16 extra background 1
        .byte $75               ; $FF17 extra background 2
        .byte $77               ; $FF18 extra background 3
        .byte $6e               ; $FF19 border: dark blue, luminance 6
