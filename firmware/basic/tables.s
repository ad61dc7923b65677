; tables.s: statement and function dispatch tables (address - 1, for RTS).
; Statements: tokens $80-$A2, then $D5-$FA. Functions: tokens $B4-$D4
; ($CB is GO, not a function). The graphics statements and RDOT go to the
; KERNAL's GFX_ entries, which run them in the function ROM (gfxcall.s).

        .include "basic.inc"

        .export stmt_table, fn_table
        .import st_end, st_for, st_next, st_data, st_inputn, st_input, st_dim
        .import st_read, st_let, st_goto, st_run, st_if, st_restore, st_gosub
        .import st_return, st_rem, st_stop, st_on, st_wait, st_load, st_save
        .import st_verify, st_def, st_poke, st_printn, st_print, st_cont
        .import st_list, st_clr, st_cmd, st_sys, st_open, st_close, st_get
        .import st_new, st_else, st_resume, st_trap, st_tron, st_troff
        .forceimport st_graphic, st_scnclr, st_char, fn_rgr ; the text-mode fallbacks of gfxcall.s
        .import st_sound, st_vol, st_auto, st_pudef, st_nograph
        .import st_color, st_help, st_do, st_loop, st_exit
        .import st_directory, st_dsave, st_dload, st_header, st_scratch
        .import st_collect, st_copy, st_rename, st_backup, st_delete
        .import st_renumber, st_key, st_monitor, syntax_error
        .import fn_sgn, fn_int, fn_abs, fn_usr, fn_fre, fn_pos, fn_sqr, fn_rnd
        .import fn_log, fn_exp, fn_cos, fn_sin, fn_tan, fn_atn, fn_peek
        .import fn_len, fn_str, fn_val, fn_asc, fn_chr, fn_left, fn_right
        .import fn_mid, fn_rclr, fn_rlum, fn_joy, fn_rdot, fn_dec
        .import fn_hex, fn_err, fn_instr

        .segment "RODATA"

stmt_table:
        .word st_end - 1, st_for - 1, st_next - 1, st_data - 1         ; $80
        .word st_inputn - 1, st_input - 1, st_dim - 1, st_read - 1
        .word st_let - 1, st_goto - 1, st_run - 1, st_if - 1           ; $88
        .word st_restore - 1, st_gosub - 1, st_return - 1, st_rem - 1
        .word st_stop - 1, st_on - 1, st_wait - 1, st_load - 1         ; $90
        .word st_save - 1, st_verify - 1, st_def - 1, st_poke - 1
        .word st_printn - 1, st_print - 1, st_cont - 1, st_list - 1    ; $98
        .word st_clr - 1, st_cmd - 1, st_sys - 1, st_open - 1
        .word st_close - 1, st_get - 1, st_new - 1                     ; $A0
        ; $D5
        .word st_else - 1, st_resume - 1, st_trap - 1
        .word st_tron - 1, st_troff - 1, st_sound - 1, st_vol - 1      ; $D8
        .word st_auto - 1, st_pudef - 1, GFX_GRAPHIC - 1, GFX_PAINT - 1
        .word GFX_CHAR - 1, GFX_BOX - 1, GFX_CIRCLE - 1, GFX_GSHAPE - 1    ; $E0 CHAR BOX CIRCLE GSHAPE
        .word GFX_SSHAPE - 1, GFX_DRAW - 1, GFX_LOCATE - 1, st_color - 1  ; SSHAPE DRAW LOCATE COLOR
        .word GFX_SCNCLR - 1, GFX_SCALE - 1, st_help - 1, st_do - 1  ; $E8 SCNCLR SCALE HELP DO
        .word st_loop - 1, st_exit - 1, st_directory - 1, st_dsave - 1
        .word st_dload - 1, st_header - 1, st_scratch - 1, st_collect - 1 ; $F0
        .word st_copy - 1, st_rename - 1, st_backup - 1, st_delete - 1
        .word st_renumber - 1, st_key - 1, st_monitor - 1              ; $F8
stmt_table_end:
        .assert stmt_table_end - stmt_table = 2 * (35 + 38), error, "statement table size"

fn_table:
        .word fn_sgn - 1, fn_int - 1, fn_abs - 1, fn_usr - 1           ; $B4
        .word fn_fre - 1, fn_pos - 1, fn_sqr - 1, fn_rnd - 1
        .word fn_log - 1, fn_exp - 1, fn_cos - 1, fn_sin - 1           ; $BC
        .word fn_tan - 1, fn_atn - 1, fn_peek - 1, fn_len - 1
        .word fn_str - 1, fn_val - 1, fn_asc - 1, fn_chr - 1           ; $C4
        .word fn_left - 1, fn_right - 1, fn_mid - 1, syntax_error - 1
        .word GFX_RGR - 1, fn_rclr - 1, fn_rlum - 1, fn_joy - 1         ; $CC
        .word GFX_RDOT - 1, fn_dec - 1, fn_hex - 1, fn_err - 1
        .word fn_instr - 1                                             ; $D4
fn_table_end:
        .assert fn_table_end - fn_table = 2 * 33, error, "function table size"
