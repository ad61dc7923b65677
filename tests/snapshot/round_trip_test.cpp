// Determinism across a snapshot: a machine booted from the built-in firmware
// is frozen at an instruction boundary, the file is restored into a freshly
// powered machine, and both run on for the same number of slots. They must
// agree on RAM, CPU registers, TED registers and the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "snapshot_fixture.h"
#include "ted/registers.h"

using namespace snaptest;

namespace {

// The firmware up and idle in BASIC, its cursor blinking. The blink phase
// turns every 16 frame ends and is not in the file, so the machines compared
// start from the same phase: 40 frame ends leave it as at power-on.
constexpr uint32_t kBootFrames = 40;

const Machine& booted() {
    static Rig rig = [] {
        Rig r;
        r.run_frames(kBootFrames);
        int shown = 0;  // BASIC's start-up text is on the screen
        for (uint16_t a = 0x0C00; a < 0x0C00 + 1000; ++a) shown += r.m->mem.ram[a] != 0x20;
        EXPECT_GT(shown, 20) << "the firmware did not boot";
        return r;
    }();
    return *rig.m;
}

std::string first_difference(const Machine& a, const Machine& b) {
    char buf[128];
    for (uint32_t i = 0; i < kRamSize; ++i)
        if (a.mem.ram[i] != b.mem.ram[i]) {
            std::snprintf(buf, sizeof buf, "RAM $%04X: $%02X / $%02X", i, a.mem.ram[i], b.mem.ram[i]);
            return buf;
        }
    const CpuCore &x = a.cpu, &y = b.cpu;
    if (x.PC != y.PC || x.A != y.A || x.X != y.X || x.Y != y.Y || x.S != y.S || x.P != y.P ||
        x.next_step != y.next_step) {
        std::snprintf(buf, sizeof buf, "CPU PC %04X/%04X A %02X/%02X X %02X/%02X Y %02X/%02X S %02X/%02X P %02X/%02X",
                      x.PC, y.PC, x.A, y.A, x.X, y.X, x.Y, y.Y, x.S, y.S, x.P, y.P);
        return buf;
    }
    for (uint16_t r = 0; r < 0x20; ++r) {
        uint8_t va = read_byte(const_cast<Machine&>(a), static_cast<uint16_t>(0xFF00 + r));
        uint8_t vb = read_byte(const_cast<Machine&>(b), static_cast<uint16_t>(0xFF00 + r));
        if (va != vb) {
            std::snprintf(buf, sizeof buf, "$FF%02X: $%02X / $%02X", r, va, vb);
            return buf;
        }
    }
    // Bit 7 of a colour byte is not part of the colour (the colour registers
    // read it as 1, so the restore writes them with it set).
    for (uint32_t i = 0; i < kFrameBytes; ++i)
        if ((a.display.frame[i] ^ b.display.frame[i]) & 0x7F) {
            std::snprintf(buf, sizeof buf, "pixel %u,%u: $%02X / $%02X", i % kFrameWidth, i / kFrameWidth,
                          a.display.frame[i], b.display.frame[i]);
            return buf;
        }
    return "";
}

}  // namespace

// Frozen at places across the frame: top border, bad lines and text lines
// of the screen, the lower border.
TEST(SnapshotRoundTrip, RestoredMachineRunsOnLikeTheOriginal) {
    for (uint32_t extra_slots : {0u, 140u, 3 * 57u + 30u, 11 * 57u + 45u, 4321u, 9000u, 12345u, 17000u}) {
        SCOPED_TRACE("frozen " + std::to_string(extra_slots) + " slots into the frame");
        Rig original;
        *original.m = booted();
        original.run_slots(extra_slots);
        original.stop();
        std::vector<uint8_t> file(kFileBytes);
        snapshot_encode(*original.m, file.data());

        Rig restored;
        ASSERT_EQ(restored.m->ted.VMODE & kVmodeFlashPhase, original.m->ted.VMODE & kVmodeFlashPhase);
        ASSERT_TRUE(snapshot_apply(*restored.m, restored.host, file.data(), file.size()));
        EXPECT_EQ(restored.m->ted.BEAMY, original.m->ted.BEAMY);
        EXPECT_EQ(restored.m->ted.ISDMA, original.m->ted.ISDMA);
        EXPECT_EQ(restored.m->ted.slot_row, original.m->ted.slot_row);

        // Two frames and a bit: every pixel of the frame is drawn again.
        const uint32_t slots = 2 * kSlotsPerFrame + 777;
        original.resume_slots(slots);
        restored.resume_slots(slots);
        EXPECT_EQ(first_difference(*original.m, *restored.m), "");
    }
}

// Restored into a machine that is elsewhere in its frame and its program,
// the snapshot's state replaces all of it.
TEST(SnapshotRoundTrip, RestoreIntoARunningMachine) {
    Rig original;
    *original.m = booted();
    original.run_slots(5000);
    original.stop();
    std::vector<uint8_t> file(kFileBytes);
    snapshot_encode(*original.m, file.data());

    Rig other;
    other.run_frames(36);
    other.run_slots(11111);
    other.stop();
    ASSERT_EQ(other.m->ted.VMODE & kVmodeFlashPhase, original.m->ted.VMODE & kVmodeFlashPhase);
    ASSERT_TRUE(snapshot_apply(*other.m, other.host, file.data(), file.size()));
    const uint32_t slots = 2 * kSlotsPerFrame;
    original.resume_slots(slots);
    other.resume_slots(slots);
    EXPECT_EQ(first_difference(*original.m, *other.m), "");
}
