// The C2F file byte for byte: a machine set to the reference state freezes
// into the reference image, and the reference image restores every field.
#include <gtest/gtest.h>

#include <cstdio>

#include "snapshot_fixture.h"
#include "ted/registers.h"

using namespace snaptest;

namespace {

// The reference state set the way the machine itself gets there: CPU and
// port fields, a bank-select write, the TED registers written in order.
void set_reference_state(Machine& m) {
    using R = Reference;
    CpuCore& c = m.cpu;
    c.slot_mode = R::slot_mode;
    c.PC = R::pc;
    c.S = R::s;
    c.X = R::x;
    c.Y = R::y;
    c.P = R::p;
    c.A = R::a;
    m.mem.port_ddr = R::port_ddr;
    m.mem.port_latch = R::port_latch;
    write_byte(m, static_cast<uint16_t>(0xFDD0 + R::bank_select), 0);
    m.host_config = R::host_config;
    keyboard_set_lock_state(m, R::lock_state);
    for (const TedValue& t : reference_ted()) write_byte(m, static_cast<uint16_t>(0xFF00 + t.reg), t.written);
    m.ted.TIMER1 = R::timer1;
    for (uint32_t addr = 2; addr < 0x10000; ++addr) m.mem.ram[addr] = reference_ram(addr);
}

std::string describe(size_t offset) {
    char buf[64];
    if (offset >= 52) std::snprintf(buf, sizeof buf, "RAM $%04zX", offset - 52 + 2);
    else if (offset >= 20) std::snprintf(buf, sizeof buf, "register $FF%02zX", offset - 20);
    else std::snprintf(buf, sizeof buf, "state byte %zu", offset);
    return buf;
}

}  // namespace

TEST(SnapshotLayout, FreezeWritesTheReferenceImage) {
    Rig r;
    set_reference_state(*r.m);
    std::vector<uint8_t> file(kFileBytes);
    snapshot_encode(*r.m, file.data());
    const std::vector<uint8_t> expected = reference_file();
    ASSERT_EQ(file.size(), 65586u);
    int differences = 0;
    for (size_t i = 0; i < kFileBytes && differences < 10; ++i)
        if (file[i] != expected[i]) {
            ++differences;
            ADD_FAILURE() << describe(i) << " (offset " << i << "): $" << std::hex << int(file[i])
                          << ", expected $" << int(expected[i]);
        }
}

TEST(SnapshotLayout, RestoreSetsEveryField) {
    using R = Reference;
    Rig r;
    Machine& m = *r.m;
    const std::vector<uint8_t> file = reference_file();
    m.cpu.irq_marker = 7;  // a stale marker of the running machine
    ASSERT_TRUE(snapshot_apply(m, r.host, file.data(), file.size()));

    EXPECT_EQ(m.cpu.slot_mode, R::slot_mode);
    EXPECT_EQ(m.cpu.PC, R::pc);
    EXPECT_EQ(m.cpu.S, R::s);
    EXPECT_EQ(m.cpu.X, R::x);
    EXPECT_EQ(m.cpu.Y, R::y);
    EXPECT_EQ(m.cpu.P, R::p);
    EXPECT_EQ(m.cpu.A, R::a);
    EXPECT_EQ(m.cpu.next_step, kStepFetchOpcode);
    EXPECT_EQ(m.cpu.irq_marker, kNoStep);
    EXPECT_EQ(m.mem.port_ddr, R::port_ddr);
    EXPECT_EQ(m.mem.port_latch, R::port_latch);
    EXPECT_EQ(m.mem.low_bank, 1);
    EXPECT_EQ(m.mem.high_bank, 2);
    EXPECT_EQ(m.mem.last_bank_write, R::bank_select);
    EXPECT_EQ(m.host_config, R::host_config);
    EXPECT_EQ(m.joysticks.mode[0], kJoyPort1);
    EXPECT_EQ(m.joysticks.mode[1], kJoyPort2);
    EXPECT_EQ(m.ted.TIMER1, R::timer1);  // the counter, not the reload value
    EXPECT_EQ(m.ted.TIMER1_RELOAD, R::timer1_reload);
    EXPECT_TRUE(m.keyboard.play);
    EXPECT_FALSE(m.keyboard.record);
    EXPECT_TRUE(m.keyboard.shift_lock);
    EXPECT_EQ(m.keyboard.matrix[1] & 0x80, 0) << "shift lock holds SHIFT down";
    EXPECT_EQ(r.host.leds(), 0x05) << "PLAY and SHIFT LOCK shown";
    for (uint32_t addr = 2; addr < 0x10000; ++addr)
        ASSERT_EQ(m.mem.ram[addr], reference_ram(addr)) << "RAM $" << std::hex << addr;

    // Every register reads back as it was frozen; the decoded video state
    // follows the written registers.
    for (const TedValue& t : reference_ted())
        EXPECT_EQ(read_byte(m, static_cast<uint16_t>(0xFF00 + t.reg)), t.read)
            << "$FF" << std::hex << int(t.reg);
    EXPECT_EQ(m.ted.YSCROLL, 3);
    EXPECT_EQ(m.ted.SVSA, 4);
    EXPECT_EQ(m.ted.VMODE & kVmodeBitmap, kVmodeBitmap);
    EXPECT_EQ(m.ted.GFXBASE, 0x20);
    EXPECT_EQ(m.ted.VMBSE, 0x08);
    EXPECT_EQ(m.ted.border_word, 0xC5C5C5C5C5C5C5C5ull);
    // pattern fetches from ROM, from the low half of the restored bank 1
    EXPECT_EQ(m.ted.FETCH_SOURCE, 1 + 1 * 2);
    EXPECT_EQ(m.ted.CURSOR, 0x277);
    EXPECT_EQ(m.ted.CHARPOS, 0x199);
    EXPECT_EQ(m.ted.RASTER, 0x105);
    EXPECT_EQ(m.ted.HPOS, 20);
    EXPECT_EQ(m.ted.SUBROW, 5);
    EXPECT_EQ(m.ted.FLASH, 0xF5);
    // the sound registers reached the newly selected FM set
    EXPECT_EQ(m.sound.active_set, 1);
    EXPECT_EQ(m.sound.speaker.speaker_active, 0) << "the speaker set was silenced";

    // Frozen again at once, the machine gives the same file.
    std::vector<uint8_t> again(kFileBytes);
    snapshot_encode(m, again.data());
    EXPECT_TRUE(again == file);
}

