// Shared pieces of the Monitor's files: output helpers, the line parser and
// the command entry points.
#pragma once
#include <array>
#include <cstdint>

#include "core/machine.h"
#include "host/host.h"

// --- Output (commands.cpp) -------------------------------------------------
// printf-style teletype output on the text screen.
void mon_print(Host& host, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void mon_newline(Host& host);
// "  ^ ERROR" on a line of its own.
void mon_error(Host& host);
// Reads a line of at most kMonitorLineMax characters at the cursor (with
// history when `history` is set) and normalises it into out.
void mon_read_normalised(Machine& m, Host& host, char* out, bool history);
// The register line and the disassembly of the instruction at PC.
void show_registers(Machine& m, Host& host);
// Formats the register line (without newline) into out (at least 96 bytes).
void format_register_line(Machine& m, char* out);
// The SoundDriver hears $FF11 = 0; the TED register keeps its value.
void mon_silence(Machine& m);

// --- Line parsing (line.cpp) -----------------------------------------------
// Normalises a typed line: upper case, blanks kept only as separators (as a
// comma), at most kMonitorLineMax characters; out holds kMonitorLineMax + 1.
void normalise_line(const char* in, char* out);
// Splits ms.cmd_line after the command letters (the first `skip` characters)
// into parameters at commas. False when a parameter is empty (two commas in a
// row, a comma first or last) or there are too many.
bool split_params(MonitorState& ms, int skip);
// Parameter i: its first character and its length (up to the next comma).
const char* param_text(const MonitorState& ms, int i);
int param_length(const MonitorState& ms, int i);
// 1 to max_digits hex digits, nothing else.
bool parse_hex(const char* p, int len, int max_digits, uint16_t& value);
bool param_hex(const MonitorState& ms, int i, int max_digits, uint16_t& value);
// Parameter i as "=address": true and the address when it starts with "=";
// an "=" without digits leaves has_value false.
bool param_is_assign(const MonitorState& ms, int i);
bool param_assign_value(const MonitorState& ms, int i, bool& has_value, uint16_t& value);

enum class RangeUse : uint8_t {
    wrapping,       // C, F, M, S: end may lie below the start (the count wraps)
    forward,        // D, U: end below the start is an error
    exclusive,      // W: end is exclusive
};
struct Range {
    uint16_t start;
    uint16_t end;           // inclusive (exclusive for W)
    uint32_t count;         // bytes: 1-65536 (W: 0-65535)
};
// Parameters i (start) and i + 1 (end address, or L and a length). An "L"
// without digits is a length of 0 when `empty_length_ok`, else an error.
bool parse_range(const MonitorState& ms, int i, RangeUse use, bool empty_length_ok, Range& r);
// Parameters of D and U: [start] [end | L length]; without a start the
// listing continues at `from`, without an end it covers `default_bytes`
// (clipped at $FFFF).
bool parse_listing_range(const MonitorState& ms, uint16_t from, uint32_t default_bytes, Range& r);
// Parameters from i on as bytes (1 or 2 hex digits) into ms.scratch.
bool parse_bytes(MonitorState& ms, int first);

// --- Disassembler and assembler (opcodes.cpp) ------------------------------
constexpr int kDisasmEntryBytes = 16;
constexpr uint8_t kOperandDigit = 0xFE;   // template: one hex digit of an operand byte
constexpr uint8_t kBranchDigit = 0xFD;    // template: one hex digit of a branch target
// Per opcode: mnemonic padded to 8, operand template padded to 7, a 0.
extern const std::array<std::array<uint8_t, kDisasmEntryBytes>, 256> disasm_table;
// Per opcode: instruction length 1-3, and the kind of effective address the
// register display shows (0 none, 1 (zp,X), 2 (zp),Y, 3 zp, 4 zp,X, 5 zp,Y,
// 6 abs, 7 abs,Y, 8 abs,X, 9 (abs)).
extern const std::array<uint8_t, 256> length_table;
extern const std::array<uint8_t, 256> ea_mode_table;

// One disassembly line for the instruction at addr into out (at least 64
// bytes, no CR LF): 27 characters, with show_ea the effective-address column.
// Returns the address of the next instruction.
uint16_t format_disassembly(Machine& m, uint16_t addr, bool show_ea, char* out);
// Prints it on the text screen followed by CR LF.
uint16_t disassemble_line(Machine& m, Host& host, uint16_t addr, bool show_ea);

// Assembles one normalised source line at addr: the bytes and their count
// (0 when the line matches no instruction or a branch is out of range).
int assemble_instruction(const char* line, uint16_t addr, uint8_t out[3]);

// --- Commands ----------------------------------------------------------------
void cmd_assemble(Machine& m, Host& host);       // A
void cmd_unassemble(Machine& m, Host& host);     // U
void cmd_go(Machine& m, Host& host);             // G, GL
void cmd_proceed(Machine& m, Host& host);        // P
void cmd_trace(Machine& m, Host& host);          // T
void cmd_watch(Machine& m, Host& host);          // O
void cmd_cycle(Machine& m, Host& host);          // Y
void cmd_view(Machine& m, Host& host);           // V
void cmd_zoom(Machine& m, Host& host);           // Z
void cmd_ted_state(Machine& m, Host& host);      // X
void cmd_dump(Machine& m, Host& host);           // D (also used by X)
// Y left the CPU inside an instruction: run it to its end (not counted).
void finish_current_instruction(Machine& m, Host& host);

// --- Screen switching (run.cpp) --------------------------------------------
void save_text_screen(Machine& m, Host& host);
void restore_text_screen(Machine& m, Host& host);
// Text mode of the Monitor: 25 lines when zoom is 1, else 50.
void monitor_text_mode(Machine& m, Host& host, bool clear);
