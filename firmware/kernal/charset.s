; charset.s: the character ROM at $D000-$D7FF, built from the glyph drawings
; in firmware/charset by mkcharset.py. $D000: upper case and graphics,
; $D400: lower and upper case; 128 glyphs each in screen-code order.

        .segment "CHARSET"
        .incbin "charset.bin"
