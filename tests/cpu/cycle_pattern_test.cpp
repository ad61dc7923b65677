// The bus activity of every opcode, cycle by cycle: R read, W write, I no bus
// access. The expected sequences are stated here on their own, from the
// opcode map, the table of modes and cycle counts and the sequence of each
// instruction kind, and the CPU runs each opcode on the flat bus with and
// without a page crossing (and branches not taken, taken, taken across a page).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/step_graph.h"
#include "cpu_fixture.h"

namespace {

using cpu_test::hex;

// Mnemonics: rows = high nibble, columns = low nibble.
const char* const kMnemonicRows[16] = {
    "BRK | ORA | JAM | ASLORA | NOP2 | ORA | ASL | ASLORA | PHP | ORA | ASL | ANC | NOP3 | ORA | ASL | ASLORA",
    "BPL | ORA | JAM | ASLORA | NOP2 | ORA | ASL | ASLORA | CLC | ORA | NOP1 | ASLORA | NOP2 | ORA | ASL | ASLORA",
    "JSR | AND | JAM | ROLAND | BIT | AND | ROL | ROLAND | PLP | AND | ROL | ANC | BIT | AND | ROL | ROLAND",
    "BMI | AND | JAM | ROLAND | NOP2 | AND | ROL | ROLAND | SEC | AND | NOP1 | ROLAND | NOP3 | AND | ROL | ROLAND",
    "RTI | EOR | JAM | LSREOR | NOP2 | EOR | LSR | LSREOR | PHA | EOR | LSR | ANDLSR | JMP | EOR | LSR | LSREOR",
    "BVC | EOR | JAM | LSREOR | NOP2 | EOR | LSR | LSREOR | CLI | EOR | NOP1 | LSREOR | NOP2 | EOR | LSR | LSREOR",
    "RTS | ADC | JAM | RORADC | NOP2 | ADC | ROR | RORADC | PLA | ADC | ROR | ANDROR | JMP | ADC | ROR | RORADC",
    "BVS | ADC | JAM | RORADC | NOP2 | ADC | ROR | RORADC | SEI | ADC | NOP1 | RORADC | NOP3 | ADC | ROR | RORADC",
    "NOP2 | STA | NOP2 | STXSTA | STY | STA | STX | STXSTA | DEY | NOP2 | TXA | TXAAND | STY | STA | STX | STXSTA",
    "BCC | STA | JAM | SHA | STY | STA | STX | STXSTA | TYA | STA | TXS | SHS | SHY | STA | SHX | SHA",
    "LDY | LDA | LDX | LDXLDA | LDY | LDA | LDX | LDXLDA | TAY | LDA | TAX | LXA | LDY | LDA | LDX | LDXLDA",
    "BCS | LDA | JAM | LDXLDA | LDY | LDA | LDX | LDXLDA | CLV | LDA | TSX | LAS | LDY | LDA | LDX | LDXLDA",
    "CPY | CMP | NOP2 | DECCMP | CPY | CMP | DEC | DECCMP | INY | CMP | DEX | SBX | CPY | CMP | DEC | DECCMP",
    "BNE | CMP | JAM | DECCMP | NOP2 | CMP | DEC | DECCMP | CLD | CMP | NOP1 | DECCMP | NOP3 | CMP | DEC | DECCMP",
    "CPX | SBC | NOP2 | INCSBC | CPX | SBC | INC | INCSBC | INX | SBC | NOP | SBC | CPX | SBC | INC | INCSBC",
    "BEQ | SBC | JAM | INCSBC | NOP2 | SBC | INC | INCSBC | SED | SBC | NOP1 | INCSBC | NOP3 | SBC | INC | INCSBC",
};

// Mode and cycle count: "n*" one more when indexing crosses a page; "2**"
// 2 not taken, 3 taken within the page, 4 taken to another page; "-" JAM.
const char* const kTimingRows[16] = {
    "imp 7 | izx 6 | imp - | izx 8 | zp 3 | zp 3 | zp 5 | zp 5 | imp 3 | imm 2 | imp 2 | imm 2 | abs 4 | abs 4 | abs 6 | abs 6",
    "rel 2** | izy 5* | imp - | izy 8 | zpx 4 | zpx 4 | zpx 6 | zpx 6 | imp 2 | aby 4* | imp 2 | aby 7 | abx 4* | abx 4* | abx 7 | abx 7",
    "abs 6 | izx 6 | imp - | izx 8 | zp 3 | zp 3 | zp 5 | zp 5 | imp 4 | imm 2 | imp 2 | imm 2 | abs 4 | abs 4 | abs 6 | abs 6",
    "rel 2** | izy 5* | imp - | izy 8 | zpx 4 | zpx 4 | zpx 6 | zpx 6 | imp 2 | aby 4* | imp 2 | aby 7 | abx 4* | abx 4* | abx 7 | abx 7",
    "imp 6 | izx 6 | imp - | izx 8 | zp 3 | zp 3 | zp 5 | zp 5 | imp 3 | imm 2 | imp 2 | imm 2 | abs 3 | abs 4 | abs 6 | abs 6",
    "rel 2** | izy 5* | imp - | izy 8 | zpx 4 | zpx 4 | zpx 6 | zpx 6 | imp 2 | aby 4* | imp 2 | aby 7 | abx 4* | abx 4* | abx 7 | abx 7",
    "imp 6 | izx 6 | imp - | izx 8 | zp 3 | zp 3 | zp 5 | zp 5 | imp 4 | imm 2 | imp 2 | imm 2 | ind 5 | abs 4 | abs 6 | abs 6",
    "rel 2** | izy 5* | imp - | izy 8 | zpx 4 | zpx 4 | zpx 6 | zpx 6 | imp 2 | aby 4* | imp 2 | aby 7 | abx 4* | abx 4* | abx 7 | abx 7",
    "imm 2 | izx 6 | imm 2 | izx 6 | zp 3 | zp 3 | zp 3 | zp 3 | imp 2 | imm 2 | imp 2 | imm 2 | abs 4 | abs 4 | abs 4 | abs 4",
    "rel 2** | izy 6 | imp - | izy 6 | zpx 4 | zpx 4 | zpy 4 | zpy 4 | imp 2 | aby 5 | imp 2 | aby 5 | abx 5 | abx 5 | aby 5 | aby 5",
    "imm 2 | izx 6 | imm 2 | izx 6 | zp 3 | zp 3 | zp 3 | zp 3 | imp 2 | imm 2 | imp 2 | imm 2 | abs 4 | abs 4 | abs 4 | abs 4",
    "rel 2** | izy 5* | imp - | izy 5* | zpx 4 | zpx 4 | zpy 4 | zpy 4 | imp 2 | aby 4* | imp 2 | aby 4* | abx 4* | abx 4* | aby 4* | aby 4*",
    "imm 2 | izx 6 | imm 2 | izx 8 | zp 3 | zp 3 | zp 5 | zp 5 | imp 2 | imm 2 | imp 2 | imm 2 | abs 4 | abs 4 | abs 6 | abs 6",
    "rel 2** | izy 5* | imp - | izy 8 | zpx 4 | zpx 4 | zpx 6 | zpx 6 | imp 2 | aby 4* | imp 2 | aby 7 | abx 4* | abx 4* | abx 7 | abx 7",
    "imm 2 | izx 6 | imm 2 | izx 8 | zp 3 | zp 3 | zp 5 | zp 5 | imp 2 | imm 2 | imp 2 | imm 2 | abs 4 | abs 4 | abs 6 | abs 6",
    "rel 2** | izy 5* | imp - | izy 8 | zpx 4 | zpx 4 | zpx 6 | zpx 6 | imp 2 | aby 4* | imp 2 | aby 7 | abx 4* | abx 4* | abx 7 | abx 7",
};

// Cuts a table row at the bars and trims the padding spaces, keeping inner ones: " izy 5* "
// becomes "izy 5*". A cell must hold at least one non-space character, because substr throws when
// the search finds none.
std::vector<std::string> split_row(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const size_t b = cell.find_first_not_of(' ');
        const size_t e = cell.find_last_not_of(' ');
        cells.push_back(cell.substr(b, e - b + 1));
    }
    return cells;
}

