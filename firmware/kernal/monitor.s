; monitor.s: placeholder until the machine-language monitor lands.
        .include "kernal.inc"
        .export monitor_entry, brk_default
        .segment "CODE"
brk_default:
        jmp IRQ_EXIT
monitor_entry:
        jmp $8003
