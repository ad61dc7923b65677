; io.s: logical files and channels, LOAD and SAVE.
; Devices: 0 keyboard, 1 datasette (tape.s), 3 screen, 8 and 9 disk drives
; on their TIA ports. RS-232 (2) and the serial bus (4-7, 10-30) are not
; served here: they answer "device not present" (error 5, ST bit 7).
; File names and the memory that SAVE and VERIFY read may lie under the ROM,
; so they are read through the RAM helper at KLUDES.

        .include "kernal.inc"
        .include "kpriv.inc"

        .export k_open, k_close, k_chkin, k_chkout, k_clrchn, k_basin, k_bsout
        .export k_getin, k_clall, k_load, k_save
        .export setlfs, setnam, setmsg, readst, settmo, iobase, primm
        .export load_entry, save_entry
        .export io_error, msg_searching, msg_loading, msg_saving
        .import ed_print, ed_basin_kbd, ed_basin_screen, kbd_get
        .import listen_impl, talk_impl, second_impl, tksa_impl, ciout_impl
        .import acptr_impl, unlsn_impl, untlk_impl
        .import tape_load, tape_save, tape_open, tape_close, tape_basin
        .import tape_bsout

        .segment "LOWCODE"

setlfs: sta LA
        stx FA
        sty SA
        rts

; SETNAM: A = length, X/Y = address of the name (read from RAM).
setnam: sta FNLEN
        stx FNADR
        sty FNADR + 1
        rts

settmo: sta TIMOUT
        rts

setmsg: sta MSGFLG
readst: lda STATUS
        rts

iobase: ldx #<ACIA
        ldy #>ACIA
        rts

; PRIMM: print the zero-terminated text that follows the JSR.
primm:  pha
        txa
        pha
        tya
        pha
        tsx
        lda $0104,x             ; return address - 1
        sta IMPARM
        lda $0105,x
        sta IMPARM + 1
        ldy #1
@l:     lda (IMPARM),y
        beq @end
        jsr BSOUT
        iny
        bne @l
@end:   tya
        clc
        adc IMPARM
        sta $0104,x
        lda #0
        adc IMPARM + 1
        sta $0105,x
        pla
        tay
        pla
        tax
        pla
        rts

; ---------------------------------------------------------------------------
; Table of logical files

; The lookup of OPEN, CHKIN and CHKOUT: ST = 0 first (so a program's READST
; after the next transfers tells of them alone), then find_lfn.
lookup_lfn:
        pha
        lda #0
        sta STATUS
        pla
; X = index of logical file A in LAT; Z=1 when found. CLOSE searches here,
; leaving ST as it was.
find_lfn:
        ldx LDTND
@l:     dex
        bmi @no
        cmp LAT,x
        bne @l
        rts
@no:    ldx #$ff                ; Z=0
        rts

; LA, FA, SA from table entry X.
take_entry:
        lda LAT,x
        sta LA
        lda FAT,x
        sta FA
        lda SAT,x
        sta SA
        rts

; Remove entry X (the last entry takes its place).
drop_entry:
        dec LDTND
        ldy LDTND
        lda LAT,y
        sta LAT,x
        lda FAT,y
        sta FAT,x
        lda SAT,y
        sta SAT,x
        rts

; C=0 when FA is a disk drive (8 or 9).
fa_is_disk:
        lda FA
        cmp #8
        bcc @no
        cmp #10
        bcs @no
        clc
        rts
@no:    sec
        rts

; ST = 0; A = FA.
clear_status:
        lda #0
        sta STATUS
        lda FA
        rts

; Error A: C=1, and "I/O ERROR #n" when the caller asked for messages.
io_error:
        pha
        bit MSGFLG
        bvc @q
        jsr PRIMM
        .byte $0d, "I/O ERROR #", 0
        pla
        pha
        ldx #0                  ; tens (LOAD and VERIFY errors have two digits)
@tens:  cmp #10
        bcc @ones
        sbc #10
        inx
        bne @tens
