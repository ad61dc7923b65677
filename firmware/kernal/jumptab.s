; jumptab.s: the KERNAL jump table $FF49-$FFF3, the release byte at $FF80,
; the reset stub at $FFF6 and the hardware vectors.
; Entries marked (v) go through the RAM vectors at $0318-$0331.

        .include "kernal.inc"

        .import cint, ioinit, ramtas, restor, vector, setmsg, second_impl
        .import tksa_impl, memtop, membot, scnkey, settmo, acptr_impl, ciout_impl
        .import untlk_impl, unlsn_impl, listen_impl, talk_impl, readst, setlfs
        .import setnam, load_entry, save_entry, settim, rdtim, udtim
        .import screen_size, plot, iobase, ed_print, primm, monitor_entry
        .import defkey_impl, kernal_cold

        .segment "JUMPTAB"
; $FF40
        .res 9, $ff
; $FF49
        jmp defkey_impl         ; DEFKEY
        jmp ed_print            ; PRINT
        jmp primm               ; PRIMM
        jmp monitor_entry       ; MONITOR
        .res $ff80 - $ff55, $ff
; $FF80: release byte, bit 7 = PAL
        .byte $85
; $FF81
        jmp cint                ; CINT
        jmp ioinit              ; IOINIT
        jmp ramtas              ; RAMTAS
        jmp restor              ; RESTOR
        jmp vector              ; VECTOR
        jmp setmsg              ; SETMSG
        jmp second_impl         ; SECOND
        jmp tksa_impl           ; TKSA
        jmp memtop              ; MEMTOP
        jmp membot              ; MEMBOT
        jmp scnkey              ; SCNKEY
        jmp settmo              ; SETTMO
        jmp acptr_impl          ; ACPTR
        jmp ciout_impl          ; CIOUT
        jmp untlk_impl          ; UNTLK
        jmp unlsn_impl          ; UNLSN
        jmp listen_impl         ; LISTEN
        jmp talk_impl           ; TALK
        jmp readst              ; READST
        jmp setlfs              ; SETLFS
        jmp setnam              ; SETNAM
        jmp (IOPEN)             ; OPEN (v)
        jmp (ICLOSE)            ; CLOSE (v)
        jmp (ICHKIN)            ; CHKIN (v)
        jmp (ICKOUT)            ; CHKOUT (v)
        jmp (ICLRCH)            ; CLRCHN (v)
        jmp (IBASIN)            ; CHRIN (v)
        jmp (IBSOUT)            ; CHROUT (v)
        jmp load_entry          ; LOAD (v)
        jmp save_entry          ; SAVE (v)
        jmp settim              ; SETTIM
        jmp rdtim               ; RDTIM
        jmp (ISTOP)             ; STOP (v)
        jmp (IGETIN)            ; GETIN (v)
        jmp (ICLALL)            ; CLALL (v)
        jmp udtim               ; UDTIM
        jmp screen_size         ; SCREEN
        jmp plot                ; PLOT
        jmp iobase              ; IOBASE

        .segment "VECTORS"
; $FFF6: reset stub (also copied below the ROM): switch the ROM in, start.
        sta TED_ROMSEL
        jmp kernal_cold         ; its operand doubles as the NMI vector
        .word $fff6             ; RESET
        .word IRQ_ENTRY         ; IRQ/BRK
