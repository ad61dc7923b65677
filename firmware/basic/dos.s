; dos.s: files and devices through the KERNAL.
; LOAD/SAVE/VERIFY ["name"[,device[,secondary]]] (device 1, the datasette, by
; default) call the KERNAL's LOAD and SAVE after SETLFS/SETNAM; OPEN and
; CLOSE likewise. The disk statements (DLOAD, DSAVE, DIRECTORY, HEADER,
; SCRATCH, COLLECT, COPY, RENAME, BACKUP) take D0/D1 for the drive, U8 or
; ON U9 for the unit (8 by default) and send DOS commands on channel 15.
; DS and DS$ read that channel once and keep the line until the next disk
; statement. File names are copied below the ROM first, where the KERNAL
; can read them.

        .include "basic.inc"

        .export st_load, st_save, st_verify, st_open, st_close, st_dload
        .export st_dsave, st_directory, st_header, st_scratch, st_collect
        .export st_copy, st_rename, st_backup, ds_number, ds_string
        .import frmevl, chkstr, frefac, getbyt, chkcom, getbyt_chkcom, error
        .import syntax_error, io_error, lnkprg, clear_vars, ready, stxtpt, relink_clear
        .import strout, crdo, linprt_ax, rstack_reset, reset_temps, fcerr
        .import make_string_ay, sngflt, getspa, movstr, push_temp, inlin
        .import break_check, clear_channel, cr_if_needed, own, release

DOSLEN      = DOSN1     ; length of the file name / command in NAMEBUF
N1LEN       = DOSN1 + 1 ; length of the first name
N2LEN       = DOSN1 + 2 ; length of the second name
N1BUF       = NAMEBUF + 32      ; first file name (16 bytes)
N2BUF       = NAMEBUF + 48      ; second file name (16 bytes)
CMDLA       = 127               ; logical file used for DOS commands
DIRLA       = 126               ; logical file used for DIRECTORY (0 is refused)

        .segment "CODE"

; ---------------------------------------------------------------------------
; LOAD, VERIFY, SAVE

st_verify:
        lda #1
        .byte $2c
st_load:
        lda #0
        sta VERCK
        jsr lsv_args
do_load:
        jsr ds_forget
        lda VERCK
        ldx TXTTAB
        ldy TXTTAB + 1
        jsr LOAD
        bcc @ok
        jmp io_error
@ok:    lda VERCK
        beq @loaded
        jsr READST
        and #$10
        beq @same
        ldx #ER_VERIFY
        jmp error
@same:  lda CURLIN + 1
        cmp #$ff
        bne @done
        jsr cr_if_needed
        lda #<ok_word
        ldy #>ok_word
        jmp strout
@done:  rts
@loaded:
        jsr READST
        and #$bf
        beq @good
        ldx #ER_LOAD
        jmp error
@good:  lda CURLIN + 1
        cmp #$ff
        bne @prog
        ; direct mode: the program ends where the load ended
        lda EAL
        sta VARTAB
        lda EAH
        sta VARTAB + 1
        jsr relink_clear
        jmp ready
@prog:  ; in a program: run the new one from the start, variables kept
        jsr lnkprg
        jsr rstack_reset
        jsr reset_temps
        jsr stxtpt
        lda #0
        sta CURLIN
        sta CURLIN + 1
        rts

st_save:
        jsr lsv_args
do_save:
        jsr ds_forget
        lda #TXTTAB
        ldx VARTAB
        ldy VARTAB + 1
        jsr SAVE
        bcc @ok
        jmp io_error
@ok:    rts

; ["name"[,device[,secondary]]] for LOAD, SAVE and VERIFY.
lsv_args:
        ldx #1
        stx DOSDEV
        dex
        stx DOSSA
        stx DOSLEN              ; no name unless one is given
        jsr CHRGOT
        beq @set
        jsr name_arg
        jsr CHRGOT
        beq @set
        jsr getbyt_chkcom
        stx DOSDEV
        jsr CHRGOT
        beq @set
        jsr getbyt_chkcom
        stx DOSSA
@set:   lda #0
        ldx DOSDEV
        ldy DOSSA
        jsr SETLFS
set_name:
        lda DOSLEN
        ldx #<NAMEBUF
        ldy #>NAMEBUF
        jmp SETNAM

