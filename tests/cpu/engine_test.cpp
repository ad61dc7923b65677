// The engine around the steps: the step table, addresses in the corner cases,
// interrupt timing through irq_marker, the I flag the interrupt poll sees,
// halted slots, the stack page, and JAM on the machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "cpu/step_graph.h"
#include "cpu_fixture.h"

namespace {

using cpu_test::flat_cpu;
using cpu_test::hex;
using cpu_test::load;

// Runs single instructions, bus cycles and slots on a bare CPU with flat RAM, then on a whole
// Machine, and compares bus traces, registers and the next step with values worked out by hand. A
// test places code, runs part of it, and may raise the interrupt or change slot_mode between two
// cycles. It then reads cpu.next_step: kStepFetchOpcode means an instruction is due, kStepIrqFirst
// that the interrupt sequence is. The order of calls matters there, because irq_marker holds the
// step that was about to run when the line rose.
constexpr uint8_t kI = 0x04;
// As a signed byte this is -112, which keeps it apart from the cycle allowances 0, 1 and 2 used
// below. The slot tests expect it to stay unchanged when a halted slot runs a write.
constexpr int8_t kHalted = static_cast<int8_t>(0x90);

// The accesses of one instruction as "r1100", "w01FF=20", ... (values of
// writes only).
std::string trace(FlatBus& b) {
    // Without clearing, accesses of earlier instructions would appear in the string. Idle cycles
    // log nothing, so a trace can be shorter than the cycle count: JSR takes 6 cycles but shows 5
    // accesses.
    flat_clear_log(b);
    flat_run_instruction(b);
    std::string s;
    // The count is checked against the capacity as well, so the loop never reads past the end of
    // the log array.
    for (int i = 0; i < b.log_count && i < FlatBus::kLogCapacity; ++i) {
        const FlatBusAccess& a = b.log[i];
        if (!s.empty()) s += ' ';
        // substr(1) drops the one-character prefix that hex puts before the digits, which leaves
        // "r1100" or "w01FF=20".
        s += (a.write ? "w" : "r") + hex(a.addr, 4).substr(1);
        if (a.write) s += "=" + hex(a.value, 2).substr(1);
    }
    return s;
}

TEST(StepTable, SharedEntriesAndIds) {
    using cpu::opcode_table;
    EXPECT_EQ(kStepFetchOpcode, 0);
    EXPECT_GT(cpu_step_count(), 256);
    // Real step ids must stay below kNoStep. Otherwise a valid step could equal the marker value
    // that means no step.
    EXPECT_LT(cpu_step_count(), static_cast<int>(kNoStep));
    // Opcodes with the same behaviour must lead to the same first step, here the JAM opcodes. The
    // following loops check the same for the NOP groups.
    for (int op : {0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2})
        EXPECT_EQ(opcode_table[op], opcode_table[0x02]) << hex(static_cast<unsigned>(op), 2);
    for (int op : {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA}) EXPECT_EQ(opcode_table[op], opcode_table[0xEA]);
    for (int op : {0x82, 0x89, 0xC2, 0xE2}) EXPECT_EQ(opcode_table[op], opcode_table[0x80]);
    for (int op : {0x44, 0x64}) EXPECT_EQ(opcode_table[op], opcode_table[0x04]);
    for (int op : {0x34, 0x54, 0x74, 0xD4, 0xF4}) EXPECT_EQ(opcode_table[op], opcode_table[0x14]);
    for (int op : {0x3C, 0x5C, 0x7C, 0xDC, 0xFC}) EXPECT_EQ(opcode_table[op], opcode_table[0x1C]);
    EXPECT_EQ(opcode_table[0xEB], opcode_table[0xE9]);
    EXPECT_EQ(opcode_table[0x2B], opcode_table[0x0B]);
    // LDA # and LDX # must differ. This catches a table whose entries are all equal, which would
    // pass the comparisons above.
    EXPECT_NE(opcode_table[0xA9], opcode_table[0xA2]);
    // every ORA addressing mode ends in one shared step
    EXPECT_EQ(cpu::next_of(cpu::key(cpu::Act::abs_hi, cpu::Op::ORA)),
              cpu::next_of(cpu::key(cpu::Act::zp_addr, cpu::Op::ORA)));
    EXPECT_FALSE(step_is_write_cycle(kStepFetchOpcode));
    EXPECT_FALSE(step_is_write_cycle(kNoStep));
}

// A is not part of a case, since the loop picks it from the opcode. For that reason code must hold
// at least one byte.
struct TraceCase {
    const char* what;
    uint16_t at;
    std::vector<uint8_t> code;
    uint8_t x, y;
    std::string accesses;
};

TEST(Addressing, CornerCasesReadAndWriteTheRightAddresses) {
    const TraceCase cases[] = {
        {"LDA $10FF,X with X = 1 reads $1100 once", 0x0300, {0xBD, 0xFF, 0x10}, 1, 0,
         "r0300 r0301 r0302 r1100"},
        {"LDA $10FF,X with X = 0", 0x0300, {0xBD, 0xFF, 0x10}, 0, 0, "r0300 r0301 r0302 r10FF"},
        {"STA $10FF,X with X = 0 still indexes", 0x0300, {0x9D, 0xFF, 0x10}, 0, 0,
         "r0300 r0301 r0302 w10FF=00"},
        {"STA ($FF),Y: pointer from $00FF and $0000", 0x0300, {0x91, 0xFF}, 0, 2, "r0300 r0301 r00FF r0000 w2002=00"},
        {"LDA ($FF,X) with X = 0: pointer from $00FF and $0000", 0x0300, {0xA1, 0xFF}, 0, 0,
         "r0300 r0301 r00FF r0000 r2000"},
        {"LDA ($FE,X) with X = 3 wraps in page 0", 0x0300, {0xA1, 0xFE}, 3, 0, "r0300 r0301 r0001 r0002 r0000"},
        {"LDA $FF,X with X = 2 stays in page 0", 0x0300, {0xB5, 0xFF}, 2, 0, "r0300 r0301 r0001"},
        {"JMP ($10FF) takes the high byte from $1000", 0x0300, {0x6C, 0xFF, 0x10}, 0, 0,
         "r0300 r0301 r0302 r10FF r1000"},
        {"INC $10: read, write unchanged, write result", 0x0300, {0xE6, 0x10}, 0, 0,
         "r0300 r0301 r0010 w0010=41 w0010=42"},
        {"BRK at $2000 pushes $2002 and P with B", 0x2000, {0x00}, 0, 0,
         "r2000 w01FF=20 w01FE=02 w01FD=30 rFFFE rFFFF"},
        {"JSR at $2000 pushes $2002", 0x2000, {0x20, 0x34, 0x12}, 0, 0, "r2000 r2001 w01FF=20 w01FE=02 r2002"},
        {"NOP2 $44 reads only its operand byte", 0x0300, {0x44, 0x10}, 0, 0, "r0300 r0301"},
        {"NOP2 #$80 reads nothing after the opcode", 0x0300, {0x80, 0x10}, 0, 0, "r0300"},
        {"NOP3 $FC: operand bytes only, across a page too", 0x0300, {0xFC, 0xFF, 0x10}, 1, 0, "r0300 r0301 r0302"},
        {"SHA $12FF,Y with Y = 1 stores A AND X AND $13 at $1300", 0x0300, {0x9F, 0xFF, 0x12}, 0xFF, 1,
         "r0300 r0301 r0302 w1300=13"},
        {"SHA ($F0),Y: H + 1 of the pointer", 0x0300, {0x93, 0xF0}, 0xFF, 0x20, "r0300 r0301 r00F0 r00F1 w3420=35"},
        {"SHX $12FF,Y with Y = 1 stores X AND $13", 0x0300, {0x9E, 0xFF, 0x12}, 0xF7, 1, "r0300 r0301 r0302 w1300=13"},
        {"SHY $12F0,X stores Y AND $13", 0x0300, {0x9C, 0xF0, 0x12}, 0x01, 0x3F, "r0300 r0301 r0302 w12F1=13"},
    };
    for (const TraceCase& t : cases) {
        auto b = flat_cpu();
        // These bytes serve the zero page pointers. $00FF and $0000 give $2000, so ($FF),Y with Y
        // = 2 stores at $2002; reading the high byte from $0100 instead would show up in the
        // trace. $00F0 and $00F1 give $3400, and Y = $20 makes it $3420.
        b->ram[0x00FF] = 0x00;
        b->ram[0x0000] = 0x20;
        b->ram[0x0001] = 0x00;
        b->ram[0x0002] = 0x00;
        b->ram[0x00F0] = 0x00;
        b->ram[0x00F1] = 0x34;
        b->ram[0x0010] = 0x41;
        b->ram[0x10FF] = 0x00;
        b->ram[0x1000] = 0x12;
        for (size_t i = 0; i < t.code.size(); ++i) b->ram[t.at + i] = t.code[i];
        b->cpu.PC = t.at;
        b->cpu.X = t.x;
        b->cpu.Y = t.y;
        // With A = $FF the SHA cases store just X AND (H + 1). For base $12FF that is $FF AND $13
        // = $13, and for the pointer $3400 it is $35.
        b->cpu.A = 0xFF;
        // The two STA cases expect a stored $00, so A must not keep the $FF set above.
        if (t.code[0] == 0x91 || t.code[0] == 0x9D) b->cpu.A = 0x00;
        EXPECT_EQ(trace(*b), t.accesses) << t.what;
    }
}

TEST(Addressing, BranchTargetsAndReturns) {
    auto b = flat_cpu();
    // load also moves PC to the given address, so each block here starts at its own branch. The
    // target is $10FD + 2 + 1 = $1100; leaving page $10 costs the fourth cycle.
    load(*b, 0x10FD, {0xD0, 0x01});  // BNE +1 from $10FD lands on $1100
    EXPECT_EQ(flat_run_instruction(*b), 4);
    EXPECT_EQ(b->cpu.PC, 0x1100);
    load(*b, 0x10FD, {0xD0, 0x00});  // offset 0: $10FF, same page
    EXPECT_EQ(flat_run_instruction(*b), 3);
    EXPECT_EQ(b->cpu.PC, 0x10FF);
    // Offset $80 means -128, so a branch taken by mistake would end far from $1002, the address
    // just after the operand.
    load(*b, 0x1000, {0xF0, 0x80});  // not taken (Z clear)
    EXPECT_EQ(flat_run_instruction(*b), 2);
    EXPECT_EQ(b->cpu.PC, 0x1002);

    // JSR $1234 at $2000, then RTS there: back at $2003
    load(*b, 0x2000, {0x20, 0x34, 0x12});
    // JSR pushes $2002, the address of its own last byte. RTS adds 1 to what it pulls, which gives
    // $2003.
    b->ram[0x1234] = 0x60;
    EXPECT_EQ(flat_run_instruction(*b), 6);
    EXPECT_EQ(b->cpu.PC, 0x1234);
    EXPECT_EQ(flat_run_instruction(*b), 6);
    EXPECT_EQ(b->cpu.PC, 0x2003);
    EXPECT_EQ(b->cpu.S, 0xFF);
}

TEST(Stack, WrapsInsidePageOne) {
    auto b = flat_cpu();
    load(*b, 0x0300, {0x48, 0x68, 0x68});  // PHA, PLA, PLA
    b->cpu.S = 0x00;
    b->cpu.A = 0x5A;
    b->ram[0x0101] = 0x77;
    EXPECT_EQ(trace(*b), "r0300 w0100=5A");
    EXPECT_EQ(b->cpu.S, 0xFF);
    // PLA raises S before it reads: $FF wraps to $00 and the read goes to $0100, not $0200. The
    // next PLA then reads $0101.
    EXPECT_EQ(trace(*b), "r0301 r0100");
    EXPECT_EQ(b->cpu.S, 0x00);
    EXPECT_EQ(b->cpu.A, 0x5A);
    EXPECT_EQ(trace(*b), "r0302 r0101");
    EXPECT_EQ(b->cpu.A, 0x77);
}

TEST(Stack, PullsSetBits4And5) {
    auto b = flat_cpu();
    load(*b, 0x0300, {0x28, 0x08});  // PLP, PHP
    b->cpu.S = 0xFE;
    // Even a pulled zero must give P = $30, because bits 4 and 5 are kept set in the register.
    b->ram[0x01FF] = 0x00;
    flat_run_instruction(*b);
    EXPECT_EQ(b->cpu.P, 0x30);
    b->cpu.P = 0x20;  // the Monitor may clear bit 4; PHP pushes it set anyway
    EXPECT_EQ(trace(*b), "r0301 w01FF=30");
}

// --- interrupts

// Program at $0400: LDA #$01, LDA $1234, NOP, NOP; handler at $0600: NOP.
std::unique_ptr<FlatBus> irq_program() {
    auto b = flat_cpu();
    load(*b, 0x0400, {0xA9, 0x01, 0xAD, 0x34, 0x12, 0xEA, 0xEA});
    b->ram[0xFFFE] = 0x00;
    b->ram[0xFFFF] = 0x06;
    b->ram[0x0600] = 0xEA;
    b->cpu.P = 0x30;  // I clear
    return b;
}

TEST(Interrupt, FiringBeforeTheLastCycleWaitsOneInstruction) {
    auto b = irq_program();
    flat_run_step(*b);  // fetch of LDA #: its next cycle is its last
    // The marker now names the last step of LDA #. The check at the end of that step finds the
    // marker equal to itself, so the interrupt came too late for this boundary and waits for the
    // next one.
    flat_raise_irq(*b);
    flat_run_step(*b);
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
    EXPECT_EQ(b->cpu.irq_marker, kNoStep);  // consumed
    flat_run_instruction(*b);               // LDA $1234
    EXPECT_EQ(b->cpu.next_step, kStepIrqFirst);
    EXPECT_EQ(b->cpu.PC, 0x0405);
}

TEST(Interrupt, FiringEarlierInTheInstructionIsTakenAfterIt) {
    auto b = irq_program();
    flat_run_instruction(*b);  // LDA #
    flat_run_step(*b);         // fetch of LDA $1234
    flat_run_step(*b);         // its low address byte
    flat_raise_irq(*b);        // two cycles before its end
    // The marker names the high-byte read, but the instruction ends with the data read. The two
    // differ, so the interrupt is taken at this boundary.
    flat_run_step(*b);
    flat_run_step(*b);
    EXPECT_EQ(b->cpu.next_step, kStepIrqFirst);
    EXPECT_EQ(b->cpu.PC, 0x0405);
}

TEST(Interrupt, FiringAtTheBoundaryIsTakenAfterTheNextInstruction) {
    auto b = irq_program();
    flat_raise_irq(*b);  // marker = the opcode fetch, which ends no instruction
    EXPECT_EQ(flat_run_instruction(*b), 2);
    EXPECT_EQ(b->cpu.next_step, kStepIrqFirst);
}

TEST(Interrupt, SequencePushesPcAndPWithoutBAndRunsTheHandlersFirstInstruction) {
    auto b = irq_program();
    b->cpu.P = 0x30 | 0x08 | 0x01;  // D and C set
    flat_raise_irq(*b);
    flat_run_instruction(*b);  // LDA #
    // The cycle and log counts below hold only when they start at the first interrupt step, so the
    // test stops here if it is not reached.
    ASSERT_EQ(b->cpu.next_step, kStepIrqFirst);
    flat_clear_log(*b);
    int cycles = 0;
    do {
        flat_run_step(*b);
        ++cycles;
    } while (b->cpu.next_step != kStepFetchOpcode);
    EXPECT_EQ(cycles, 7);
    ASSERT_EQ(b->log_count, 5);  // two idle cycles, three pushes, two vector reads
    EXPECT_EQ(b->log[0].addr, 0x01FF);
    EXPECT_EQ(b->log[0].value, 0x04);
    EXPECT_EQ(b->log[1].value, 0x02);
    EXPECT_EQ(b->log[2].value, 0x29);  // B cleared, D kept
    EXPECT_EQ(b->log[3].addr, 0xFFFE);
    EXPECT_EQ(b->log[4].addr, 0xFFFF);
    EXPECT_EQ(b->cpu.PC, 0x0600);
    EXPECT_EQ(b->cpu.P, 0x30 | 0x08 | kI | 0x01);
    // Three pushes take S from $FF to $FC.
    EXPECT_EQ(b->cpu.S, 0xFC);
    // the line is still high, but I is set now: the handler runs on
    flat_run_instruction(*b);
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
    EXPECT_EQ(b->cpu.PC, 0x0601);
}

struct BoundaryCase {
    const char* what;
    std::vector<uint8_t> code;
    uint8_t p_before;
    uint8_t stacked_p;  // for PLP / RTI
    bool taken;
};

// CLI, SEI and PLP change I after the poll of their last cycle; RTI before it
// (tests/cpu/irq_timing_test.cpp has the cycles).
TEST(Interrupt, TheIFlagThePollSawDecides) {
    const BoundaryCase cases[] = {
        {"CLI: the pending interrupt waits for the next instruction", {0x58}, 0x34, 0, false},
        {"SEI: an interrupt pending before it is still taken", {0x78}, 0x30, 0, true},
        {"PLP clearing I: it waits", {0x28}, 0x34, 0x00, false},
        {"PLP setting I: still taken", {0x28}, 0x30, 0x04, true},
        {"RTI clearing I takes it at once", {0x40}, 0x34, 0x00, true},
        {"RTI setting I suppresses it", {0x40}, 0x30, 0x04, false},
        {"NOP with I set leaves it pending", {0xEA}, 0x34, 0, false},
    };
    for (const BoundaryCase& t : cases) {
        auto b = flat_cpu();
        load(*b, 0x0400, {t.code[0]});
        b->cpu.P = t.p_before;
        b->cpu.S = 0xFC;
        b->ram[0x01FD] = t.stacked_p;
        b->ram[0x01FE] = 0x00;
        b->ram[0x01FF] = 0x05;
        b->irq_line = true;  // pending since long ago: the marker matches nothing
        b->cpu.irq_marker = kNoStep;
        flat_run_step(*b);
        while (b->cpu.next_step != kStepFetchOpcode && b->cpu.next_step != kStepIrqFirst) flat_run_step(*b);
        EXPECT_EQ(b->cpu.next_step == kStepIrqFirst, t.taken) << t.what;
    }
}

TEST(Interrupt, MarkerIsClearedAtEveryInstructionEndWhileTheLineIsHigh) {
    auto b = irq_program();
    b->cpu.P = 0x34;
    flat_run_step(*b);
    flat_raise_irq(*b);
    EXPECT_NE(b->cpu.irq_marker, kNoStep);
    flat_run_step(*b);  // the end of LDA #, I set: no interrupt, and the marker is spent
    EXPECT_EQ(b->cpu.irq_marker, kNoStep);
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
}

TEST(Interrupt, AFurtherRaiseWhileTheLineIsHighKeepsTheMarker) {
    auto b = irq_program();
    flat_raise_irq(*b);  // at the boundary: taken after LDA #
    flat_run_step(*b);
    flat_raise_irq(*b);  // another source just before the last cycle: the line was high already
    EXPECT_EQ(b->cpu.irq_marker, kStepFetchOpcode);
    flat_run_step(*b);
    EXPECT_EQ(b->cpu.next_step, kStepIrqFirst);
}

TEST(Interrupt, BrkSetsIAndItsHandlerRunsFirst) {
    auto b = flat_cpu();
    load(*b, 0x2000, {0x00, 0xFF});
    b->ram[0xFFFE] = 0x00;
    b->ram[0xFFFF] = 0x06;
    b->ram[0x0600] = 0x58;  // CLI
    b->ram[0x0601] = 0xEA;  // NOP
    b->cpu.P = 0x30;
    b->irq_line = true;
    b->cpu.irq_marker = kNoStep;
    EXPECT_EQ(flat_run_instruction(*b), 7);
    EXPECT_EQ(b->cpu.PC, 0x0600);
    EXPECT_EQ(b->cpu.P & kI, kI);
    flat_run_instruction(*b);  // CLI: its poll saw I set
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
    flat_run_instruction(*b);  // the NOP after it takes the interrupt that stayed pending
    EXPECT_EQ(b->cpu.next_step, kStepIrqFirst);
    EXPECT_EQ(b->cpu.PC, 0x0602);
}

// --- slots

TEST(Slots, HaltedSlotsRunOnlyPendingWrites) {
    auto b = flat_cpu();
    load(*b, 0x0400, {0x20, 0x00, 0x05});  // JSR $0500
    b->cpu.slot_mode = 1;
    flat_run_slice(*b);  // fetch
    flat_run_slice(*b);  // low byte
    flat_run_slice(*b);  // idle
    // The halted part below proves something only if the next cycle is the first push of JSR.
    ASSERT_TRUE(step_is_write_cycle(b->cpu.next_step));
    flat_clear_log(*b);
    b->cpu.slot_mode = kHalted;
    flat_run_slice(*b);  // push PC high
    EXPECT_EQ(b->log_count, 1);
    flat_run_slice(*b);  // push PC low
    EXPECT_EQ(b->log_count, 2);
    flat_run_slice(*b);  // the read of the high byte waits
    flat_run_slice(*b);
    EXPECT_EQ(b->log_count, 2);
    EXPECT_EQ(b->cpu.slot_mode, kHalted);
    // Leaving the halt lets the waiting high-byte read run. It is the last cycle of JSR, so PC
    // becomes $0500.
    b->cpu.slot_mode = 1;
    flat_run_slice(*b);
    EXPECT_EQ(b->cpu.PC, 0x0500);
    // an opcode fetch never runs in a halted slot
    b->cpu.slot_mode = kHalted;
    flat_run_slice(*b);
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
    EXPECT_EQ(b->cpu.PC, 0x0500);
}

// Three slices of two cycles make six: NOP takes 2, PHA 3, and the fetch of INX 1. X is therefore
// still 0 and PC already $0403. Unlike the single-cycle call, a slice does not use up slot_mode.
TEST(Slots, DoubleClockRunsTwoCyclesAcrossTheBoundary) {
    auto b = flat_cpu();
    load(*b, 0x0400, {0xEA, 0x48, 0xE8});  // NOP, PHA, INX
    b->cpu.X = 0;
    b->cpu.slot_mode = 2;
    flat_run_slice(*b);  // NOP
    flat_run_slice(*b);  // PHA: fetch, idle
    flat_run_slice(*b);  // PHA: push; then the fetch of INX
    EXPECT_EQ(b->ram[0x01FF], b->cpu.A);
    EXPECT_EQ(b->cpu.PC, 0x0403);
    EXPECT_NE(b->cpu.next_step, kStepFetchOpcode);
    EXPECT_EQ(b->cpu.X, 0);
    EXPECT_EQ(b->cpu.slot_mode, 2);
    b->cpu.slot_mode = 1;
    flat_run_slice(*b);
    EXPECT_EQ(b->cpu.X, 1);
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
}

TEST(Slots, StepOneCycleSpendsTheAllowanceAndCounts) {
    auto b = flat_cpu();
    load(*b, 0x0400, {0x48, 0x48, 0xEA});  // PHA, PHA, NOP
    b->cpu.slot_mode = 2;
    flat_step_one_cycle(*b);
    flat_step_one_cycle(*b);
    EXPECT_EQ(b->cpu.slot_mode, 0);
    EXPECT_EQ(b->cpu.monitor_cycle_count, 2u);
    // The pending step is the push, yet an allowance of 0 holds back even a write. Only the halted
    // mode lets it through.
    flat_step_one_cycle(*b);  // nothing left in this slot
    EXPECT_EQ(b->cpu.monitor_cycle_count, 2u);
    // halted: the pending push runs and counts, the allowance stays
    ASSERT_TRUE(step_is_write_cycle(b->cpu.next_step));
    b->cpu.slot_mode = kHalted;
    flat_step_one_cycle(*b);
    EXPECT_EQ(b->cpu.monitor_cycle_count, 3u);
    EXPECT_EQ(b->cpu.slot_mode, kHalted);
    EXPECT_EQ(b->cpu.next_step, kStepFetchOpcode);
    flat_step_one_cycle(*b);  // the fetch waits
    EXPECT_EQ(b->cpu.monitor_cycle_count, 3u);
}

// --- on the machine

std::unique_ptr<Machine> machine_with(uint16_t at, std::initializer_list<uint8_t> code) {
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    // The code goes straight into the RAM array, not through a bus write.
    uint16_t a = at;
    for (uint8_t v : code) m->mem.ram[a++] = v;
    m->cpu.PC = at;
    m->cpu.next_step = kStepFetchOpcode;
    return m;
}

// Runs one cycle per slice up to the next boundary. The loop tests at the end because the machine
// already stands at a boundary on entry, and it also stops before an interrupt sequence so the
// caller can look at it.
void run_instruction(Machine& m) {
    m.cpu.slot_mode = 1;
    do run_cpu_slice(m);
    while (!cpu_at_boundary(m.cpu) && m.cpu.next_step != kStepIrqFirst);
}

TEST(MachineCpu, PowerOnValues) {
    Machine* m = new Machine;
    machine_power_on(*m);
    EXPECT_EQ(m->cpu.A, 0x00);
    EXPECT_EQ(m->cpu.X, 0x04);
    EXPECT_EQ(m->cpu.Y, 0x07);
    EXPECT_EQ(m->cpu.S, 0xFF);
    EXPECT_EQ(m->cpu.P, 0x30);
    // Power-on alone does not load PC from the vector at $FFFC; the next test sees that after
    // machine_reset.
    EXPECT_EQ(m->cpu.PC, 0x0000);
    EXPECT_TRUE(cpu_at_boundary(m->cpu));
    EXPECT_EQ(m->cpu.irq_marker, kNoStep);
    delete m;
}

TEST(MachineCpu, JamResetsTheMachineKeepingTheRegisters) {
    auto m = machine_with(0x1000, {0xE8, 0x02});  // INX, JAM
    m->cpu.A = 0x11;
    m->cpu.X = 0x21;
    m->cpu.Y = 0x33;
    m->cpu.S = 0x44;
    m->cpu.P = 0x30 | 0x08 | 0x01;
    run_instruction(*m);
    m->cpu.slot_mode = 1;
    run_cpu_slice(*m);  // fetch of JAM
    // Stays false when nothing is thrown or when the jump has another target. The exception only
    // asks for the reset, so the test calls machine_reset itself.
    bool reset = false;
    try {
        run_cpu_slice(*m);
    } catch (const LoopJump& jump) {
        reset = jump.target == LoopContinuation::reset_machine;
    }
    ASSERT_TRUE(reset);
    machine_reset(*m);
    EXPECT_EQ(m->cpu.PC, read_byte(*m, 0xFFFC) | read_byte(*m, 0xFFFD) << 8);
    EXPECT_TRUE(cpu_at_boundary(m->cpu));
    EXPECT_EQ(m->cpu.A, 0x11);
    // $22 shows that INX ran before JAM and that its result survived the reset.
    EXPECT_EQ(m->cpu.X, 0x22);
    EXPECT_EQ(m->cpu.Y, 0x33);
    EXPECT_EQ(m->cpu.S, 0x44);
    EXPECT_EQ(m->cpu.P, 0x30 | 0x08 | 0x01);
}

// A write of $FF0A that enables a flag already set raises the line after its
// cycle: a store's poll (in the cycle before the write) and a
// read-modify-write's (in its first write) miss it; the next instruction's sees it.
TEST(MachineCpu, AnInterruptEnabledByAWriteComesAfterTheNextInstruction) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> code;
        uint8_t p, mask;
        uint16_t taken_after;  // PC when the sequence starts
    };
    const Case cases[] = {
        {"STA $FF0A", {0x8D, 0x0A, 0xFF, 0xEA, 0xEA}, 0x30, 0x00, 0x1004},
        // the mask enables the flag already (its pending bit was acknowledged):
        // the unchanged write raises the line, one cycle before the end
        {"INC $FF0A, the first write raises it", {0xEE, 0x0A, 0xFF, 0xEA, 0xEA}, 0x30, 0x02, 0x1004},
        // $01 + 1: the result write enables the raster flag
        {"INC $FF0A, the result write raises it", {0xEE, 0x0A, 0xFF, 0xEA, 0xEA}, 0x30, 0x01, 0x1004},
        {"STA $FF0A with I set, then CLI", {0x8D, 0x0A, 0xFF, 0x58, 0xEA, 0xEA}, 0x34, 0x00, 0x1005},
    };
    for (const Case& c : cases) {
        auto m = machine_with(0x1000, c.code);
        m->cpu.P = c.p;
        m->cpu.A = 0x02;
        m->ted.reg[0x0A] = c.mask;
        m->ted.reg[0x09] = 0x02;  // the raster flag, without the pending bit: the line is high
        m->cpu.irq_marker = kNoStep;
        run_instruction(*m);
        EXPECT_EQ(m->ted.reg[0x09] & 0x80, 0x80) << c.what;
        EXPECT_TRUE(cpu_at_boundary(m->cpu)) << c.what;
        for (int i = 0; i < 3 && cpu_at_boundary(m->cpu); ++i) run_instruction(*m);
        EXPECT_EQ(m->cpu.next_step, kStepIrqFirst) << c.what;
        EXPECT_EQ(m->cpu.PC, c.taken_after) << c.what;
    }
}

