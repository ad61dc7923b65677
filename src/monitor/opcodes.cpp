// Monitor disassembler and assembler. Both work from disasm_table, which is
// built at compile time from the CPU's opcode map (mnemonic and addressing
// mode per opcode), so the assembler accepts exactly what the disassembler
// prints, undocumented opcodes included.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/bus.h"
#include "cpu/opcodes.h"
#include "monitor/monitor_internal.h"

namespace {

using cpu::Mode;

// Operand templates by addressing mode: n is one hex digit of an operand
// byte, r one of a branch target.
struct ModeInfo {
    const char* operand;
    uint8_t length;
    uint8_t ea_mode;
};
constexpr ModeInfo mode_info(Mode mode) {
    switch (mode) {
    case Mode::imp: return {"", 1, 0};
    case Mode::imm: return {"#$nn", 2, 0};
    case Mode::zp: return {"$nn", 2, 3};
    case Mode::zpx: return {"$nn,X", 2, 4};
    case Mode::zpy: return {"$nn,Y", 2, 5};
    case Mode::abs: return {"$nnnn", 3, 6};
    case Mode::abx: return {"$nnnn,X", 3, 8};
    case Mode::aby: return {"$nnnn,Y", 3, 7};
    case Mode::izx: return {"($nn,X)", 2, 1};
    case Mode::izy: return {"($nn),Y", 2, 2};
    case Mode::ind: return {"($nnnn)", 3, 9};
    case Mode::rel: return {"$rrrr", 2, 0};
    }
    return {"", 1, 0};
}

constexpr std::array<std::array<uint8_t, kDisasmEntryBytes>, 256> build_disasm_table() {
    std::array<std::array<uint8_t, kDisasmEntryBytes>, 256> t{};
    for (int op = 0; op < 256; ++op) {
        auto& e = t[op];
        for (int i = 0; i < kDisasmEntryBytes - 1; ++i) e[i] = ' ';
        e[kDisasmEntryBytes - 1] = 0;
        const char* name = cpu::kOpcodeMap[op].mnemonic;
        for (int i = 0; name[i] && i < 8; ++i) e[i] = static_cast<uint8_t>(name[i]);
        const char* operand = mode_info(cpu::kOpcodeMap[op].mode).operand;
        for (int i = 0; operand[i] && i < 7; ++i) {
            char c = operand[i];
            e[8 + i] = c == 'n' ? kOperandDigit : c == 'r' ? kBranchDigit : static_cast<uint8_t>(c);
        }
    }
    return t;
}

constexpr std::array<uint8_t, 256> build_length_table() {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = mode_info(cpu::kOpcodeMap[op].mode).length;
    return t;
}

constexpr std::array<uint8_t, 256> build_ea_mode_table() {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = mode_info(cpu::kOpcodeMap[op].mode).ea_mode;
    t[0x20] = 0;  // JSR and JMP show no effective address: the target is the operand
    t[0x4C] = 0;
    return t;
}

constexpr char kHex[] = "0123456789ABCDEF";

uint16_t word(uint8_t lo, uint8_t hi) { return static_cast<uint16_t>(lo | hi << 8); }

// The effective address of the instruction at PC with the current X and Y.
uint16_t effective_address(Machine& m, uint8_t ea_mode, uint8_t z, uint16_t w) {
    const CpuCore& c = m.cpu;
    switch (ea_mode) {
    case 1: {
        uint8_t t = static_cast<uint8_t>(z + c.X);
        return word(read_byte(m, t), read_byte(m, static_cast<uint8_t>(t + 1)));
    }
    case 2:
        return static_cast<uint16_t>(word(read_byte(m, z), read_byte(m, static_cast<uint8_t>(z + 1))) + c.Y);
    case 3: return z;
    case 4: return static_cast<uint8_t>(z + c.X);
    case 5: return static_cast<uint8_t>(z + c.Y);
    case 6: return w;
    case 7: return static_cast<uint16_t>(w + c.Y);
    case 8: return static_cast<uint16_t>(w + c.X);
    case 9:  // JMP (ind): the high byte comes from the same page
        return word(read_byte(m, w), read_byte(m, static_cast<uint16_t>((w & 0xFF00) | ((w + 1) & 0xFF))));
    default: return 0;
    }
}

}  // namespace