// One opcode's entry from both tables. The count stays text, since its stars choose the extra
// cycles later on.
struct OpcodeInfo {
    std::string mnemonic;
    std::string mode;
    std::string count;  // "6", "5*", "2**", "-"
};

// The high nibble picks the row and the low nibble the cell: $7D is row 7, cell 13, giving ADC
// with "abx 4*", so mode "abx" and count "4*". at() throws if a row has too few cells, so a
// mistyped table cannot yield a wrong entry by reading past its end.
OpcodeInfo info(int opcode) {
    const auto names = split_row(kMnemonicRows[opcode >> 4]);
    const auto timings = split_row(kTimingRows[opcode >> 4]);
    const std::string t = timings.at(static_cast<size_t>(opcode & 15));
    const size_t space = t.find(' ');
    return OpcodeInfo{names.at(static_cast<size_t>(opcode & 15)), t.substr(0, space), t.substr(space + 1)};
}

// These sets sort the mnemonics by what the final cycles do to the bus. A mnemonic belongs to one
// set at most; those in none are handled by name or by implied mode in expected_pattern.
const std::set<std::string> kReads = {"ORA", "AND", "EOR", "ADC", "SBC", "CMP", "CPX", "CPY", "BIT", "LDA",
                                      "LDX", "LDY", "LDXLDA", "LAS", "ANC", "ANDLSR", "ANDROR", "TXAAND",
                                      "LXA", "SBX"};