// The horizontal position as read from $FF1E comes back as the same
// position (a write of $FF1E counts differently from a read).
TEST(SnapshotRestore, KeepsTheHorizontalPosition) {
    const struct {
        uint16_t hpos;
        uint8_t read;
    } cases[] = {{0, 0xE2}, {1, 0x02}, {20, 0x4E}, {0x31, 0xC2}, {0x38, 0xDE}};
    for (const auto& c : cases) {
        Rig r;
        std::vector<uint8_t> file = reference_file();
        file[20 + 0x1E] = c.read;
        ASSERT_TRUE(snapshot_apply(*r.m, r.host, file.data(), file.size()));
        EXPECT_EQ(r.m->ted.HPOS, c.hpos) << "read value $" << std::hex << int(c.read);
        EXPECT_EQ(read_byte(*r.m, 0xFF1E), c.read);
    }
}

TEST(SnapshotRestore, RomOrRamInTheUpperHalfAsFrozen) {
    for (bool rom : {true, false}) {
        Rig r;
        Machine& m = *r.m;
        write_byte(m, rom ? 0xFF3F : 0xFF3E, 0);  // the running machine shows the other one
        std::vector<uint8_t> file = reference_file();
        file[20 + 0x13] = rom ? 0xD3 : 0xD2;
        file[15] = 0;                              // bank 0: BASIC and KERNAL
        ASSERT_TRUE(snapshot_apply(m, r.host, file.data(), file.size()));
        EXPECT_EQ(read_byte(m, 0xFF13) & 1, rom ? 1 : 0);
        EXPECT_EQ(read_byte(m, 0xC000), rom ? m.mem.rom[1][0] : reference_ram(0xC000)) << "ROM visible: " << rom;
        EXPECT_EQ(read_byte(m, 0x8000), rom ? m.mem.rom[0][0] : reference_ram(0x8000));
    }
}

TEST(SnapshotRestore, JoystickModesKeptWhenBothAreKeys1) {
    Rig r;
    Machine& m = *r.m;
    joystick_set_modes(m, kJoyKeys2, kJoyNone);
    m.host_config = static_cast<uint8_t>(kJoyKeys2 << 5 | kJoyNone << 2);
    std::vector<uint8_t> file = reference_file();
    file[16] = 0x02;  // no sound; both ports KEYS1
    ASSERT_TRUE(snapshot_apply(m, r.host, file.data(), file.size()));
    EXPECT_EQ(m.joysticks.mode[0], kJoyKeys2);
    EXPECT_EQ(m.joysticks.mode[1], kJoyNone);
    // host_config tells the modes in force, with the restored sound mode
    EXPECT_EQ(m.host_config, kJoyKeys2 << 5 | kJoyNone << 2 | 0x02);
    EXPECT_EQ(m.sound.active_set, 2);

    // One port other than KEYS1: both are taken from the file.
    file[16] = kJoyKeys1 << 5 | kJoyPort2 << 2;
    ASSERT_TRUE(snapshot_apply(m, r.host, file.data(), file.size()));
    EXPECT_EQ(m.joysticks.mode[0], kJoyKeys1);
    EXPECT_EQ(m.joysticks.mode[1], kJoyPort2);
    EXPECT_EQ(m.host_config, kJoyKeys1 << 5 | kJoyPort2 << 2);
    EXPECT_EQ(m.sound.active_set, 0);
    EXPECT_EQ(m.sound.speaker.speaker_active, 1) << "the speaker set was initialised";
}

// Pending interrupt flags stay exactly as frozen, and the interrupt is taken
// once the restored program runs with I clear.
TEST(SnapshotRestore, PendingInterruptIsKeptAndTaken) {
    Rig r;
    Machine& m = *r.m;
    std::vector<uint8_t> file = reference_file();
    file[11] = 0x20;           // P: I clear
    file[15] = 0;
    file[20 + 0x13] = 0xD3;    // KERNAL visible: its IRQ vector
    const uint16_t pc = Reference::pc;
    file[52 + pc - 2] = 0xEA;  // NOP
    ASSERT_TRUE(snapshot_apply(m, r.host, file.data(), file.size()));
    EXPECT_EQ(m.ted.reg[0x09] & 0xDA, 0x8A) << "raster and timer 1 flags, pending";
    const uint16_t vector = static_cast<uint16_t>(read_byte(m, 0xFFFE) | read_byte(m, 0xFFFF) << 8);
    uint8_t s = m.cpu.S;
    for (int i = 0; i < 20 && m.cpu.PC != vector; ++i) {
        m.cpu.slot_mode = 1;
        step_one_cycle(m);
    }
    EXPECT_EQ(m.cpu.PC, vector);
    EXPECT_EQ(m.cpu.S, static_cast<uint8_t>(s - 3));
    EXPECT_EQ(m.mem.ram[0x0100 + s - 1], static_cast<uint8_t>(pc + 1)) << "return address after the NOP";
}