const std::array<std::array<uint8_t, kDisasmEntryBytes>, 256> disasm_table = build_disasm_table();
const std::array<uint8_t, 256> length_table = build_length_table();
const std::array<uint8_t, 256> ea_mode_table = build_ea_mode_table();

uint16_t format_disassembly(Machine& m, uint16_t addr, bool show_ea, char* out) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = read_byte(m, static_cast<uint16_t>(addr + i));
    const uint8_t op = b[0];
    const int len = length_table[op];
    char* p = out;
    p += std::sprintf(p, "%04X ", addr);
    for (int i = 0; i < 3; ++i) {
        if (i < len) p += std::sprintf(p, "%02X", b[i]);
        else p += std::sprintf(p, "  ");
    }
    *p++ = ' ';
    // Operand bytes in template order: the high byte first for three bytes.
    uint8_t operand[2] = {len == 3 ? b[2] : b[1], b[1]};
    int next_operand = 0;
    const auto& e = disasm_table[op];
    for (int i = 0; i < kDisasmEntryBytes - 1;) {
        if (e[i] == kOperandDigit) {
            uint8_t v = operand[next_operand++ & 1];
            *p++ = kHex[v >> 4];
            *p++ = kHex[v & 15];
            i += 2;
        } else if (e[i] == kBranchDigit) {
            uint16_t target = static_cast<uint16_t>(addr + 2 + static_cast<int8_t>(b[1]));
            p += std::sprintf(p, "%04X", target);
            i += 4;
        } else {
            *p++ = static_cast<char>(e[i++]);
        }
    }
    *p = 0;
    if (show_ea) {
        p += std::sprintf(p, "%17s", "");
        uint8_t mode = ea_mode_table[op];
        if (mode != 0) {
            uint16_t ea = effective_address(m, mode, b[1], word(b[1], b[2]));
            std::sprintf(p, "(%04X)=%02X", ea, read_byte(m, ea));
        }
    }
    return static_cast<uint16_t>(addr + len);
}

uint16_t disassemble_line(Machine& m, Host& host, uint16_t addr, bool show_ea) {
    char line[80];
    uint16_t next = format_disassembly(m, addr, show_ea, line);
    text_write_line(host.text, line);
    return next;
}

