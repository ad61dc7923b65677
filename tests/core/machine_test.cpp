// Machine reset, ROM files and the exit line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "core/roms.h"
#include "host/files.h"
#include "host/headless/headless_host.h"

namespace {

std::unique_ptr<Machine> powered() {
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    return m;
}

TEST(MachineReset, JumpsThroughTheVectorOfTheVisibleMemory) {
    auto m = powered();
    m->mem.rom[1][0x3FFC] = 0x34;  // KERNAL reset vector $FFFC/$FFFD
    m->mem.rom[1][0x3FFD] = 0x12;
    m->mem.ram[0xFFFC] = 0x78;
    m->mem.ram[0xFFFD] = 0x56;
    write_byte(*m, 0xFF3F, 0);  // RAM visible
    machine_reset(*m);
    EXPECT_EQ(m->cpu.PC, 0x5678);
    write_byte(*m, 0xFF3E, 0);
    machine_reset(*m);
    EXPECT_EQ(m->cpu.PC, 0x1234);
}

TEST(MachineReset, KeepsRegistersRamAndTed) {
    auto m = powered();
    m->cpu.A = 0x11; m->cpu.X = 0x22; m->cpu.Y = 0x33; m->cpu.S = 0x44; m->cpu.P = 0x34 | 0x08;
    m->mem.ram[0x1234] = 0x99;
    m->mem.port_ddr = 0x2F;
    m->mem.port_latch = 0x01;
    for (int r = 0; r < 0x20; ++r) m->ted.reg[r] = static_cast<uint8_t>(0x80 + r);
    m->ted.reg[0x13] |= 1;  // keep ROM visible
    select_rom_banks(*m, 0x0E);  // low 2, high 3
    Machine before = *m;
    machine_reset(*m);
    EXPECT_EQ(m->cpu.A, before.cpu.A);
    EXPECT_EQ(m->cpu.X, before.cpu.X);
    EXPECT_EQ(m->cpu.Y, before.cpu.Y);
    EXPECT_EQ(m->cpu.S, before.cpu.S);
    EXPECT_EQ(m->cpu.P, before.cpu.P);
    EXPECT_EQ(0, std::memcmp(m->mem.ram, before.mem.ram, kRamSize));
    EXPECT_EQ(0, std::memcmp(m->ted.reg, before.ted.reg, sizeof m->ted.reg));
    EXPECT_EQ(m->mem.port_ddr, 0x2F);
    // the port keeps its value, except that stopping the datasette turns the motor off (bit 3)
    EXPECT_EQ(m->mem.port_latch, 0x01 | 0x08);
    // what it changes: both banks back to 0, the last bank write stays recorded
    EXPECT_EQ(m->mem.low_bank, 0);
    EXPECT_EQ(m->mem.high_bank, 0);
    EXPECT_EQ(m->mem.last_bank_write, 0x0E);
    EXPECT_TRUE(cpu_at_boundary(m->cpu));
}

// Runs in a scratch directory so the ROM files of the test are the only ones.
struct RomFiles : ::testing::Test {
    std::filesystem::path dir, old;
    void SetUp() override {
        old = std::filesystem::current_path();
        char tmpl[] = "/tmp/tedbox-roms-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    static void write_file(const char* name, size_t size, uint8_t fill) {
        std::vector<uint8_t> data(size, fill);
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
};

TEST_F(RomFiles, OnlyExactSizeFilesReplaceImages) {
    write_file("BASIC.ROM", 16384, 0xA1);     // used
    write_file("kernal.rom", 16384, 0xA2);    // used: names are matched without case
    write_file("3P1_LO.ROM", 16383, 0xA3);    // one byte short: skipped
    write_file("3P1_HI.ROM", 16385, 0xA4);    // one byte long: skipped
    write_file("C1_LO.ROM", 0, 0xA5);         // empty: skipped
    write_file("C2_HI.ROM", 16384, 0xA8);     // used
    auto m = powered();
    Machine builtin = *m;
    ASSERT_TRUE(files_init(host_files()));
    load_roms(*m);
    EXPECT_EQ(m->mem.rom[0][0], 0xA1);
    EXPECT_EQ(m->mem.rom[0][16383], 0xA1);
    EXPECT_EQ(m->mem.rom[1][100], 0xA2);
    EXPECT_EQ(0, std::memcmp(m->mem.rom[2], builtin.mem.rom[2], kRomHalfSize));
    EXPECT_EQ(0, std::memcmp(m->mem.rom[3], builtin.mem.rom[3], kRomHalfSize));
    EXPECT_EQ(m->mem.rom[4][0], 0x46);  // missing/short cartridge files keep the fill
    EXPECT_EQ(m->mem.rom[5][0], 0x47);
    EXPECT_EQ(m->mem.rom[6][0], 0x48);
    EXPECT_EQ(m->mem.rom[7][0], 0xA8);
}

TEST(BuiltinRoms, CartridgeFillsAndFirmwareVectors) {
    auto m = powered();
    const uint8_t fills[4] = {0x46, 0x47, 0x48, 0x49};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->mem.rom[4 + i][0], fills[i]);
        EXPECT_EQ(m->mem.rom[4 + i][kRomHalfSize - 1], fills[i]);
    }
    // The built-in KERNAL has a reset vector into its own ROM.
    uint16_t reset = static_cast<uint16_t>(m->mem.rom[1][0x3FFC] | m->mem.rom[1][0x3FFD] << 8);
    EXPECT_GE(reset, 0x8000);
}

