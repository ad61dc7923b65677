; init.s: ROM header, cold start, warm start and the routines copied to RAM.
; Cold start (from the KERNAL's reset): BASIC's RAM vectors $0300-$0311,
; CHRGET and the fetch helpers at $0473-$04E0, USR and RND set-up, the
; PRINT USING symbols, memory
; bounds from MEMBOT/MEMTOP, the banner with the free bytes, NEW, the cold
; starts of the function ROM and cartridges (PHOENIX), then READY.
; The fetch helpers read a byte of RAM that may lie under the ROM: they
; switch RAM in with interrupts held off, read, and switch the ROM back.

        .include "basic.inc"

        .export chrget_tail, basic_vectors, basic_vectors_len
        .import ready, main_default, crunch_default, qplop_default
        .import gone_default, eval_default, error_default
        .import escape_crunch, escape_list, escape_exec
        .import scratch, strout, linprt_ax, fcerr, warm_clear

        .import __RAMCODE_LOAD__, __RAMCODE_RUN__, __RAMCODE_SIZE__

        .segment "HEADER"
        jmp cold_start          ; $8000
        jmp warm_start          ; $8003
        .byte 0                 ; module number: not autostarting
        .byte "CBM"

        .segment "CODE"

cold_start:
        ldx #$fa
        txs
        cld
        ldx #basic_vectors_len - 1
@vec:   lda basic_vectors,x
        sta IERROR,x
        dex
        bpl @vec
        ldx #<(__RAMCODE_SIZE__ - 1)
@ram:   lda __RAMCODE_LOAD__,x
        sta __RAMCODE_RUN__,x
        dex
        bpl @ram
        lda #$4c                ; JMP opcodes of USR and of the dispatch cell
        sta USRPOK
        sta JMPER
        lda #<fcerr
        sta USRPOK + 1
        lda #>fcerr
        sta USRPOK + 2
        ldx #4
@seed:  lda rnd_seed,x
        sta RNDX,x
        dex
        bpl @seed
        lda #0
        sta GRAPHM
        sta MVDFLG
        sta TRCFLG
        sta AUTINC
        sta AUTINC + 1
        sta DSDESC
        sta TRAPBUSY
        lda #$ff
        sta TRAPNO + 1
        sta ERRNUM
        sta ERRLIN
        sta ERRLIN + 1
        ; program text starts one byte above the bottom of memory
        sec
        jsr MEMBOT
        inx
        bne @bot
        iny
@bot:   stx TXTTAB
        sty TXTTAB + 1
        sec
        jsr MEMTOP
        stx MEMSIZ
        sty MEMSIZ + 1
        ldx #3
@pu:    lda pudef_default,x
        sta PUSYMS,x
        dex
        bpl @pu
        jsr scratch
        lda #<banner
        ldy #>banner
        jsr strout
        lda MEMSIZ
        sec
        sbc TXTTAB
        tax
        lda MEMSIZ + 1
        sbc TXTTAB + 1
        jsr linprt_ax
        lda #<bytes_free
        ldy #>bytes_free
        jsr strout
        jsr PHOENIX
        jmp ready

; Warm start: back to the default channels, keep the program, READY.
warm_start:
        ldx #$fa
        txs
        cld
        jsr warm_clear
        jmp ready

; The part of CHRGET that runs in ROM: give back Y, classify the character.
; Z=1 for end of statement (0 or ':'), C=0 for a digit; blanks are skipped.
chrget_tail:
        ldy CHRSAV
        cmp #':'
        bcs @done
        cmp #' '
        beq @blank
        sec
        sbc #'0'
        sec
        sbc #$d0
@done:  rts
@blank: jmp CHRGET

        .segment "RODATA"

basic_vectors:
        .word error_default     ; IERROR
        .word main_default      ; IMAIN
        .word crunch_default    ; ICRNCH
        .word qplop_default     ; IQPLOP
        .word gone_default      ; IGONE
        .word eval_default      ; IEVAL
        .word escape_crunch     ; IESCLK
        .word escape_list       ; IESCPR
        .word escape_exec       ; IESCEX
basic_vectors_len = * - basic_vectors

banner: .byte $93, $0d, " TEDBOX BASIC V3.5 ", 0
bytes_free:
        .byte " BYTES FREE", $0d, 0
rnd_seed:
        .byte $80, $4f, $c7, $52, $58
pudef_default:                  ; PRINT USING: filler, comma, point, dollar
        .byte " ,.$"

; ---------------------------------------------------------------------------
; Copied to $0473 at cold start.
        .segment "RAMCODE"

ram_chrget:                     ; $0473: advance, then fetch
        inc TXTPTR
        bne ram_chrgot
        inc TXTPTR + 1
ram_chrgot:                     ; $0479: fetch the character at TXTPTR
        sty CHRSAV
        ldy #0
        sei
        sta TED_RAMSEL
        lda (TXTPTR),y
        sta TED_ROMSEL
        cli
        jmp chrget_tail
        .res FETCH1 - CHRGET - (* - ram_chrget), $ea

; LDA (zp),Y from RAM, flags as for LDA; A and the flags are the only changes.
.macro fetch_from zp
        sei
        sta TED_RAMSEL
        lda (zp),y
        sta TED_ROMSEL
        cli
        rts
.endmacro
ram_fetch1:     fetch_from INDEX1       ; $0494
ram_fetch2:     fetch_from INDEX2       ; $049F
ram_fettxt:     fetch_from TXTPTR       ; $04AA
ram_fetvar:     fetch_from VARPNT       ; $04B5
ram_fetlow:     fetch_from LOWTR        ; $04C0
ram_fetfnd:     fetch_from FNDPNT       ; $04CB
ram_fetdat:     fetch_from HIGHTR       ; $04D6
ram_end:

        .assert ram_chrget = CHRGET, error, "CHRGET misplaced"
        .assert ram_chrgot = CHRGOT, error, "CHRGOT misplaced"
        .assert ram_fetch1 = FETCH1, error, "FETCH1 misplaced"
        .assert ram_fetch2 = FETCH2, error, "FETCH2 misplaced"
        .assert ram_fettxt = FETTXT, error, "FETTXT misplaced"
        .assert ram_fetvar = FETVAR, error, "FETVAR misplaced"
        .assert ram_fetlow = FETLOW, error, "FETLOW misplaced"
        .assert ram_fetfnd = FETFND, error, "FETFND misplaced"
        .assert ram_fetdat = FETDAT, error, "FETDAT misplaced"
        .assert ram_end <= ERRNUM, error, "RAM routines too long"