namespace {

bool is_hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
int hex_value(uint8_t c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

int hex_at(const char* s, int digits) {
    int v = 0;
    for (int i = 0; i < digits; ++i) v = v << 4 | hex_value(static_cast<uint8_t>(s[i]));
    return v;
}

// The table entry of an opcode with its blanks removed, NUL-terminated.
void compact_entry(int op, uint8_t out[kDisasmEntryBytes]) {
    int n = 0;
    for (int i = 0; i < kDisasmEntryBytes - 1; ++i)
        if (disasm_table[op][i] != ' ') out[n++] = disasm_table[op][i];
    out[n] = 0;
}

}  // namespace

// The typed line becomes a pattern: hex digits right after a "$" turn into
// the operand placeholder, so "LDA#$12" reads as the template "LDA#$nn". The
// lowest opcode whose compacted entry equals the pattern is chosen. A pattern
// that first differs from an entry inside its branch-target field is a
// branch; its target must be exactly four hex digits within reach.
int assemble_instruction(const char* line, uint16_t addr, uint8_t out[3]) {
    uint8_t pattern[kMonitorLineMax + 1];
    int len = 0;
    int operand_at = -1;  // position after the last "$"
    while (line[len] && len < kMonitorLineMax) {
        pattern[len] = static_cast<uint8_t>(line[len]);
        ++len;
    }
    pattern[len] = 0;
    for (int i = 0; i < len; ++i) {
        if (pattern[i] != '$') continue;
        operand_at = i + 1;
        int j = i + 1;
        while (j < len && is_hex_digit(pattern[j])) pattern[j++] = kOperandDigit;
        i = j - 1;
    }
    for (int op = 0; op < 256; ++op) {
        uint8_t entry[kDisasmEntryBytes];
        compact_entry(op, entry);
        int k = 0;
        while (k <= len && pattern[k] == entry[k] && entry[k] != 0) ++k;
        if (k <= len && pattern[k] == entry[k]) {  // equal, terminators included
            const int n = length_table[op];
            out[0] = static_cast<uint8_t>(op);
            if (n == 2) out[1] = static_cast<uint8_t>(hex_at(line + operand_at, 2));
            if (n == 3) {
                int w = hex_at(line + operand_at, 4);
                out[1] = static_cast<uint8_t>(w);
                out[2] = static_cast<uint8_t>(w >> 8);
            }
            return n;
        }
        if (entry[k] != kBranchDigit) continue;
        // A branch: "$" and four hex digits, nothing after them.
        if (operand_at < 0 || operand_at + 4 != len) return 0;
        for (int i = 0; i < 4; ++i)
            if (!is_hex_digit(static_cast<uint8_t>(line[operand_at + i]))) return 0;
        int target = hex_at(line + operand_at, 4);
        int offset = target - ((addr + 2) & 0xFFFF);
        // The reach wraps around the 64 KB space like the CPU's PC does.
        if (offset > 0x7FFF) offset -= 0x10000;
        if (offset < -0x8000) offset += 0x10000;
        if (offset < -128 || offset > 127) return 0;
        out[0] = static_cast<uint8_t>(op);
        out[1] = static_cast<uint8_t>(offset);
        return 2;
    }
    return 0;
}

// A [address]: assemble line by line until an empty line.
void cmd_assemble(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    if (ms.param_count > 1) return mon_error(host);
    if (ms.param_count == 1 && !param_hex(ms, 0, 4, ms.asm_address)) return mon_error(host);
    TextScreen& ts = host.text;
    for (;;) {
        mon_print(host, "%04X ", ms.asm_address);
        char line[kMonitorLineMax + 1];
        mon_read_normalised(m, host, line, true);
        mon_newline(host);
        if (!line[0]) return;
        uint8_t bytes[3];
        int n = assemble_instruction(line, ms.asm_address, bytes);
        if (n == 0) {
            mon_print(host, "   ");
            mon_error(host);
            continue;
        }
        for (int i = 0; i < n; ++i) write_byte(m, static_cast<uint16_t>(ms.asm_address + i), bytes[i]);
        // The listing replaces the typed line.
        text_set_cursor(ts, ts.cursor_row - 1, 0);
        int row = ts.cursor_row;
        ms.asm_address = disassemble_line(m, host, ms.asm_address, false);
        for (int c = 27; c < kTextCols; ++c) text_put_cell(ts, row, c, ' ', text_attr_at(ts, row, c));
    }
}

bool parse_listing_range(const MonitorState& ms, uint16_t from, uint32_t default_bytes, Range& r) {
    if (ms.param_count > 2) return false;
    if (ms.param_count == 2) return parse_range(ms, 0, RangeUse::forward, false, r);
    r.start = from;
    if (ms.param_count == 1) {
        const char* p = param_text(ms, 0);
        int len = param_length(ms, 0);
        if (p[0] == 'L') {
            uint16_t length;
            if (!parse_hex(p + 1, len - 1, 4, length)) return false;
            uint32_t end = static_cast<uint32_t>(from) + length - 1;
            if (length == 0 && from != 0) return false;
            if (end > 0xFFFF && length != 0) return false;
            r.end = static_cast<uint16_t>(end);
            r.count = static_cast<uint32_t>(r.end - r.start) + 1;
            return true;
        }
        if (!parse_hex(p, len, 4, r.start)) return false;
    }
    uint32_t end = r.start + default_bytes - 1;
    r.end = static_cast<uint16_t>(end > 0xFFFF ? 0xFFFF : end);
    r.count = static_cast<uint32_t>(r.end - r.start) + 1;
    return true;
}

// U [range]: list instructions whose first byte lies in the range.
void cmd_unassemble(Machine& m, Host& host) {
    MonitorState& ms = m.monitor;
    Range r;
    if (!parse_listing_range(ms, ms.list_address, 32, r)) return mon_error(host);
    uint32_t pos = r.start;
    while (pos <= r.end) {
        disassemble_line(m, host, static_cast<uint16_t>(pos), false);
        pos += length_table[read_byte(m, static_cast<uint16_t>(pos))];
        host.poll_events(m);
        if (m.keyboard.break_count) break;
    }
    ms.list_address = static_cast<uint16_t>(pos);
}