; A string expression copied to NAMEBUF; DOSLEN = its length.
name_arg:
        jsr frmevl
        jsr chkstr
        jsr frefac
        ldx #<NAMEBUF
        ldy #>NAMEBUF
copy_name:
        stx INDEX2
        sty INDEX2 + 1
        cmp #17 + 15            ; file names and commands up to 31 bytes
        bcc @fits
        ldx #ER_LONG
        jmp error
@fits:  sta DOSLEN
        tay
@copy:  dey
        bmi @done
        jsr FETCH1
        sta (INDEX2),y
        jmp @copy
@done:  lda DOSLEN
        rts

; ---------------------------------------------------------------------------
; OPEN lf[,device[,secondary[,"name"]]]
st_open:
        jsr getbyt
        stx DOSLA
        lda #1
        sta DOSDEV
        lda #0
        sta DOSLEN
        lda #$ff                ; no secondary address unless given...
        sta DOSSA
        jsr CHRGOT
        beq @go
        jsr getbyt_chkcom
        stx DOSDEV
        jsr CHRGOT
        beq @go
        jsr getbyt_chkcom
        stx DOSSA
        jsr CHRGOT
        beq @go
        jsr chkcom
        jsr name_arg
@go:    lda DOSDEV
        cmp #1                  ; ...except on tape: 0 = read
        bne @sa
        lda DOSSA
        cmp #$ff
        bne @sa
        lda #0
        sta DOSSA
@sa:    lda #0
        sta DSDESC
        lda DOSLA
        ldx DOSDEV
        ldy DOSSA
        jsr SETLFS
        jsr set_name
        jsr OPEN
        bcc @ok
        jmp io_error
@ok:    rts

; CLOSE lf
st_close:
        jsr getbyt
        txa
        jmp CLOSE

; ---------------------------------------------------------------------------
; Disk statements.

; Parse the DOS parameters: "name" (or (expression)), TO "name", Dn, Un,
; ON Un, Iid, separated by commas.
dos_args:
        lda #8
        sta DOSDEV
        lda #0
        sta DOSDRV
        sta DOSFLG
        sta N1LEN
        sta N2LEN
        sta DOSID
@loop:  jsr CHRGOT
        bne @some
        rts
@some:  cmp #','
        beq @next
        cmp #TK_ON
        beq @next
        cmp #TK_TO
        bne @nto
        lda DOSFLG
        ora #$80
        sta DOSFLG
@next:  jsr CHRGET
        jmp @loop
@nto:   cmp #'D'
        bne @nd
        jsr number_follows
        bcc @name
        jsr getbyt
        cpx #2
        bcc @drv
        jmp fcerr
@drv:   stx DOSDRV
        jmp @loop
@nd:    cmp #'U'
        bne @nu
        jsr number_follows
        bcc @name
        jsr getbyt
        cpx #4
        bcc @bad
        cpx #31
        bcs @bad
        stx DOSDEV
        jmp @loop
@nu:    cmp #'I'
        bne @name
        ; Iid: the next two characters as they are
        ldy #1
        jsr FETTXT
        sta DOSID
        iny
        jsr FETTXT
        sta DOSID + 1
        lda TXTPTR
        clc
        adc #2
        sta TXTPTR
        bcc @i
        inc TXTPTR + 1
@i:     jsr CHRGET
        jmp @loop
@name:  jsr frmevl
        jsr chkstr
        jsr frefac
        cmp #17
        bcc @fits
        ldx #ER_LONG
        jmp error
@fits:  ldx #<N1BUF
        ldy #>N1BUF
        bit DOSFLG
        bpl @first
        ldx #<N2BUF
        ldy #>N2BUF
@first: stx INDEX2
        sty INDEX2 + 1
        tay
        pha
@copy:  dey
        bmi @copied
        jsr FETCH1
        sta (INDEX2),y
        jmp @copy
@copied:
        pla
        bit DOSFLG
        bpl @len1
        sta N2LEN
        jmp @loop
@len1:  sta N1LEN
        jmp @loop
@done:  rts
@bad:   jmp fcerr

; C=1 when the character after the current one is a digit (D0, U8 ...);
; then CHRGET has stepped to it.
number_follows:
        ldy #1
        jsr FETTXT
        cmp #'0'
        bcc @no
        cmp #'9' + 1
        bcs @no
        jsr CHRGET
        sec
        rts
@no:    clc
        rts

