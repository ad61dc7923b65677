; initcwd and devicestr for the cbm targets, linked before plus4.lib in
; place of the library's module: devicestr writes the device number in A as
; decimal text at (ptr2), zero-terminated, and returns A = 0; initcwd makes
; that text of the current unit the current directory. The library's
; devicestr (cc65 2.19) writes the digits of a device below 10 in the wrong
; order ("80" for device 8), so getdevicedir and getcwd name a device that
; does not exist and chdir to it fails.

        .export         initcwd, devicestr
        .import         __cwd, curunit
        .importzp       ptr2

initcwd:
        lda     #<__cwd
        ldx     #>__cwd
        sta     ptr2
        stx     ptr2+1
        lda     curunit
devicestr:
        ldy     #0
        ldx     #'0'
tens:   cmp     #10
        bcc     ones
        sbc     #10             ; carry is set
        inx
        bne     tens
ones:   cpx     #'0'
        beq     last
        pha
        txa
        sta     (ptr2),y
        iny
        pla
last:   ora     #'0'
        sta     (ptr2),y
        iny
        lda     #0
        sta     (ptr2),y
        rts
