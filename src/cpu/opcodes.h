// The 7501/8501 opcode map: for each of the 256 opcodes its mnemonic (the
// names the Monitor's disassembler prints, undocumented ones included) and its
// addressing mode. Everything else about an opcode follows from these two
// columns: the kind of instruction (read, store, read-modify-write, ...), its
// cycle sequence (step_graph.h) and its operation (operations.h).
#pragma once
#include <cstdint>
#include <string_view>

namespace cpu {

// izx is (zp,X) and izy is (zp),Y; ind occurs only for JMP at $6C. imp also covers the accumulator
// shifts, the stack instructions, BRK, RTS, RTI and JAM, while JSR is entered as abs.
enum class Mode : uint8_t { imp, imm, zp, zpx, zpy, abs, abx, aby, izx, izy, ind, rel };

// The operation of an opcode. The four NOP names of the map (NOP, NOP1, NOP2,
// NOP3) are one operation: they differ only in their addressing mode.
enum class Op : uint8_t {
    // The order of this list carries meaning: kind_of tests ranges of it, and kOpNames is indexed
    // by it. A new operation goes inside its group, with its name at the same place in kOpNames.
    // none holds index 0, paired with the empty name, and no opcode maps to it.
    none,
    // read: the operation takes the operand byte
    ORA, AND, EOR, ADC, SBC, CMP, CPX, CPY, BIT, LDA, LDX, LDY, LDXLDA, LAS,
    // These six appear in the map with immediate operands only, yet they count as reads. SBX
    // closes the read range, so a read operation added after it would be classed as something else
    // unless kind_of changes too.
    ANC, ANDLSR, ANDROR, TXAAND, LXA, SBX,
    // store: the last cycle writes a register value
    STA, STX, STY, STXSTA, SHA, SHX, SHY, SHS,
    // read-modify-write (ASL, LSR, ROL, ROR also in accumulator form)
    ASL, LSR, ROL, ROR, INC, DEC, ASLORA, ROLAND, LSREOR, RORADC, DECCMP, INCSBC,
    // implied
    CLC, SEC, CLI, SEI, CLV, CLD, SED, TAX, TXA, TAY, TYA, TSX, TXS,
    // NOP sits just after DEY, outside the implied range, because it has a kind of its own: the
    // map uses it with imp, imm, zp, zpx, abs and abx.
    INX, INY, DEX, DEY, NOP,
    // branches
    BPL, BMI, BVC, BVS, BCC, BCS, BNE, BEQ,
    // stack, jumps, interrupts
    BRK, JSR, RTS, RTI, PHP, PHA, PLP, PLA, JMP, JAM,
    // Not an operation: it gives the length of kOpNames and doubles as the "no such mnemonic"
    // result of op_from_mnemonic.
    count
};

// Decides the family an operation belongs to, without regard to its addressing mode.
enum class Kind : uint8_t { read, store, rmw, implied, nop, branch, other };

// Works by comparing positions in Op, so both ends of a range are included. LAS lies between ORA
// and SBX and gives read. The accumulator shifts give rmw as well: opcode $0A is ASL with mode
// imp, so a caller must look at the mode to tell it from ASL on memory.
constexpr Kind kind_of(Op op) {
    if (op >= Op::ORA && op <= Op::SBX) return Kind::read;
    if (op >= Op::STA && op <= Op::SHS) return Kind::store;
    if (op >= Op::ASL && op <= Op::INCSBC) return Kind::rmw;
    if (op == Op::NOP) return Kind::nop;
    if (op >= Op::CLC && op <= Op::DEY) return Kind::implied;
    if (op >= Op::BPL && op <= Op::BEQ) return Kind::branch;
    // Reached by the stack, jump and interrupt operations and JAM, and also by the two
    // non-operations none and count.
    return Kind::other;
}

// The position in the table is the opcode, so entries can't be moved or left out. $6C is row 6,
// column C, the entry JMP with mode ind. The operation is kept as text only, and op_of translates
// it.
struct OpcodeEntry {
    const char* mnemonic;
    Mode mode;
};

// Rows: high nibble; columns: low nibble.
// clang-format off
inline constexpr OpcodeEntry kOpcodeMap[256] = {
    // 0x
    {"BRK", Mode::imp}, {"ORA", Mode::izx}, {"JAM", Mode::imp}, {"ASLORA", Mode::izx},
    {"NOP2", Mode::zp}, {"ORA", Mode::zp}, {"ASL", Mode::zp}, {"ASLORA", Mode::zp},
    {"PHP", Mode::imp}, {"ORA", Mode::imm}, {"ASL", Mode::imp}, {"ANC", Mode::imm},
    {"NOP3", Mode::abs}, {"ORA", Mode::abs}, {"ASL", Mode::abs}, {"ASLORA", Mode::abs},
    // 1x
    {"BPL", Mode::rel}, {"ORA", Mode::izy}, {"JAM", Mode::imp}, {"ASLORA", Mode::izy},
    {"NOP2", Mode::zpx}, {"ORA", Mode::zpx}, {"ASL", Mode::zpx}, {"ASLORA", Mode::zpx},
    {"CLC", Mode::imp}, {"ORA", Mode::aby}, {"NOP1", Mode::imp}, {"ASLORA", Mode::aby},
    {"NOP2", Mode::abx}, {"ORA", Mode::abx}, {"ASL", Mode::abx}, {"ASLORA", Mode::abx},
    // 2x
    {"JSR", Mode::abs}, {"AND", Mode::izx}, {"JAM", Mode::imp}, {"ROLAND", Mode::izx},
    {"BIT", Mode::zp}, {"AND", Mode::zp}, {"ROL", Mode::zp}, {"ROLAND", Mode::zp},
    {"PLP", Mode::imp}, {"AND", Mode::imm}, {"ROL", Mode::imp}, {"ANC", Mode::imm},
    {"BIT", Mode::abs}, {"AND", Mode::abs}, {"ROL", Mode::abs}, {"ROLAND", Mode::abs},
    // 3x
    {"BMI", Mode::rel}, {"AND", Mode::izy}, {"JAM", Mode::imp}, {"ROLAND", Mode::izy},
    {"NOP2", Mode::zpx}, {"AND", Mode::zpx}, {"ROL", Mode::zpx}, {"ROLAND", Mode::zpx},
    {"SEC", Mode::imp}, {"AND", Mode::aby}, {"NOP1", Mode::imp}, {"ROLAND", Mode::aby},
    {"NOP3", Mode::abx}, {"AND", Mode::abx}, {"ROL", Mode::abx}, {"ROLAND", Mode::abx},
    // 4x
    {"RTI", Mode::imp}, {"EOR", Mode::izx}, {"JAM", Mode::imp}, {"LSREOR", Mode::izx},
    {"NOP2", Mode::zp}, {"EOR", Mode::zp}, {"LSR", Mode::zp}, {"LSREOR", Mode::zp},
    {"PHA", Mode::imp}, {"EOR", Mode::imm}, {"LSR", Mode::imp}, {"ANDLSR", Mode::imm},
    {"JMP", Mode::abs}, {"EOR", Mode::abs}, {"LSR", Mode::abs}, {"LSREOR", Mode::abs},
    // 5x
    {"BVC", Mode::rel}, {"EOR", Mode::izy}, {"JAM", Mode::imp}, {"LSREOR", Mode::izy},
    {"NOP2", Mode::zpx}, {"EOR", Mode::zpx}, {"LSR", Mode::zpx}, {"LSREOR", Mode::zpx},
    {"CLI", Mode::imp}, {"EOR", Mode::aby}, {"NOP1", Mode::imp}, {"LSREOR", Mode::aby},
    {"NOP2", Mode::abx}, {"EOR", Mode::abx}, {"LSR", Mode::abx}, {"LSREOR", Mode::abx},
    // 6x
    {"RTS", Mode::imp}, {"ADC", Mode::izx}, {"JAM", Mode::imp}, {"RORADC", Mode::izx},
    {"NOP2", Mode::zp}, {"ADC", Mode::zp}, {"ROR", Mode::zp}, {"RORADC", Mode::zp},
    {"PLA", Mode::imp}, {"ADC", Mode::imm}, {"ROR", Mode::imp}, {"ANDROR", Mode::imm},
    {"JMP", Mode::ind}, {"ADC", Mode::abs}, {"ROR", Mode::abs}, {"RORADC", Mode::abs},
    // 7x
    {"BVS", Mode::rel}, {"ADC", Mode::izy}, {"JAM", Mode::imp}, {"RORADC", Mode::izy},
    {"NOP2", Mode::zpx}, {"ADC", Mode::zpx}, {"ROR", Mode::zpx}, {"RORADC", Mode::zpx},
    {"SEI", Mode::imp}, {"ADC", Mode::aby}, {"NOP1", Mode::imp}, {"RORADC", Mode::aby},
    {"NOP3", Mode::abx}, {"ADC", Mode::abx}, {"ROR", Mode::abx}, {"RORADC", Mode::abx},
    // 8x
    {"NOP2", Mode::imm}, {"STA", Mode::izx}, {"NOP2", Mode::imm}, {"STXSTA", Mode::izx},
    {"STY", Mode::zp}, {"STA", Mode::zp}, {"STX", Mode::zp}, {"STXSTA", Mode::zp},
    {"DEY", Mode::imp}, {"NOP2", Mode::imm}, {"TXA", Mode::imp}, {"TXAAND", Mode::imm},
    {"STY", Mode::abs}, {"STA", Mode::abs}, {"STX", Mode::abs}, {"STXSTA", Mode::abs},
    // 9x
    {"BCC", Mode::rel}, {"STA", Mode::izy}, {"JAM", Mode::imp}, {"SHA", Mode::izy},
    {"STY", Mode::zpx}, {"STA", Mode::zpx}, {"STX", Mode::zpy}, {"STXSTA", Mode::zpy},
    {"TYA", Mode::imp}, {"STA", Mode::aby}, {"TXS", Mode::imp}, {"SHS", Mode::aby},
    {"SHY", Mode::abx}, {"STA", Mode::abx}, {"SHX", Mode::aby}, {"SHA", Mode::aby},
    // Ax
    {"LDY", Mode::imm}, {"LDA", Mode::izx}, {"LDX", Mode::imm}, {"LDXLDA", Mode::izx},
    {"LDY", Mode::zp}, {"LDA", Mode::zp}, {"LDX", Mode::zp}, {"LDXLDA", Mode::zp},
    {"TAY", Mode::imp}, {"LDA", Mode::imm}, {"TAX", Mode::imp}, {"LXA", Mode::imm},
    {"LDY", Mode::abs}, {"LDA", Mode::abs}, {"LDX", Mode::abs}, {"LDXLDA", Mode::abs},
    // Bx
    {"BCS", Mode::rel}, {"LDA", Mode::izy}, {"JAM", Mode::imp}, {"LDXLDA", Mode::izy},
    {"LDY", Mode::zpx}, {"LDA", Mode::zpx}, {"LDX", Mode::zpy}, {"LDXLDA", Mode::zpy},
    {"CLV", Mode::imp}, {"LDA", Mode::aby}, {"TSX", Mode::imp}, {"LAS", Mode::aby},
    {"LDY", Mode::abx}, {"LDA", Mode::abx}, {"LDX", Mode::aby}, {"LDXLDA", Mode::aby},
    // Cx
    {"CPY", Mode::imm}, {"CMP", Mode::izx}, {"NOP2", Mode::imm}, {"DECCMP", Mode::izx},
    {"CPY", Mode::zp}, {"CMP", Mode::zp}, {"DEC", Mode::zp}, {"DECCMP", Mode::zp},
    {"INY", Mode::imp}, {"CMP", Mode::imm}, {"DEX", Mode::imp}, {"SBX", Mode::imm},
    {"CPY", Mode::abs}, {"CMP", Mode::abs}, {"DEC", Mode::abs}, {"DECCMP", Mode::abs},
    // Dx
    {"BNE", Mode::rel}, {"CMP", Mode::izy}, {"JAM", Mode::imp}, {"DECCMP", Mode::izy},
    {"NOP2", Mode::zpx}, {"CMP", Mode::zpx}, {"DEC", Mode::zpx}, {"DECCMP", Mode::zpx},
    {"CLD", Mode::imp}, {"CMP", Mode::aby}, {"NOP1", Mode::imp}, {"DECCMP", Mode::aby},
    {"NOP3", Mode::abx}, {"CMP", Mode::abx}, {"DEC", Mode::abx}, {"DECCMP", Mode::abx},
    // Ex
    {"CPX", Mode::imm}, {"SBC", Mode::izx}, {"NOP2", Mode::imm}, {"INCSBC", Mode::izx},
    {"CPX", Mode::zp}, {"SBC", Mode::zp}, {"INC", Mode::zp}, {"INCSBC", Mode::zp},
    {"INX", Mode::imp}, {"SBC", Mode::imm}, {"NOP", Mode::imp}, {"SBC", Mode::imm},
    {"CPX", Mode::abs}, {"SBC", Mode::abs}, {"INC", Mode::abs}, {"INCSBC", Mode::abs},
    // Fx
    {"BEQ", Mode::rel}, {"SBC", Mode::izy}, {"JAM", Mode::imp}, {"INCSBC", Mode::izy},
    {"NOP2", Mode::zpx}, {"SBC", Mode::zpx}, {"INC", Mode::zpx}, {"INCSBC", Mode::zpx},
    {"SED", Mode::imp}, {"SBC", Mode::aby}, {"NOP1", Mode::imp}, {"INCSBC", Mode::aby},
    {"NOP3", Mode::abx}, {"SBC", Mode::abx}, {"INC", Mode::abx}, {"INCSBC", Mode::abx},
};
// clang-format on

// Mnemonic of each operation, in the order of Op (NOP stands for all four NOP names).
inline constexpr const char* kOpNames[] = {
    "",
    "ORA", "AND", "EOR", "ADC", "SBC", "CMP", "CPX", "CPY", "BIT", "LDA", "LDX", "LDY", "LDXLDA", "LAS",
    "ANC", "ANDLSR", "ANDROR", "TXAAND", "LXA", "SBX",
    "STA", "STX", "STY", "STXSTA", "SHA", "SHX", "SHY", "SHS",
    "ASL", "LSR", "ROL", "ROR", "INC", "DEC", "ASLORA", "ROLAND", "LSREOR", "RORADC", "DECCMP", "INCSBC",
    "CLC", "SEC", "CLI", "SEI", "CLV", "CLD", "SED", "TAX", "TXA", "TAY", "TYA", "TSX", "TXS",
    "INX", "INY", "DEX", "DEY", "NOP",
    "BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ",
    "BRK", "JSR", "RTS", "RTI", "PHP", "PHA", "PLP", "PLA", "JMP", "JAM",
};
// Compares lengths, counting the empty name at index 0, so the search below stays inside the
// array. It can't notice two names in swapped order, which would silently give opcodes the wrong
// operation.
static_assert(sizeof kOpNames / sizeof kOpNames[0] == static_cast<int>(Op::count));

// A linear search by text, meant for constant expressions, where its cost falls on the compiler; a
// call at run time would repeat the whole search.
constexpr Op op_from_mnemonic(std::string_view name) {
    // Tested before the search because NOP1, NOP2 and NOP3 have no entry in kOpNames. A name
    // shorter than three characters is harmless here, as substr then returns what there is.
    if (name.substr(0, 3) == "NOP") return Op::NOP;
    // Starts at 1 so that an empty mnemonic doesn't match none and is reported as unknown.
    for (int i = 1; i < static_cast<int>(Op::count); ++i)
        if (name == kOpNames[i]) return static_cast<Op>(i);
    return Op::count;  // not a mnemonic: rejected by the check below
}

// Several opcodes can give the same operation: $E9 and $EB are both SBC with an immediate operand.
// $4B gives ANDLSR.
constexpr Op op_of(uint8_t opcode) { return op_from_mnemonic(kOpcodeMap[opcode].mnemonic); }
// The mode belongs to the opcode, not to the operation: STX uses zpy at $96 but zp at $86.
constexpr Mode mode_of(uint8_t opcode) { return kOpcodeMap[opcode].mode; }

// Tries all 256 opcodes and stops at the first unknown name. The index is an int because a uint8_t
// would wrap from 255 to 0 and the loop would not end. Only the names are checked; a wrong mode
// passes.
constexpr bool opcode_map_is_valid() {
    for (int i = 0; i < 256; ++i)
        if (op_of(static_cast<uint8_t>(i)) == Op::count) return false;
    return true;
}
// A misspelt mnemonic therefore stops the build. Without this check it would become Op::count, and
// kind_of would class it as other.
static_assert(opcode_map_is_valid(), "every mnemonic of the opcode map names an operation");

}  // namespace cpu