@ones:  pha
        txa
        beq @unit
        ora #'0'
        jsr ed_print
@unit:  pla
        ora #'0'
        jsr ed_print
@q:     pla
        sec
        rts

not_present:
        lda STATUS
        ora #$80
        sta STATUS
        lda #ERR_NO_DEVICE
        jmp io_error

; ---------------------------------------------------------------------------
; OPEN: logical file LA on device FA with secondary address SA and name.
k_open: ldx LA
        beq @bad                ; logical file 0 is not allowed
        txa
        jsr lookup_lfn
        bne @new
        lda #ERR_FILE_OPEN
        jmp io_error
@bad:   lda #ERR_NOT_INPUT
        jmp io_error
@new:   ldx LDTND
        cpx #10
        bcc @room
        lda #ERR_TOO_MANY
        jmp io_error
@room:  inc LDTND
        lda LA
        sta LAT,x
        lda SA
        ora #$60
        sta SAT,x
        sta SA
        lda FA
        sta FAT,x
        beq @ok                 ; keyboard
        cmp #3
        beq @ok                 ; screen
        cmp #1
        beq @tape
        jsr fa_is_disk
        bcs @absent
        jsr disk_open
        bcc @ok
@fail:  pha                     ; a failed OPEN leaves no entry behind
        ldx LDTND
        dex
        jsr drop_entry
        pla
        sec
        rts
@absent:
        jsr not_present
        jmp @fail
@tape:  jsr tape_open
        bcs @fail
@ok:    clc
        rts

; Send the name as an OPEN secondary (nothing for an empty name or SA >= $80).
disk_open:
        lda #0
        sta STATUS
        lda SA
        bmi @done
        lda FNLEN
        beq @done
        lda FA
        jsr listen_impl
        lda STATUS
        bmi @absent
        lda SA
        ora #$f0
        jsr second_impl
        jsr send_name
        jsr unlsn_impl
@done:  clc
        rts
@absent:
        jmp not_present

send_name:
        lda #FNADR
        sta KLUDES_ZP
        ldy #0
@l:     cpy FNLEN
        beq @d
        jsr KLUDES
        jsr ciout_impl
        iny
        bne @l
@d:     rts

; CLOSE: logical file A. An unknown file is no error.
k_close:
        jsr find_lfn
        bne @ok
        txa
        pha
        jsr take_entry
        lda FA
        cmp #1
        bne @disk
        jsr tape_close
        jmp @drop
@disk:  jsr fa_is_disk
        bcs @drop
        lda SA
        bmi @drop
        lda STATUS              ; ST of the last transfer survives the CLOSE,
        pha                     ; but an old "not present" must not keep the
        jsr clear_status        ; drive from closing its file
        jsr listen_impl
        lda STATUS
        bmi @st
        lda SA
        and #$0f
        ora #$e0
        jsr second_impl
        jsr unlsn_impl
@st:    pla
        sta STATUS
@drop:  pla
        tax
        jsr drop_entry
@ok:    clc
        rts

; CHKIN: logical file X becomes the input channel.
k_chkin:
        txa
        jsr lookup_lfn
        beq @found
        lda #ERR_NOT_OPEN
        jmp io_error
@found: jsr take_entry
        lda FA
        beq @set
        cmp #3
        beq @set
        cmp #1
        beq @tape
        jsr fa_is_disk          ; A = FA
        bcs @absent
        jsr talk_impl
        lda STATUS
        bmi @absent
        lda SA
        bmi @set
        jsr tksa_impl
        lda STATUS
        bmi @absent
@set:   lda FA
        sta DFLTN
        clc
        rts
@absent:
        jmp not_present
@tape:  lda SA                  ; secondary address 0: opened for reading
        and #$0f
        beq @set
        lda #ERR_NOT_INPUT
        jmp io_error

; CHKOUT: logical file X becomes the output channel.
k_chkout:
        txa
        jsr lookup_lfn
        beq @found
        lda #ERR_NOT_OPEN
        jmp io_error