const std::set<std::string> kStores = {"STA", "STX", "STY", "STXSTA", "SHA", "SHX", "SHY", "SHS"};
// Combined operations such as ASLORA belong here because they write the modified value back to
// memory, even though they also change the accumulator.
const std::set<std::string> kRmws = {"ASL", "LSR", "ROL", "ROR", "INC", "DEC", "ASLORA", "ROLAND",
                                     "LSREOR", "RORADC", "DECCMP", "INCSBC"};
// Membership also decides which cases are run and how run_pattern chooses the operand and flags.
const std::set<std::string> kBranches = {"BPL", "BMI", "BVC", "BVS", "BCC", "BCS", "BNE", "BEQ"};

// The case a run sets up.
enum class Case { plain, page_cross, not_taken, taken, taken_cross };

// The expected bus activity, cycle 1 (the opcode fetch) included.
std::string expected_pattern(const OpcodeInfo& o, Case c) {
    const std::string& n = o.mnemonic;
    const std::string& m = o.mode;
    // Matters just for reads and NOPs with an indexed address; stores and read-modify-writes have
    // the same length either way.
    const bool cross = c == Case::page_cross;
    // Instructions with a sequence of their own come first. Many of them are implied mode, so the
    // general "RI" answer further down would otherwise catch them. BRK is the opcode fetch, an
    // idle cycle, three pushes and two vector reads.
    if (n == "BRK") return "RIWWWRR";
    if (n == "PHP" || n == "PHA") return "RIW";
    if (n == "PLP" || n == "PLA") return "RIIR";
    // The high byte of the target is fetched last, after both halves of the return address are
    // pushed, hence the R at the end.
    if (n == "JSR") return "RRIWWR";
    if (n == "RTS") return "RIIRRI";
    if (n == "RTI") return "RIIRRR";
    if (n == "JMP") return m == "ind" ? "RRRRR" : "RRR";
    if (n == "JAM") return "RI";
    // A taken branch adds one idle cycle, and a target in another page adds a second.
    if (kBranches.count(n)) return c == Case::not_taken ? "RR" : c == Case::taken ? "RRI" : "RRII";
    // A prefix match, so NOP, NOP1, NOP2 and NOP3 all land here. With a memory operand the last
    // cycle is idle where a load would read: zero page gives "RRI" against "RRR" for LDA.
    if (n.rfind("NOP", 0) == 0) {
        if (m == "imp" || m == "imm") return "RI";
        if (m == "zp") return "RRI";
        if (m == "zpx") return "RRII";
        if (m == "abs") return "RRRI";
        if (m == "abx") return cross ? "RRRII" : "RRRI";
    }
    // Must stay below the stack, return and JAM cases, which are implied mode too but have other
    // sequences or meanings.
    if (m == "imp") return "RI";
    if (kReads.count(n)) {
        if (m == "imm") return "RR";
        if (m == "zp") return "RRR";
        if (m == "zpx" || m == "zpy") return "RRIR";
        if (m == "abs") return "RRRR";
        // The extra idle cycle comes before the data read: $12F0 + $05 = $12F5 stays in the page
        // and takes 4 cycles, $12F0 + $20 = $1310 leaves it and takes 5.
        if (m == "abx" || m == "aby") return cross ? "RRRIR" : "RRRR";
        if (m == "izx") return "RRIRRR";
        if (m == "izy") return cross ? "RRRRIR" : "RRRRR";
    }
    // Indexed stores spend the idle cycle whether or not the page is crossed, which is why their
    // counts in the timing table carry no star.
    if (kStores.count(n)) {
        if (m == "zp") return "RRW";
        if (m == "zpx" || m == "zpy") return "RRIW";
        if (m == "abs") return "RRRW";
        if (m == "abx" || m == "aby") return "RRRIW";
        if (m == "izx") return "RRIRRW";
        if (m == "izy") return "RRRRIW";
    }
    // Both write cycles at the end are bus accesses, so a memory operand is written twice. The
    // indexed forms have a fixed idle cycle, as the stores do.
    if (kRmws.count(n)) {
        if (m == "zp") return "RRRWW";
        if (m == "zpx") return "RRIRWW";
        if (m == "abs") return "RRRRWW";
        if (m == "abx" || m == "aby") return "RRRIRWW";
        if (m == "izx") return "RRIRRRWW";
        if (m == "izy") return "RRRRIRWW";
    }
    // One character long, while the shortest count in the table is 2, so an opcode that no rule
    // covers fails the comparison with the table as well as the CPU run.
    return "?";
}

