// When the core enters an interrupt, cycle by cycle, as the NMOS 6502 does:
// short programs on the flat bus, the interrupt line raised before a given
// cycle, and the cycle of entry with the pushed PC and P.
//
// The expected values follow from the chip's rules, not from the core:
// - the line is polled in the cycle before an instruction's last one, so a
//   line that goes low before the last cycle starts is seen only by the next
//   instruction;
// - CLI, SEI and PLP change I in their last cycle, after that poll: the poll
//   sees I as it was before them; RTI pulls P two cycles before its end, so
//   its poll sees the pulled I;
// - a taken branch that stays in its page polls in its first two cycles
//   only; the line must be low before its offset read;
// - page-crossing and untaken branches poll as other instructions.
// Cycles are counted from 1, the first program cycle; entry is the cycle
// of the sequence's first (idle) step, so the 7 cycles of the sequence are
// entry .. entry + 6. P is pushed with B clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu_fixture.h"

namespace {

using cpu_test::flat_cpu;
using cpu_test::hex;

struct IrqCase {
    const char* what;
    uint16_t at;                  // program start
    std::vector<uint8_t> code;    // followed by NOPs
    uint8_t p;                    // P at the start
    std::vector<uint8_t> stack;   // bytes from $0100 + S + 1 up (for PLP and RTI)
    int line_low_before;          // the line goes low before this cycle (1: pending from the start)
    int entry;                    // expected cycle of entry, 0: none within 40 cycles
    uint16_t pushed_pc;
    uint8_t pushed_p;
};

constexpr int kRunCycles = 40;

struct Entry {
    int cycle = 0;
    uint16_t pc = 0;
    uint8_t p = 0;
};

Entry run_case(const IrqCase& t) {
    auto b = flat_cpu();
    for (int a = 0; a < 0x10000; ++a) b->ram[a] = 0xEA;  // NOP everywhere
    for (size_t i = 0; i < t.code.size(); ++i) b->ram[static_cast<uint16_t>(t.at + i)] = t.code[i];
    b->ram[0xFFFE] = 0x00;
    b->ram[0xFFFF] = 0x7F;
    b->cpu.PC = t.at;
    b->cpu.P = t.p;
    b->cpu.S = static_cast<uint8_t>(0xFF - t.stack.size());
    for (size_t i = 0; i < t.stack.size(); ++i) b->ram[0x100 + b->cpu.S + 1 + i] = t.stack[i];
    b->cpu.next_step = kStepFetchOpcode;
    b->cpu.irq_marker = kNoStep;
    b->log_enabled = false;
    Entry e;
    for (int cycle = 1; cycle <= kRunCycles; ++cycle) {
        if (cycle == t.line_low_before) flat_raise_irq(*b);
        if (b->cpu.next_step == kStepIrqFirst) {
            const uint8_t s = b->cpu.S;
            for (int i = 0; i < 7; ++i) flat_run_step(*b);
            e.cycle = cycle;
            e.pc = static_cast<uint16_t>(b->ram[0x100 + s] << 8 | b->ram[0x100 + static_cast<uint8_t>(s - 1)]);
            e.p = b->ram[0x100 + static_cast<uint8_t>(s - 2)];
            EXPECT_EQ(b->cpu.PC, 0x7F00) << t.what;
            return e;
        }
        flat_run_step(*b);
    }
    return e;
}

template <size_t N>
void check_cases(const IrqCase (&cases)[N]) {
    for (const IrqCase& t : cases) {
        const Entry e = run_case(t);
        EXPECT_EQ(e.cycle, t.entry) << t.what;
        if (t.entry == 0 || e.cycle == 0) continue;
        EXPECT_EQ(e.pc, t.pushed_pc) << t.what << ": pushed PC " << hex(e.pc, 4);
        EXPECT_EQ(e.p, t.pushed_p) << t.what << ": pushed P " << hex(e.p, 2);
    }
}

// The base rule the others refine: NOP (2 cycles) at $0400, $0401, ...
TEST(IrqTiming, TheLineIsPolledBeforeTheLastCycle) {
    const IrqCase cases[] = {
        // low before NOP's fetch: its poll (cycle 1) sees it
        {"pending before a NOP", 0x0400, {}, 0x30, {}, 1, 3, 0x0401, 0x20},
        // low before NOP's last cycle: the next NOP's poll (cycle 3) sees it
        {"low before the last cycle of a NOP", 0x0400, {}, 0x30, {}, 2, 5, 0x0402, 0x20},
        // LDA $1234 (4 cycles; it loads $EA, so N is set): low before cycle 3
        // is seen by the poll in cycle 3
        {"low before the cycle before the last", 0x0400, {0xAD, 0x34, 0x12}, 0x30, {}, 3, 5, 0x0403, 0xA0},
        {"low before the last cycle of LDA abs", 0x0400, {0xAD, 0x34, 0x12}, 0x30, {}, 4, 7, 0x0404, 0xA0},
        // C and D are pushed as they are, B cleared
        {"pushed P keeps D and C", 0x0400, {}, 0x39, {}, 1, 3, 0x0401, 0x29},
    };
    check_cases(cases);
}

TEST(IrqTiming, CliAndPlpClearingIDeferByOneInstruction) {
    const IrqCase cases[] = {
        // CLI (2) polls with I still set; the NOP after it (cycles 3-4) polls with I clear
        {"CLI with an interrupt pending", 0x0400, {0x58}, 0x34, {}, 1, 5, 0x0402, 0x20},
        {"CLI, the line low before its last cycle", 0x0400, {0x58}, 0x34, {}, 2, 5, 0x0402, 0x20},
        // CLI with I clear already: its poll sees I clear
        {"CLI with I clear", 0x0400, {0x58}, 0x30, {}, 1, 3, 0x0401, 0x20},
        // PLP (4) pulls $00: I clear after it, but its poll saw I set; NOP at $0401 takes it
        {"PLP clearing I", 0x0400, {0x28}, 0x34, {0x00}, 1, 7, 0x0402, 0x20},
        {"PLP clearing I, N and C pulled", 0x0400, {0x28}, 0x34, {0x81}, 1, 7, 0x0402, 0xA1},
        // PLP with I clear before and after: taken right after it
        {"PLP leaving I clear", 0x0400, {0x28}, 0x30, {0x00}, 1, 5, 0x0401, 0x20},
        // CLI, then SEI: the SEI polls with I clear (set only in its last cycle)
        {"CLI then SEI", 0x0400, {0x58, 0x78}, 0x34, {}, 1, 5, 0x0402, 0x24},
    };
    check_cases(cases);
}

TEST(IrqTiming, SeiAndPlpSettingIStillTakeAPendingInterrupt) {
    const IrqCase cases[] = {
        // SEI (2) polls in cycle 1 with I clear: entered after it, P pushed with I set
        {"SEI with an interrupt pending", 0x0400, {0x78}, 0x30, {}, 1, 3, 0x0401, 0x24},
        // low before SEI's last cycle: the next poll sees I set, never taken
        {"SEI, the line low before its last cycle", 0x0400, {0x78}, 0x30, {}, 2, 0, 0, 0},
        // PLP (4) pulling $04: its poll (cycle 3) saw I clear
        {"PLP setting I", 0x0400, {0x28}, 0x30, {0x04}, 1, 5, 0x0401, 0x24},
        {"PLP setting I, low before its third cycle", 0x0400, {0x28}, 0x30, {0x04}, 3, 5, 0x0401, 0x24},
        {"PLP setting I, low before its last cycle", 0x0400, {0x28}, 0x30, {0x04}, 4, 0, 0, 0},
        // I set from the start: nothing, whatever SEI does
        {"SEI with I set", 0x0400, {0x78}, 0x34, {}, 1, 0, 0, 0},
    };
    check_cases(cases);
}

TEST(IrqTiming, ShortTakenBranchesPollOnlyBeforeTheirOffsetRead) {
    // BNE with Z clear. $0400 BNE +0: taken to $0402, same page, 3 cycles.
    // $04FD BNE +1: taken to $0500, page crossed, 4 cycles.
    // $0400 BEQ +0 with Z clear: not taken, 2 cycles.
    const IrqCase cases[] = {
        {"same page, pending from the start", 0x0400, {0xD0, 0x00}, 0x30, {}, 1, 4, 0x0402, 0x20},
        // low before the offset read: the branch does not see it; the NOP at $0402 (cycles 4-5) does
        {"same page, low before the offset read", 0x0400, {0xD0, 0x00}, 0x30, {}, 2, 6, 0x0403, 0x20},
        {"same page, low before the taken cycle", 0x0400, {0xD0, 0x00}, 0x30, {}, 3, 6, 0x0403, 0x20},
        // backwards in the same page: BNE -4 from $0410 lands on $040E
        {"same page backwards, low before the offset read", 0x0410, {0xD0, 0xFC}, 0x30, {}, 2, 6, 0x040F, 0x20},
        // page crossing: polled in cycle 3 as any 4-cycle instruction
        {"page crossed, low before the offset read", 0x04FD, {0xD0, 0x01}, 0x30, {}, 2, 5, 0x0500, 0x20},
        {"page crossed, low before the taken cycle", 0x04FD, {0xD0, 0x01}, 0x30, {}, 3, 5, 0x0500, 0x20},
        {"page crossed, low before the last cycle", 0x04FD, {0xD0, 0x01}, 0x30, {}, 4, 7, 0x0501, 0x20},
        // not taken: polled in cycle 1
        {"not taken, pending from the start", 0x0400, {0xF0, 0x00}, 0x30, {}, 1, 3, 0x0402, 0x20},
        {"not taken, low before the offset read", 0x0400, {0xF0, 0x00}, 0x30, {}, 2, 5, 0x0403, 0x20},
    };
    check_cases(cases);
}

TEST(IrqTiming, RtiClearingITakesAPendingInterruptAtOnce) {
    const IrqCase cases[] = {
        // RTI (6) pulls P $00 and PC $0500 in cycles 4-6: its poll (cycle 5) sees I clear
        {"RTI clearing I", 0x0400, {0x40}, 0x34, {0x00, 0x00, 0x05}, 1, 7, 0x0500, 0x20},
        {"RTI clearing I, low before its fifth cycle", 0x0400, {0x40}, 0x34, {0x00, 0x00, 0x05}, 5, 7, 0x0500,
         0x20},
        {"RTI clearing I, low before its last cycle", 0x0400, {0x40}, 0x34, {0x00, 0x00, 0x05}, 6, 9, 0x0501,
         0x20},
        // RTI setting I: nothing
        {"RTI setting I", 0x0400, {0x40}, 0x30, {0x04, 0x00, 0x05}, 1, 0, 0, 0},
        // An RTI that returns to $0401 with I set while the line goes low
        // before its last cycle, then at $0401 an RTI that clears I: that
        // one's poll (cycle 11) sees the line, so entry is right after it.
        {"a second RTI after one that kept I set", 0x0400, {0x40, 0x40}, 0x34,
         {0x04, 0x01, 0x04, 0x00, 0x00, 0x06}, 6, 13, 0x0600, 0x20},
    };
    check_cases(cases);
}

}  // namespace
