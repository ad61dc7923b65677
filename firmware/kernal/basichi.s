; basichi.s: BASIC's overflow code at $C6C0-$CDFF, assembled and linked with
; the BASIC image (its HICODE segment) and placed here unchanged. BASIC is
; built first so that basic_hi.bin exists.

        .segment "BASICHI"
        .incbin "basic_hi.bin"