// The cycle count of the timing table for the case.
int table_cycles(const OpcodeInfo& o, Case c) {
    // JAM has no count in the table; 2 stands for the fetch and the one idle cycle of its "RI"
    // pattern.
    if (o.count == "-") return 2;
    // Has to come before the star test below, which recognises a star by a length of 2 and would
    // miss "2**" with its length of 3.
    if (o.count == "2**") return c == Case::not_taken ? 2 : c == Case::taken ? 3 : 4;
    // Counts are a single digit. "5*" gives 5, or 6 when a page is crossed; "8" gives 8 in both
    // cases.
    const int base = o.count[0] - '0';
    const bool star = o.count.size() == 2;
    return base + (star && c == Case::page_cross ? 1 : 0);
}

// Indexed stores and read-modify-writes also run with a crossing, which checks that their length
// does not change. Zero-page indexed modes get one run, as their cycle counts have no
// page-crossing variant.
std::vector<Case> cases_of(const OpcodeInfo& o) {
    if (kBranches.count(o.mnemonic)) return {Case::not_taken, Case::taken, Case::taken_cross};
    if (o.mode == "abx" || o.mode == "aby" || o.mode == "izy") return {Case::plain, Case::page_cross};
    return {Case::plain};
}

// Status bit and its value that make a branch taken.
void set_branch_condition(CpuCore& c, const std::string& n, bool taken) {
    // The masks are the N, V, C and Z flags, with Z left as the default for BNE and BEQ.
    const uint8_t bit = (n == "BPL" || n == "BMI") ? 0x80 : (n == "BVC" || n == "BVS") ? 0x40
                      : (n == "BCC" || n == "BCS") ? 0x01 : 0x02;
    const bool taken_when_set = n == "BMI" || n == "BVS" || n == "BCS" || n == "BEQ";
    // Equality covers both polarities: for BPL taken, taken is true and taken_when_set is false,
    // so N is cleared; for BPL not taken both are false, so N is set.
    const bool set = taken == taken_when_set;
    c.P = static_cast<uint8_t>(set ? (c.P | bit) : (c.P & ~bit));
}