TEST(MachineCpu, InterruptLineIsFf09Bit7AndStackIsRamPageOne) {
    auto m = machine_with(0x1000, {0xEA, 0xEA});
    m->cpu.P = 0x30;
    m->cpu.S = 0x00;
    // Every bit except 7 is set, and the first NOP must still end without an interrupt.
    m->ted.reg[0x09] = 0x7F;  // sources set, but no request
    m->cpu.irq_marker = kNoStep;
    run_instruction(*m);
    EXPECT_TRUE(cpu_at_boundary(m->cpu));
    m->ted.reg[0x09] = 0x80;
    run_instruction(*m);
    ASSERT_EQ(m->cpu.next_step, kStepIrqFirst);
    // Seven slices of one cycle cover the whole interrupt sequence, as run_instruction left
    // slot_mode at 1.
    for (int i = 0; i < 7; ++i) run_cpu_slice(*m);
    EXPECT_TRUE(cpu_at_boundary(m->cpu));
    EXPECT_EQ(m->mem.ram[0x0100], 0x10);  // PC high pushed at S = $00
    EXPECT_EQ(m->mem.ram[0x01FF], 0x02);
    // P is pushed as $20, with B cleared. S went $00, $FF, $FE, $FD, staying inside page 1.
    EXPECT_EQ(m->mem.ram[0x01FE], 0x20);
    EXPECT_EQ(m->cpu.S, 0xFD);
    EXPECT_EQ(m->cpu.PC, read_byte(*m, 0xFFFE) | read_byte(*m, 0xFFFF) << 8);
    EXPECT_EQ(m->ted.reg[0x09], 0x80);  // the CPU never acknowledges
}

}  // namespace
