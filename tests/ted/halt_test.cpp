// The TED and the CPU together: in the three halted slots before a bad
// line's DMA only a pending write cycle completes; reads wait.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cpu.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

// $1000 loop: STA $2000      ; a write in the last cycle
//             INC $2001      ; two writes (read-modify-write)
//             JSR sub        ; two pushes
//             PHA  PLA
//             JMP loop
// $1020 sub:  RTS
const uint8_t kLoop[] = {0x8D, 0x00, 0x20, 0xEE, 0x01, 0x20, 0x20, 0x20, 0x10, 0x48, 0x68, 0x4C, 0x00, 0x10};

TEST(HaltedSlots, OnlyPendingWriteCyclesRun) {
    auto m = powered();
    std::memcpy(&m->mem.ram[0x1000], kLoop, sizeof kLoop);
    m->mem.ram[0x1020] = 0x60;
    ted_write(*m, 0x0A, 0x00);  // no interrupt sources
    m->cpu.PC = 0x1000;
    cpu_set_fetch(m->cpu);

    SlotHost host;
    while (host.frames < 1) {
        ted_slot(*m, host);
        run_cpu_slice(*m);
    }
    int halted = 0, writes_done = 0, stalled = 0;
    while (host.frames < 5) {
        const int8_t mode = ted_slot(*m, host);
        const StepId before = m->cpu.next_step;
        const uint16_t pc = m->cpu.PC;
        run_cpu_slice(*m);
        if (mode >= 0) continue;
        ++halted;
        if (m->cpu.next_step == before && m->cpu.PC == pc) {
            ASSERT_FALSE(step_is_write_cycle(before)) << "a pending write was held back";
            ++stalled;
        } else {
            ASSERT_TRUE(step_is_write_cycle(before)) << "a read or internal cycle ran in a halted slot";
            EXPECT_EQ(m->cpu.PC, pc);  // no opcode or operand fetch
            ++writes_done;
        }
    }
    // per frame 25 attribute-fetch and 25 character-fetch lines, three halted slots each
    EXPECT_EQ(halted, 4 * 50 * 3);
    EXPECT_GT(writes_done, 0);
    EXPECT_GT(stalled, 0);
}

}  // namespace