// Runs the opcode at $0280 and returns its bus activity; `steps` names the
// steps that ran, for the failure message.
std::string run_pattern(int opcode, const OpcodeInfo& o, Case c, uint32_t& jams, std::string& steps) {
    auto b = cpu_test::flat_cpu();
    // operand $F0 $12: abs,X / abs,Y base $12F0; (zp),Y pointer at $F0/$F1 = $12F0;
    // (zp,X) pointer at $F0 + X
    const uint8_t operand = kBranches.count(o.mnemonic) ? (c == Case::taken_cross ? 0x7F : 0x10) : 0xF0;
    // Branch offsets count from $0282, the address after the two-byte instruction: $10 leads to
    // $0292 in the same page, $7F to $0301 in the next.
    cpu_test::load(*b, 0x0280, {static_cast<uint8_t>(opcode), operand, 0x12});
    b->ram[0xF0] = 0xF0;
    b->ram[0xF1] = 0x12;
    // X and Y get the same value, so one set-up serves the modes indexed by either register.
    b->cpu.X = b->cpu.Y = c == Case::page_cross ? 0x20 : 0x05;
    // A known status with N, V, C and Z clear; set_branch_condition then changes just the flag
    // that the branch tests.
    b->cpu.P = 0x30;
    if (kBranches.count(o.mnemonic)) set_branch_condition(b->cpu, o.mnemonic, c != Case::not_taken);
    std::string pattern;
    // The test is at the bottom because next_step is already the opcode fetch on entry. The cap of
    // 16 lies above the longest expected pattern, 8 cycles, so an instruction that never finishes
    // gives a mismatch instead of a hang.
    do {
        const int before = b->log_count;
        // Flag and step names have to be taken before flat_run_step, which moves next_step on to
        // the following step.
        const bool flagged_write = step_is_write_cycle(b->cpu.next_step);
        steps += std::string(" ") + cpu::step_action_name(b->cpu.next_step) + "/" + cpu::step_op_name(b->cpu.next_step);
        flat_run_step(*b);
        // Neither '+' nor '!' occurs in an expected pattern, so either one makes the comparison
        // fail and shows the cycle at fault.
        char cycle = '+';  // more than one access: never right
        if (b->log_count == before) cycle = 'I';
        else if (b->log_count == before + 1) cycle = b->log[before].write ? 'W' : 'R';
        // a step flagged as a write cycle must write, and only such a step may
        if (flagged_write != (cycle == 'W')) cycle = '!';
        pattern += cycle;
    } while (b->cpu.next_step != kStepFetchOpcode && pattern.size() < 16);
    // The bus is new for this run, so the count covers this one instruction.
    jams = b->jam_count;
    return pattern;
}

// The texts begin with a space because they are appended directly after the mode in failure
// messages; the plain case adds nothing.
const char* case_name(Case c) {
    switch (c) {
    case Case::plain: return "";
    case Case::page_cross: return " crossing a page";
    case Case::not_taken: return " not taken";
    case Case::taken: return " taken";
    case Case::taken_cross: return " taken to another page";
    }
    return "";
}

// Compares the two statements of the expected timing with each other, without running the CPU. A
// failure here means that the tables or expected_pattern disagree, so settle it before trusting a
// result of the next test.
TEST(CyclePattern, ExpectedSequencesAgreeWithTheCycleTable) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const OpcodeInfo o = info(opcode);
        for (Case c : cases_of(o)) {
            const std::string want = expected_pattern(o, c);
            // The pattern has one character per cycle, the opcode fetch included, so its length is
            // the cycle count.
            EXPECT_EQ(static_cast<int>(want.size()), table_cycles(o, c))
                << hex(static_cast<unsigned>(opcode), 2) << " " << o.mnemonic << " " << o.mode << case_name(c);
        }
    }
}

TEST(CyclePattern, EveryOpcodeMakesItsBusAccessesInTheirCycles) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const OpcodeInfo o = info(opcode);
        for (Case c : cases_of(o)) {
            // Filled by run_pattern through references. The comparison is evaluated before the
            // failure message is built, so steps is complete when it is printed.
            uint32_t jams = 0;
            std::string steps;
            EXPECT_EQ(run_pattern(opcode, o, c, jams, steps), expected_pattern(o, c))
                << hex(static_cast<unsigned>(opcode), 2) << " " << o.mnemonic << " " << o.mode << case_name(c)
                << "; steps:" << steps;
            // Checks JAM separately, because its "RI" pattern is the same as that of an ordinary
            // implied instruction; other opcodes must leave the jam count at 0.
            EXPECT_EQ(jams, o.mnemonic == "JAM" ? 1u : 0u) << hex(static_cast<unsigned>(opcode), 2);
        }
    }
}

}  // namespace
