// The commands that run the machine: T, P, O, G, GL, Y and the hot keys.
#include "cpu/cpu.h"
#include "monitor/monitor_internal.h"
#include "monitor_fixture.h"
#include "ted/ted.h"

namespace {

// Runs one command line directly, as the command loop does.
void command(Machine& m, Host& host, const char* line, void (*cmd)(Machine&, Host&)) {
    normalise_line(line, m.monitor.cmd_line);
    ASSERT_TRUE(split_params(m.monitor, 1));
    cmd(m, host);
}

TEST_F(MonitorTest, TraceHidesAnInterruptAndCountsItsCycles) {
    set_rom_visible(m, false);
    poke(0xFFFE, {0x00, 0x30});
    poke(0x3000, {0xEE, 0x00, 0x40,    // INC $4000   6 cycles
                  0xA9, 0x02,          // LDA #$02    2
                  0x8D, 0x09, 0xFF,    // STA $FF09   4 (acknowledge)
                  0x40});              // RTI         6
    poke(0x2000, {0xEA, 0xEA, 0xEA});  // NOP         2 each
    m.cpu.P = 0x20;                    // I clear
    write_byte(m, 0xFF0B, static_cast<uint8_t>(m.ted.RASTER + 100));
    write_byte(m, 0xFF0A, kIrqRaster);
    raise_irq(m, kIrqRaster);
    run("T\n");
    // NOP, the interrupt entry (7), the handler, and the next NOP.
    std::vector<std::string> out = output_of("T");
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0], "00001D") << 2 + 7 + 6 + 2 + 4 + 6 + 2;
    EXPECT_EQ(m.cpu.PC, 0x2002);
    EXPECT_EQ(m.mem.ram[0x4000], 1);
    EXPECT_TRUE(cpu_at_boundary(m.cpu));
}

// A loop of JMPs, traced for 65536 instructions (3 cycles each), with and
// without an interrupt whose handler never acknowledges it: every return
// takes it again, so without Ctrl-Break the count never runs out. Ctrl-Break
// is pressed at every frame end; after 50 of them the host asks to leave the
// emulator, which a hidden interrupt's run obeys.
class TraceBreakTest : public MonitorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TraceBreakTest, CtrlBreakEndsTheTraceAtAnInstructionBoundary) {
    int frame_ends = 0;
    host.every_frame([&frame_ends](Machine& mm) {
        keyboard_ctrl_break(mm);
        if (++frame_ends > 50) mm.loop_continuation = LoopContinuation::exit_emulator;
    });
    set_rom_visible(m, false);
    poke(0xFFFE, {0x00, 0x30});
    poke(0x3000, {0x40});              // RTI, no acknowledge
    poke(0x2000, {0x4C, 0x00, 0x20});  // JMP $2000
    m.cpu.P = 0x24;  // I set
    if (GetParam()) {
        m.cpu.P = 0x20;
        write_byte(m, 0xFF0A, kIrqRaster);
        raise_irq(m, kIrqRaster);
    }
    run("T0\nR\n");
    std::vector<std::string> out = output_of("T0");
    ASSERT_GE(out.size(), 1u) << screen();
    ASSERT_FALSE(out[0].empty()) << screen();
    EXPECT_LT(std::stoul(out[0], nullptr, 16), 65536u * 3) << out[0];
    EXPECT_LE(frame_ends, 2) << "stopped at the first frame end";
    ASSERT_GE(output_of("R").size(), 1u) << "the Monitor took the next command";
    // In the loop, or in the handler that the interrupt keeps entering.
    EXPECT_TRUE(m.cpu.PC == 0x2000 || (GetParam() && m.cpu.PC == 0x3000)) << std::hex << m.cpu.PC;
    EXPECT_TRUE(cpu_at_boundary(m.cpu));
}

INSTANTIATE_TEST_SUITE_P(LongCountAndStuckInterrupt, TraceBreakTest, ::testing::Bool());

TEST_F(MonitorTest, TraceCountsWholeInstructionsAcrossBadLines) {
    for (int i = 0; i < 3000; i += 3) poke(static_cast<uint16_t>(0x2000 + i), {0xAD, 0x34, 0x12});
    uint16_t pc = m.cpu.PC;
    int stalled_runs = 0;
    m.frontend_active = true;
    for (int run_no = 0; run_no < 300; ++run_no) {
        uint32_t slots = m.cycle_count;
        command(m, host, "T3", cmd_trace);
        pc = static_cast<uint16_t>(pc + 9);
        ASSERT_EQ(m.cpu.PC, pc) << "run " << run_no;
        ASSERT_EQ(m.cpu.monitor_cycle_count, 12u) << "run " << run_no;  // 3 x LDA abs
        // 12 cycles need at most 12 slots, unless a bad line stopped the CPU.
        if (m.cycle_count - slots > 40) ++stalled_runs;
    }
    EXPECT_GT(stalled_runs, 0) << "no run crossed a bad line";
}