; Start a command in NAMEBUF with the character A; Y = its length so far.
cmd_start:
        sta NAMEBUF
        ldy #1
        rts

; Append drive, ':' and name 1 (cmd_dname1) or name X (cmd_dname).
cmd_dname1:
        ldx #0
cmd_dname:
        jsr cmd_drive
        lda #':'
        jsr cmd_char
        jmp cmd_name

; Append the drive digit.
cmd_drive:
        lda DOSDRV
        ora #'0'
cmd_char:
        sta NAMEBUF,y
        iny
        rts

; Append name 1 (X = 0) or name 2 (X = 16).
cmd_name:
        lda N1LEN
        cpx #0
        beq @l
        lda N2LEN
@l:     sta SYNTMP
@loop:  lda SYNTMP
        beq @done
        lda N1BUF,x
        jsr cmd_char
        inx
        dec SYNTMP
        jmp @loop
@done:  rts

; "drive:name1" in NAMEBUF as the file name.
drive_name:
        lda N1LEN
        bne @ok
        ldx #ER_NONAME
        jmp error
@ok:    ldy #0
        jsr cmd_dname1
        sty DOSLEN
        rts

; DLOAD "name"[,Dd][,Uu]
st_dload:
        lda #0
        sta VERCK
        jsr dos_args
        jsr drive_name
        lda #0
        ldx DOSDEV
        ldy #0
        jsr SETLFS
        jsr set_name
        jmp do_load

; DSAVE "name"[,Dd][,Uu]
st_dsave:
        jsr dos_args
        jsr drive_name
        lda #0
        ldx DOSDEV
        ldy #1
        jsr SETLFS
        jsr set_name
        jmp do_save

; Send the command in NAMEBUF (Y = length) on channel 15 of DOSDEV.
send_command:
        sty DOSLEN
        jsr ds_forget
        lda #CMDLA
        ldx DOSDEV
        ldy #15
        jsr SETLFS
        jsr set_name
        jsr OPEN
        bcs @err
        lda #CMDLA
        jmp CLOSE
@err:   pha
        lda #CMDLA
        jsr CLOSE
        pla
        jmp io_error

; "ARE YOU SURE?" in direct mode; returns only for Y.
are_you_sure:
        lda CURLIN + 1
        cmp #$ff
        bne @yes
        lda #<sure_word
        ldy #>sure_word
        jsr strout
        jsr inlin
        lda BUF
        cmp #'Y'
        beq @yes
        pla
        pla
@yes:   rts

; The DOS parameters with a first name / with two names (else MISSING
; FILE NAME).
dos_args_name:
        jsr dos_args
        lda N1LEN
        bne dos_ok
no_name:
        ldx #ER_NONAME
        jmp error
dos_args_names:
        jsr dos_args_name
        lda N2LEN
        beq no_name
dos_ok: rts

; HEADER "name",Iid[,Dd][,Uu]: format (N).
st_header:
        jsr dos_args_name
        jsr are_you_sure
        lda #'N'
        jsr cmd_start
        jsr cmd_dname1
        lda DOSID
        beq @send
        lda #','
        jsr cmd_char
        lda DOSID
        jsr cmd_char
        lda DOSID + 1
        jsr cmd_char
@send:  jmp send_command

; SCRATCH "pattern"[,Dd][,Uu]
st_scratch:
        jsr dos_args_name
        jsr are_you_sure
        lda #'S'
        jsr cmd_start
        jsr cmd_dname1
        jmp send_command

; COLLECT [Dd][,Uu]: validate (V).
st_collect:
        jsr dos_args
        lda #'V'
        jsr cmd_start
        jsr cmd_drive
        jmp send_command

; COPY [Dd,]"from" TO [Dd,]"to": C drive:to=drive:from
st_copy:
        jsr dos_args_names
        lda #'C'
        jsr cmd_start
        ldx #16
        jsr cmd_dname
        lda #'='
        jsr cmd_char
        jsr cmd_dname1
        jmp send_command

; RENAME [Dd,]"old" TO "new": R drive:new=old
st_rename:
        jsr dos_args_names
        lda #'R'
        jsr cmd_start
        ldx #16
        jsr cmd_dname
        lda #'='
        jsr cmd_char
        ldx #0
        jsr cmd_name
        jmp send_command