@found: jsr take_entry
        lda FA
        bne @nk
        lda #ERR_NOT_OUTPUT     ; the keyboard takes no output
        jmp io_error
@nk:    cmp #3
        beq @set
        cmp #1
        beq @tape
        jsr fa_is_disk          ; A = FA
        bcs @absent
        jsr listen_impl
        lda STATUS
        bmi @absent
        lda SA
        bmi @set
        jsr second_impl
        lda STATUS
        bmi @absent
@set:   lda FA
        sta DFLTO
        clc
        rts
@absent:
        jmp not_present
@tape:  lda SA
        and #$0f
        bne @set
        lda #ERR_NOT_OUTPUT
        jmp io_error

; CLRCHN: the bus devices are released; input from the keyboard, output to
; the screen.
k_clrchn:
        lda DFLTO
        cmp #4
        bcc @in
        jsr unlsn_impl
@in:    lda DFLTN
        cmp #4
        bcc @def
        jsr untlk_impl
@def:   lda #3
        sta DFLTO
        lda #0
        sta DFLTN
        rts

; CLALL: forget all logical files, then CLRCHN.
k_clall:
        lda #0
        sta LDTND
        jmp (ICLRCH)

; CHRIN
k_basin:
        lda DFLTN
        bne @n0
        jmp ed_basin_kbd
@n0:    cmp #3
        bne @n3
        jmp ed_basin_screen
@n3:    cmp #1
        bne @n1
        jmp tape_basin
@n1:    bcc @none
        lda STATUS              ; disk: after the end (or an error) only $0D
        beq @read
@none:  lda #$0d
        clc
        rts
@read:  jmp acptr_impl

; CHROUT: registers preserved, C=0.
k_bsout:
        pha
        lda DFLTO
        cmp #3
        bne @n3
        pla
        jmp ed_print
@n3:    cmp #1
        bne @n1
        pla
        jmp tape_bsout
@n1:    bcc @drop
        pla
        jmp ciout_impl
@drop:  pla
        clc
        rts

; GETIN: keyboard without waiting; other devices as CHRIN.
k_getin:
        lda DFLTN
        bne @other
        jmp kbd_get
@other: jmp (IBASIN)

; ---------------------------------------------------------------------------
; LOAD and SAVE

; $FFD5: X/Y = load address for SA 0, A = 0 load / else verify.
load_entry:
        stx MEMUSS
        sty MEMUSS + 1
        jmp (ILOAD)

; $FFD8: A = zero-page address of the start pointer, X/Y = end + 1.
save_entry:
        stx EAL
        sty EAH
        tax
        lda 0,x
        sta STAL
        lda 1,x
        sta STAH
        jmp (ISAVE)

; LOAD and SAVE take devices 1 and 4-30; only the disk drives answer.
; C=0: FA is a drive; else the error has been reported (C=1, A = code).
load_save_device:
        lda #0
        sta STATUS
        lda FA
        beq @illegal
        cmp #2
        beq @illegal
        cmp #3
        beq @illegal
        jsr fa_is_disk
        bcc @ok
        jmp not_present
@illegal:
        lda #ERR_BAD_DEVICE
        jmp io_error
@ok:    rts

k_load: sta VERFCK
        ldx FA
        dex
        bne @nt
        jmp tape_load
@nt:    jsr load_save_device
        bcc disk_load
        rts

disk_load:
        lda FNLEN
        bne @named
        lda #ERR_NO_NAME
        jmp io_error
@named: lda SA
        sta SAVED_SA
        jsr msg_searching
        lda #$60                ; secondary 0
        sta SA
        jsr disk_open
        bcc @opened
        rts
@opened:
        lda FA
        jsr talk_impl
        lda #$60
        jsr tksa_impl
        jsr acptr_impl          ; load address
        sta EAL
        lda STATUS
        lsr
        lsr
        bcs @notfound
        jsr acptr_impl
        sta EAH
        lda STATUS
        and #$02
        bne @notfound
        lda SAVED_SA
        bne @own
        lda MEMUSS              ; secondary 0: load where the caller said
        sta EAL
        lda MEMUSS + 1
        sta EAH
