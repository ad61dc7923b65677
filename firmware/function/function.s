; Function ROM placeholder: a signature in each half.
        .segment "CODE"
        .byte "TEDBOX FUNCTION ROM"
        .segment "HICODE"
        .byte "TEDBOX FUNCTION ROM"