; BACKUP Dd TO Dd[,Uu]: D target=source (dual drives only).
st_backup:
        jsr CHRGOT
        cmp #'D'
        bne @bad
        jsr number_follows
        bcc @bad
        jsr getbyt
        txa
        pha
        jsr CHRGOT
        cmp #TK_TO
        bne @bad
        jsr CHRGET
        jsr dos_args
        lda #'D'
        jsr cmd_start
        jsr cmd_drive
        lda #'='
        jsr cmd_char
        pla
        ora #'0'
        jsr cmd_char
        jmp send_command
@bad:   jmp syntax_error

; DIRECTORY [Dd][,Uu][,"pattern"]
st_directory:
        jsr dos_args
        lda #'$'
        jsr cmd_start
        jsr cmd_drive
        lda N1LEN
        beq @noname
        lda #':'
        jsr cmd_char
        ldx #0
        jsr cmd_name
@noname:
        sty DOSLEN
        jsr ds_forget
        lda #DIRLA
        ldx DOSDEV
        ldy #$60
        jsr SETLFS
        jsr set_name
        jsr OPEN
        bcc @opened
        jmp io_error
@opened:
        ldx #DIRLA
        jsr CHKIN
        bcs @fail
        ; the load address
        jsr CHRIN
        jsr CHRIN
@line:  jsr CHRIN               ; link
        jsr CHRIN
        jsr READST
        bne @end
        jsr CHRIN               ; blocks
        pha
        jsr CHRIN
        tay
        pla
        tax
        tya
        jsr linprt_ax
        lda #' '
        jsr CHROUT
@text:  jsr CHRIN
        cmp #0
        beq @eol
        jsr CHROUT
        jsr READST
        bne @end
        beq @text
@eol:   jsr crdo
        jsr STOP
        bne @line
@end:   jsr CLRCHN
        lda #DIRLA
        jsr CLOSE
        jmp cr_end
@fail:  pha
        jsr CLRCHN
        lda #DIRLA
        jsr CLOSE
        pla
        jmp io_error
cr_end: rts

; ---------------------------------------------------------------------------
; DS and DS$: the status line of the disk, read once.

; A disk statement runs: the status line kept so far is forgotten.
ds_forget:
        lda #DSDESC
        ldy #0
        jsr release
        lda #0
        sta DSDESC
        rts

ds_read:
        lda DSDESC
        bne @have
        lda #CMDLA
        ldx #8
        ldy #15
        jsr SETLFS
        lda #0
        jsr SETNAM
        jsr OPEN
        bcs @err
        ldx #CMDLA
        jsr CHKIN
        bcs @err
        ldy #0
@read:  jsr CHRIN
        cmp #$0d
        beq @eol
        sta NAMEBUF,y
        iny
        cpy #NAMEBUF_LEN - 1
        bcs @eol
        jsr READST
        beq @read
@eol:   sty SUBLEN
        jsr CLRCHN
        lda #CMDLA
        jsr CLOSE
        lda SUBLEN
        jsr getspa
        lda #<NAMEBUF
        sta INDEX1
        lda #>NAMEBUF
        sta INDEX1 + 1
        lda SUBLEN
        jsr movstr
        lda FRESPC
        sec
        sbc SUBLEN
        sta DSDESC + 1
        lda FRESPC + 1
        sbc #0
        sta DSDESC + 2
        lda SUBLEN
        sta DSDESC
        lda #DSDESC
        ldy #0
        jmp own
@have:  rts
@err:   pha
        jsr CLRCHN
        lda #CMDLA
        jsr CLOSE
        pla
        jmp io_error

ds_number:
        jsr ds_read
        lda DSDESC + 1
        sta INDEX1
        lda DSDESC + 2
        sta INDEX1 + 1
        ldy #0
        jsr FETCH1
        and #$0f
        sta SYNTMP
        asl
        asl
        adc SYNTMP
        asl
        sta SYNTMP
        iny
        jsr FETCH1
        and #$0f
        clc
        adc SYNTMP
        tay
        lda #0
        sta VALTYP
        jmp sngflt

ds_string:
        jsr ds_read
        lda DSDESC + 1
        sta FRESPC
        lda DSDESC + 2
        sta FRESPC + 1
        lda DSDESC
        jmp push_temp

        .segment "RODATA"

ok_word:
        .byte "OK", $0d, 0
sure_word:
        .byte "ARE YOU SURE? ", 0
