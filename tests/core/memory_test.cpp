// The memory map: the decoder's order of tests, the processor port, the
// latches, banking and the KERNAL-fixed page.
#include <gtest/gtest.h>

#include <memory>

#include "core/bus.h"
#include "core/machine.h"

namespace {

struct MemoryTest : ::testing::Test {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    void SetUp() override {
        machine_power_on(*m);
        // Give every ROM half a recognisable fill: bank b, half h -> $B0 + 2b + h.
        for (int i = 0; i < 8; ++i)
            for (uint32_t a = 0; a < kRomHalfSize; ++a) m->mem.rom[i][a] = static_cast<uint8_t>(0xB0 + i);
        for (uint32_t a = 0; a < kRamSize; ++a) m->mem.ram[a] = static_cast<uint8_t>(0x11);
    }
    uint8_t rd(uint16_t a) { return read_byte(*m, a); }
    void wr(uint16_t a, uint8_t v) { write_byte(*m, a, v); }
};

TEST_F(MemoryTest, ReadDecodeOrderWithRomVisible) {
    select_rom_banks(*m, 2 | (1 << 2));  // low bank 2, high bank 1
    struct Case { uint16_t addr; uint8_t expected; const char* what; };
    const Case cases[] = {
        {0x0002, 0x11, "RAM above the port"},
        {0x7FFF, 0x11, "RAM below ROM"},
        {0x8000, 0xB4, "low half of bank 2"},
        {0xBFFF, 0xB4, "low half of bank 2, last byte"},
        {0xC000, 0xB3, "high half of bank 1"},
        {0xFBFF, 0xB3, "high half of bank 1 below the fixed page"},
        {0xFC00, 0xB1, "fixed page: KERNAL whatever high_bank is"},
        {0xFCFF, 0xB1, "fixed page, last byte"},
        {0xFD00, 0xFF, "ACIA page unmapped"},
        {0xFD20, 0xFF, "unmapped $FD20"},
        {0xFD40, 0xFF, "unmapped $FD40"},
        {0xFDCF, 0xFF, "unmapped $FDCF"},
        {0xFDD0, 0xFF, "bank select reads unmapped"},
        {0xFE00, 0xFF, "unmapped $FE00"},
        {0xFEBF, 0xFF, "unmapped $FEBF"},
        {0xFF20, 0xB3, "above the TED: ROM"},
        {0xFF3E, 0xB3, "$FF3E reads ROM"},
        {0xFFFF, 0xB3, "vectors from the high bank"},
    };
    for (const Case& c : cases) EXPECT_EQ(rd(c.addr), c.expected) << c.what;
}

TEST_F(MemoryTest, RamVisibleEverywhereOutsideIo) {
    wr(0xFF3F, 0);
    EXPECT_FALSE(rom_visible(*m));
    for (uint16_t a : {0x8000, 0xC000, 0xFC00, 0xFCFF, 0xFF20, 0xFF3F, 0xFFFF}) EXPECT_EQ(rd(a), 0x11) << a;
    // I/O stays I/O
    EXPECT_EQ(rd(0xFE00), 0xFF);
    wr(0xFF3E, 0);
    EXPECT_TRUE(rom_visible(*m));
}

TEST_F(MemoryTest, HighBankTwoKeepsKernalPage) {
    select_rom_banks(*m, 2 << 2);
    EXPECT_EQ(rd(0xFB00), 0xB5);  // cartridge 1 high half
    EXPECT_EQ(rd(0xFC00), 0xB1);  // KERNAL
}

TEST_F(MemoryTest, WritesUnderRomReachRam) {
    wr(0xC000, 0x5A);
    EXPECT_EQ(rd(0xC000), 0xB1);
    wr(0xFF3F, 0);
    EXPECT_EQ(rd(0xC000), 0x5A);
    // $FF20-$FF3D and $FF40-$FFFF are RAM writes; $FF3E/$FF3F are not
    wr(0xFF3E, 0);
    wr(0xFF20, 0x21);
    wr(0xFF40, 0x40);
    uint8_t before3e = m->mem.ram[0xFF3E];
    wr(0xFF3E, 0x77);
    EXPECT_EQ(m->mem.ram[0xFF20], 0x21);
    EXPECT_EQ(m->mem.ram[0xFF40], 0x40);
    EXPECT_EQ(m->mem.ram[0xFF3E], before3e);
}

TEST_F(MemoryTest, UnmappedIoIsNotBackedByRam) {
    for (uint16_t a : {0xFE00, 0xFEBF, 0xFD40, 0xFDCF, 0xFD00}) {
        wr(a, 0x42);
        EXPECT_EQ(rd(a), 0xFF) << a;
        EXPECT_EQ(m->mem.ram[a], 0x11) << a;
    }
}

TEST_F(MemoryTest, ProcessorPort) {
    wr(0x0000, 0xFF);
    EXPECT_EQ(rd(0x0000), 0xDF);  // bit 5 always reads 0
    wr(0x0000, 0x0F);
    m->mem.port_latch = 0x00;
    wr(0x0001, 0xFF);
    EXPECT_EQ(m->mem.port_latch, 0x0F);  // only output bits change
    EXPECT_EQ(rd(0x0001), 0xCF);         // inputs 6 and 7 read 1
    EXPECT_EQ(m->mem.port_latch, 0xCF);  // and the latch keeps them
}

TEST_F(MemoryTest, LatchesAndCassetteSense) {
    EXPECT_EQ(rd(0xFD10), 0xFF);
    EXPECT_EQ(rd(0xFD30), 0xFF);
    wr(0xFD1F, 0x5F);
    wr(0xFD3A, 0x7E);
    EXPECT_EQ(rd(0xFD10), 0x5F);
    EXPECT_EQ(rd(0xFD3F), 0x7E);
    wr(0xFD10, 0xFF);
    m->keyboard.play = true;
    EXPECT_EQ(rd(0xFD10), 0xFB);  // bit 2 low while PLAY is down
}

TEST_F(MemoryTest, BankSelectIgnoresData) {
    wr(0xFDD7, 0x00);  // n = 7: low 3, high 1
    EXPECT_EQ(m->mem.low_bank, 3);
    EXPECT_EQ(m->mem.high_bank, 1);
    EXPECT_EQ(m->mem.last_bank_write, 7);
    EXPECT_EQ(m->mem.ram[0xFDD7], 0x11);
}

TEST_F(MemoryTest, TiaPagesReachTheirDrives) {
    wr(0xFEE0 + 3, 0x12);  // device 8, DDRA (stored as written)
    wr(0xFEC0 + 3, 0x34);  // device 9
    EXPECT_EQ(m->drives[0].tia.reg[3], 0x12);
    EXPECT_EQ(m->drives[1].tia.reg[3], 0x34);
    EXPECT_EQ(rd(0xFEE6), 0xFF);  // registers 6 and 7 do not exist
    EXPECT_EQ(rd(0xFEC7), 0xFF);
}

}  // namespace