TEST(ExitLine, RateRoundingAndDigits) {
    struct Case { uint32_t frames, ticks; const char* text; };
    const Case cases[] = {
        {0, 0, "000.0"},              // nothing ran
        {0, 1000, "000.0"},
        // tenths = frames x 8,867,240 / (24 x ticks): ten times 886,724 / 24 Hz
        {50, 36947, "050.0"},         // 443,362,000 / 886,728 = 499.99... -> 500
        {3, 1108405, "000.1"},        // exact tenth: 26,601,720 = 24 x 1,108,405
        {3, 2216810, "000.1"},        // exactly a half tenth rounds up
        {3, 2216811, "000.0"},        // just below a half
    };
    for (const Case& c : cases) {
        char line[96];
        format_exit_line(line, c.frames, c.ticks, false);
        EXPECT_EQ(std::string(line),
                  std::string("Emulation's finished, average frame rate -- ") + c.text + "Hz.")
            << c.frames << "/" << c.ticks;
    }
    // 10000 and more: only the last four digits show (123456 tenths -> "345.6").
    EXPECT_EQ(frame_rate_tenths(3 * 123456, 1108405), 123456u);
    char line[96];
    format_exit_line(line, 3 * 123456, 1108405, false);
    EXPECT_STREQ(line, "Emulation's finished, average frame rate -- 345.6Hz.");
    format_exit_line(line, 3 * 10000, 1108405, true);
    EXPECT_STREQ(line, "Emulation's  aborted, average frame rate -- 000.0Hz.");
}

TEST(Statistics, RestartKeepsTapeTimeContinuous) {
    auto m = powered();
    m->cycle_count = 5000;
    m->frame_count = 7;
    m->tick_count = 9;
    m->tape.time_reference = 4000;  // an edge 1000 cycles ago
    restart_statistics(*m);
    EXPECT_EQ(m->cycle_count, 1u);
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->tick_count, 1u);
    EXPECT_EQ(m->cycle_count - m->tape.time_reference, 1000u);  // the edge is still 1000 cycles ago
}

TEST(MainLoop, RunsFramesAndPrintsTheExitLine) {
    auto m = powered();
    HeadlessHost host;
    host.set_frame_limit(5);
    machine_start(*m, host);
    machine_run(*m, host);
    EXPECT_EQ(m->frame_count, 5u);
    ASSERT_EQ(host.output().size(), 2u);
    EXPECT_EQ(host.output()[0], kBanner);
    // 17,784 slots a frame at 24 slots a tick: 741 ticks a frame, at
    // 886,724 / 24 ticks a second 49.86 Hz
    EXPECT_EQ(host.output()[1], "Emulation's finished, average frame rate -- 049.9Hz.");
}

}  // namespace