@own:   jsr msg_loading
        lda STATUS
        and #$40
        bne @end                ; nothing after the address
        lda #EAL
        sta KLUDES_ZP
@byte:  jsr STOP
        beq @stopped
        jsr acptr_impl
        tax
        lda STATUS
        and #$02
        bne @failed             ; the drive could not deliver the byte
        txa
        ldy #0
        ldx VERFCK
        bne @verify
        sta (EAL),y
        jmp @stored
@verify:
        sta SEDT1
        jsr KLUDES
        cmp SEDT1
        beq @stored
        lda STATUS
        ora #$10
        sta STATUS
@stored:
        inc EAL
        bne @eoi
        inc EAH
@eoi:   lda STATUS
        and #$40
        beq @byte
@end:   jsr close_load
        ldx EAL
        ldy EAH
        clc
        rts
@notfound:
        jsr close_load
        lda #ERR_NOT_FOUND
        jmp io_error
@failed:
        jsr close_load
        lda #29                 ; LOAD ERROR
        jmp io_error
@stopped:
        jsr close_load
        lda #ERR_STOP
        sec
        rts

SAVED_SA = LOGSCR               ; the caller's secondary address during LOAD

; UNTALK, then close secondary 0.
close_load:
        lda STATUS
        pha
        jsr untlk_impl
        lda FA
        jsr listen_impl
        lda #$e0
        jsr second_impl
        jsr unlsn_impl
        pla
        sta STATUS
        rts

k_save: ldx FA
        dex
        bne @nt
        jmp tape_save
@nt:    jsr load_save_device
        bcc disk_save
        rts

disk_save:
        lda FNLEN
        bne @named
        lda #ERR_NO_NAME
        jmp io_error
@named: jsr msg_saving
        lda #$61                ; secondary 1
        sta SA
        jsr disk_open
        bcc @opened
        rts
@opened:
        lda FA
        jsr listen_impl
        lda #$61
        jsr second_impl
        lda STAL
        jsr ciout_impl
        lda STAH
        jsr ciout_impl
        lda STAL
        sta SAL
        lda STAH
        sta SAH
        lda #SAL
        sta KLUDES_ZP
        ldy #0
@byte:  lda SAL
        cmp EAL
        lda SAH
        sbc EAH
        bcs @done
        jsr STOP
        beq @stopped
        jsr KLUDES
        jsr ciout_impl
        inc SAL
        bne @byte
        inc SAH
        bne @byte
@done:  jsr unlsn_impl
        jsr close_save
        clc
        rts
@stopped:
        jsr unlsn_impl
        jsr close_save
        lda #ERR_STOP
        sec
        rts

close_save:
        lda STATUS
        pha
        lda FA
        jsr listen_impl
        lda #$e1
        jsr second_impl
        jsr unlsn_impl
        pla
        sta STATUS
        rts

; ---------------------------------------------------------------------------
; Messages of LOAD and SAVE (also the datasette's), in the high area.

        .segment "CODE"

; "SEARCHING", with " FOR name" when there is a name.
msg_searching:
        bit MSGFLG
        bpl @q
        jsr PRIMM
        .byte $0d, "SEARCHING", 0
        lda FNLEN
        beq @q
        jsr PRIMM
        .byte " FOR ", 0
        jsr print_name
@q:     rts

msg_loading:
        bit MSGFLG
        bpl @q
        lda VERFCK
        bne @v
        jsr PRIMM
        .byte $0d, "LOADING", 0
        rts
@v:     jsr PRIMM
        .byte $0d, "VERIFYING", 0
@q:     rts

print_name:
        lda #FNADR
        sta KLUDES_ZP
        ldy #0
@l:     cpy FNLEN
        beq @d
        jsr KLUDES
        jsr ed_print
        iny
        bne @l
@d:     rts

msg_saving:
        bit MSGFLG
        bpl @q
        jsr PRIMM
        .byte $0d, "SAVING ", 0
        jsr print_name
@q:     rts
