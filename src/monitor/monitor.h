// Monitor: the built-in machine-language debugger on the host's text screen.
//
// Entered from the main loop at an instruction boundary (F9), it inspects and
// changes memory and registers, assembles and disassembles (undocumented
// opcodes included), loads and saves memory blocks as files, and runs the
// machine under control: breakpoints, watchpoints, tracing with hidden
// interrupts, single TED cycles. It returns to the main loop with Q.
//
// In: typed lines from the host key queue; the machine through read_byte /
// write_byte (L and W use RAM directly); the TED and CPU stepped through
// ted_slot and step_one_cycle. Out: text on the host's TextScreen, files.
//
// Files: commands.cpp (command loop and the memory commands), line.cpp
// (normalisation, parameters, numbers, ranges), opcodes.cpp (the opcode
// table, disassembler, assembler), run.cpp (the commands that run the machine,
// screen switching).
#pragma once
#include <cstdint>

#include "host/textscreen.h"

struct Machine;
class Host;

constexpr int kMonitorLineMax = 61;          // characters of a command line
constexpr int kMonitorParamsMax = 30;
constexpr int kMonitorFileNameMax = 60;
constexpr int kStopListMax = 32;

struct MonitorState {
    uint16_t asm_address;       // where the next A assembles
    uint16_t dump_address;      // where the next D starts
    uint16_t list_address;      // where the next U starts
    char file_name[kMonitorFileNameMax + 1];  // used by L and W, set by N
    uint8_t zoom;               // 1: 25 text lines (8x16 font), 0: 50 lines (8x8 font)

    // Breakpoints (G, P, T's hidden interrupts), watched addresses (O); for GL
    // the first word is the raster line.
    uint16_t stop_count;
    uint16_t stop_list[kStopListMax];

    // The current command line after normalisation and its parameters.
    char cmd_line[kMonitorLineMax + 1];
    uint8_t param_count;
    uint8_t param_start[kMonitorParamsMax];

    // Data bytes of E, F, S (pattern).
    uint8_t scratch_count;
    uint8_t scratch[kMonitorParamsMax];

    uint16_t PrevPC;            // O: PC at the start of the instruction being executed
    bool mid_instruction;       // Y left the CPU inside an instruction

    // The text screen while the emulated screen is shown (G, P, O, V).
    uint8_t saved_text[kTextBytes];
    uint8_t saved_cursor_row;
    uint8_t saved_cursor_col;

    LineHistory history;        // earlier command lines (Up / Down)
};

void monitor_power_on(Machine& m);
// The Monitor's body: called by the main loop for enter_monitor after
// finish_instruction; returns on Q.
void run_monitor(Machine& m, Host& host);
// Watchpoint check of write_byte while watch_armed is set: a write to an
// address of stop_list disarms the watch (the write itself goes ahead).
void monitor_write_watch(Machine& m, uint16_t addr);