TEST_F(MonitorTest, ProceedStepsOverASubroutineAndALoop) {
    poke(0x2000, {0x20, 0x00, 0x30,    // JSR $3000
                  0xCA,                // DEX
                  0xD0, 0xFD,          // BNE $2003
                  0xEA});
    poke(0x3000, {0xA2, 0x05,          // LDX #$05
                  0xCA,                // DEX
                  0xD0, 0xFD,          // BNE $3002
                  0xA2, 0x03,          // LDX #$03
                  0x60});              // RTS
    run("P\nP\nP\n");
    EXPECT_EQ(output_of("P", 0)[0].substr(0, 7), "PC=2003");
    EXPECT_EQ(output_of("P", 1)[0].substr(0, 7), "PC=2004");
    EXPECT_EQ(output_of("P", 2)[0].substr(0, 7), "PC=2006") << "the loop runs until it falls through";
    EXPECT_EQ(m.cpu.X, 0);
}

TEST_F(MonitorTest, WatchStopsAfterTheWriteButNotOnAPush) {
    poke(0x2000, {0xA9, 0x00,          // LDA #$00
                  0x48,                // PHA (writes $01FF)
                  0x8D, 0x09, 0xFF,    // STA $FF09
                  0xEA});
    m.cpu.S = 0xFF;
    run("O 1FF FF09\n");
    std::vector<std::string> out = output_of("O 1FF FF09");
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "PrevPC=2003");
    EXPECT_EQ(out[1].substr(0, 7), "PC=2006");
    EXPECT_FALSE(m.mem.watch_armed);
}

TEST_F(MonitorTest, GoStopsAtABreakpointAfterRunningTheFirstInstruction) {
    poke(0x2000, {0xE8, 0x4C, 0x00, 0x20});  // INX; JMP $2000
    m.cpu.X = 0;
    run("G 2000\nG=2001,2000\n");
    EXPECT_EQ(output_of("G 2000")[0].substr(0, 7), "PC=2000");
    EXPECT_EQ(m.cpu.X, 1) << "the breakpoint at PC is not hit at once";
    EXPECT_EQ(m.cpu.PC, 0x2000);
    EXPECT_FALSE(m.frontend_active == false) << "the Monitor owns the screen again";
}

TEST_F(MonitorTest, GoLineStopsOnTheRasterLine) {
    poke(0x2000, {0x4C, 0x00, 0x20});
    run("GL 50\n");
    EXPECT_EQ(m.ted.RASTER, 0x50);
    EXPECT_TRUE(cpu_at_boundary(m.cpu));
    EXPECT_NE(output_of("GL 50")[0].find("LINE=050"), std::string::npos);
}

TEST_F(MonitorTest, F9StopsGoAndF11ResetsAndGoesOn) {
    poke(0x2000, {0x4C, 0x00, 0x20});
    m.cpu.P = 0x34;  // no interrupts: the loop runs until a hot key
    type_at(0, "G\n");
    host.schedule_key(20, 0x43);  // F9 pressed, released while G runs
    host.schedule_key(21, 0xC3);
    run("");
    EXPECT_EQ(output_of("G")[0].substr(0, 7), "PC=2000");
    EXPECT_EQ(m.loop_continuation, LoopContinuation::run_slot);

    uint16_t reset_entry = static_cast<uint16_t>(read_byte(m, 0xFFFC) | read_byte(m, 0xFFFD) << 8);
    char line[16];
    std::snprintf(line, sizeof line, "G %04X\n", reset_entry);
    type_at(host.frames(), line);
    // F11 pressed and released while G runs: after the typed line
    const uint32_t f11 = host.typist().end_frame() + 30;
    host.schedule_key(f11, 0x57);
    host.schedule_key(f11 + 1, 0xD7);
    run("");
    EXPECT_EQ(m.cpu.PC, reset_entry) << screen();
}

TEST_F(MonitorTest, CycleStepCountsCpuCyclesAndTheNextCommandFinishes) {
    poke(0x2000, {0xEE, 0x00, 0x40});  // INC $4000: 6 cycles
    m.cpu.slot_mode = 0;
    m.ted.slot_row = kRowBLAF;
    m.ted.HPOS = 10;                   // a border-line slot that grants two cycles
    run("Y\n");
    EXPECT_EQ(output_of("Y")[0], "000002");
    EXPECT_FALSE(cpu_at_boundary(m.cpu));
    EXPECT_EQ(m.mem.ram[0x4000], 0);

    m.ted.slot_row = kRowBLAF;
    m.ted.HPOS = 38;                   // this slot grants one cycle
    run("Y\nR\n");
    EXPECT_EQ(output_of("Y")[0], "000001");
    EXPECT_EQ(output_of("R")[0].substr(0, 7), "PC=2003") << "R runs after the instruction is finished";
    EXPECT_EQ(m.mem.ram[0x4000], 1);
    EXPECT_TRUE(cpu_at_boundary(m.cpu));
}

TEST_F(MonitorTest, QuitSpendsTheLeftCycleAndGivesTheScreenBack) {
    poke(0x2000, {0xEA, 0xEA});
    m.cpu.slot_mode = 1;
    run("Q\n");
    EXPECT_EQ(m.cpu.PC, 0x2001) << "the cycle left in the slot fetched the next opcode";
    EXPECT_FALSE(m.frontend_active);
    EXPECT_FALSE(host.text.shown);
}

}  // namespace
