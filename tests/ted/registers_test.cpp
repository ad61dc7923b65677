// TED registers: the read table, the write effects and decoded state, the
// interrupt status and mask, the timers and the raster compare.
#include <gtest/gtest.h>

#include <vector>

#include "core/bus.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

// Registers with unused bits read those bits as ones: $FF0A forces $A0, so $5F written reads $5F
// OR $A0 = $FF, and $FF14 forces the low three bits, so $0D reads $0F. For $FF1F, $2B splits into
// SUBROW 3 and bits 3-6 = 5, which reads back as $80 + $28 + 3 = $AB.
TEST(TedRead, ForcedBitsAndCounters) {
    const struct {
        uint8_t reg, value, read;
    } cases[] = {
        {0x06, 0xFF, 0xFF}, {0x07, 0x00, 0x00}, {0x0B, 0x5A, 0x5A}, {0x0E, 0x12, 0x12},
        {0x0F, 0x34, 0x34}, {0x10, 0x03, 0x03}, {0x11, 0x7F, 0x7F},
        {0x0A, 0x00, 0xA0}, {0x0A, 0x5F, 0xFF},
        {0x0C, 0x00, 0xFC}, {0x0C, 0xFF, 0xFF}, {0x0C, 0x02, 0xFE}, {0x0D, 0x12, 0x12},
        {0x12, 0x00, 0xC0}, {0x12, 0x3B, 0xFB},
        {0x14, 0x00, 0x07}, {0x14, 0xF8, 0xFF}, {0x14, 0x0D, 0x0F},
        {0x15, 0x00, 0x80}, {0x16, 0x75, 0xF5}, {0x17, 0xF1, 0xF1}, {0x18, 0x01, 0x81}, {0x19, 0x7F, 0xFF},
        {0x1A, 0x00, 0xFC}, {0x1A, 0xFD, 0xFD}, {0x1B, 0x34, 0x34},
        {0x1C, 0x00, 0xFE}, {0x1C, 0xFF, 0xFF}, {0x1D, 0x56, 0x56},
        // SUBROW = bits 0-2, FLASH = $F0 + bits 3-6; read back as $80 + FLASH low nibble << 3 + SUBROW
        {0x1F, 0x00, 0x80}, {0x1F, 0xFF, 0xFF}, {0x1F, 0x2B, 0xAB}, {0x1F, 0x80, 0x80},
    };
    for (const auto& c : cases) {
        // Each case gets its own machine, so one register's write can't colour the next result. No
        // slot runs between write and read, which is why counters such as $FF0D and $FF1B return
        // exactly what was written.
        auto m = powered();
        ted_write(*m, c.reg, c.value);
        EXPECT_EQ(ted_read(*m, c.reg), c.read) << std::hex << "reg $FF" << int(c.reg) << " written $" << int(c.value);
        // through the MemoryBus as the CPU reads it
        EXPECT_EQ(read_byte(*m, static_cast<uint16_t>(0xFF00 + c.reg)), c.read);
    }
}

TEST(TedRead, StartValues) {
    auto m = powered();
    const uint8_t want[0x20] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1B, 0x08, 0xFF, 0x25, 0xA2, 0xCC, 0xFC, 0x00, 0x00, 0x00,
        0x7C, 0x21, 0xCC, 0xD1, 0x0F, 0xF1, 0xDB, 0xF5, 0xF7, 0xEE, 0xFC, 0x00, 0xFE, 0x00, 0x00, 0xFF,
    };
    // $FF1E: HPOS $31 reads 2 x (2 x $31 - 1) = $C2; $FF1F: FLASH $F0, SUBROW 7 = $87
    uint8_t expect[0x20];
    // The table is const, so it is copied before the entries for $FF1E and $FF1F are replaced.
    // Their values in the table are not what a read returns, because both reads are computed from
    // counters.
    std::copy(want, want + 0x20, expect);
    expect[0x1E] = 0xC2;
    expect[0x1F] = 0x87;
    for (int r = 0; r < 0x20; ++r) EXPECT_EQ(ted_read(*m, static_cast<uint8_t>(r)), expect[r]) << "$FF" << std::hex << r;
}

// Each byte has different digits, so a swapped low and high byte or a write that lands in the
// wrong timer shows up. Timer 1 is checked twice because its write must load both the counter and
// the reload value.
TEST(TedRegisters, TimerBytesAndReload) {
    auto m = powered();
    ted_write(*m, 0x00, 0x34);
    ted_write(*m, 0x01, 0x12);
    ted_write(*m, 0x02, 0x78);
    ted_write(*m, 0x03, 0x56);
    ted_write(*m, 0x04, 0xBC);
    ted_write(*m, 0x05, 0x9A);
    EXPECT_EQ(m->ted.TIMER1, 0x1234);
    EXPECT_EQ(m->ted.TIMER1_RELOAD, 0x1234);
    EXPECT_EQ(m->ted.TIMER2, 0x5678);
    EXPECT_EQ(m->ted.TIMER3, 0x9ABC);
    const uint8_t want[6] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
    for (uint8_t r = 0; r < 6; ++r) EXPECT_EQ(ted_read(*m, r), want[r]);
}

// Writes and reads of $FF1E use different conversions, so a value written does not read back. $E0
// gives HPOS 7, and HPOS 7 would read 2 x (2 x 7 - 1) = $1A.
TEST(TedRegisters, HposWriteAndReadConversions) {
    const struct {
        uint8_t written;
        uint16_t hpos;
    } writes[] = {{0x00, 63}, {0xE0, 7}, {0xFF, 0}, {0xFC, 0}, {0xFB, 1}, {0x1C, 56}, {0x1B, 57}, {0x03, 63}, {0x9F, 24}};
    // The pairs follow one rule: invert the byte and drop its low two bits. $9F inverts to $60,
    // and $60 / 4 = 24. $FF and $FC therefore both give 0.
    for (const auto& w : writes) {
        auto m = powered();
        ted_write(*m, 0x1E, w.written);
        EXPECT_EQ(m->ted.HPOS, w.hpos) << std::hex << int(w.written);
    }
    // read: the pixel counter, t = 2 x HPOS - 1 (+ $72 when negative), value 2 x t
    const struct {
        uint16_t hpos;
        uint8_t read;
    } reads[] = {{0, 0xE2}, {1, 0x02}, {2, 0x06}, {28, 0x6E}, {56, 0xDE}, {63, 0xFA}};
    // HPOS is set directly, so the read conversion is tested apart from the write conversion. HPOS
    // 0 is the wrapping case: t = -1 + $72 = 113, and 2 x 113 = $E2.
    for (const auto& r : reads) {
        auto m = powered();
        m->ted.HPOS = r.hpos;
        EXPECT_EQ(ted_read(*m, 0x1E), r.read) << "HPOS " << r.hpos;
    }
}

// A high-byte write keeps only the bits its counter has: two for CHARPOS and CURSOR, one for
// RASTER. $FE to $FF1A therefore leaves 2 on top of the low byte $21, giving $0221. The low-byte
// write to $FF1B also trims the old high byte from $FF to 3.
TEST(TedRegisters, CounterWritesKeepTheirWidth) {
    auto m = powered();
    m->ted.CHARPOS = 0xFFFF;  // the slot routine keeps 16 bits; a CPU write leaves 10
    ted_write(*m, 0x1B, 0x21);
    EXPECT_EQ(m->ted.CHARPOS, 0x0321);
    ted_write(*m, 0x1A, 0xFE);
    EXPECT_EQ(m->ted.CHARPOS, 0x0221);
    ted_write(*m, 0x0C, 0xFF);
    ted_write(*m, 0x0D, 0x44);
    EXPECT_EQ(m->ted.CURSOR, 0x0344);
    ted_write(*m, 0x1C, 0xFF);
    ted_write(*m, 0x1D, 0x07);
    EXPECT_EQ(m->ted.RASTER, 0x107);
    ted_write(*m, 0x1C, 0x00);
    EXPECT_EQ(m->ted.RASTER, 0x007);
}

// Bit 0 of $FF13 reports whether ROM is visible and ignores what is written there. Both halves
// write the opposite of the expected bit: $FF reads $FE with RAM visible, $00 reads $01 with ROM
// visible.
TEST(TedRegisters, FF13KeepsTheRomVisibility) {
    auto m = powered();
    write_byte(*m, 0xFF3F, 0);  // RAM visible
    ted_write(*m, 0x13, 0xFF);
    EXPECT_EQ(ted_read(*m, 0x13), 0xFE);
    EXPECT_FALSE(rom_visible(*m));
    write_byte(*m, 0xFF3E, 0);
    ted_write(*m, 0x13, 0x00);
    EXPECT_EQ(ted_read(*m, 0x13), 0x01);
    EXPECT_TRUE(rom_visible(*m));
}

TEST(TedRegisters, DecodedVideoState) {
    auto m = powered();
    // A reference, so each check below sees the state left by the latest write. The writes build
    // on each other, and their order matters.
    const TedChip& t = m->ted;
    // start values: YSCROLL 3, 25 rows, 40 columns, matrix at $0800, character base $D0
    EXPECT_EQ(t.YSCROLL, 3);
    EXPECT_EQ(t.SVSA, 4);
    EXPECT_EQ(t.EVSA, 0xCB);
    EXPECT_EQ(t.SHSA, 0x38);
    EXPECT_EQ(t.EHSA, 0x26);
    EXPECT_EQ(t.XSCROLL, 0);
    EXPECT_EQ(t.VMBSE, 0x08);
    EXPECT_EQ(t.CHARBASE, 0xD0);
    EXPECT_EQ(t.GFXBASE, 0xD0);
    EXPECT_EQ(t.VMODE, 0);

    ted_write(*m, 0x06, 0x17);  // 24 rows, YSCROLL 7
    EXPECT_EQ(t.YSCROLL, 7);
    EXPECT_EQ(t.SVSA, 8);
    EXPECT_EQ(t.EVSA, 0xC7);
    ted_write(*m, 0x07, 0x05);  // 38 columns, XSCROLL 5
    EXPECT_EQ(t.XSCROLL, 5);
    EXPECT_EQ(t.SHSA, 0);
    EXPECT_EQ(t.EHSA, 0x25);
    ted_write(*m, 0x14, 0x1F);
    EXPECT_EQ(t.VMBSE, 0x18);

    ted_write(*m, 0x13, 0x56);  // character base bits 2-7
    EXPECT_EQ(t.CHARBASE, 0x54);
    // $FF13 is not written again here. The base is worked out anew from its stored value, $54
    // rounded down to $50, and the switch to multicolour below brings $54 back.
    ted_write(*m, 0x07, 0x80);  // 256 characters: 2 KB alignment
    EXPECT_EQ(t.CHARBASE, 0x50);
    EXPECT_EQ(t.VMODE, 0x08);
    ted_write(*m, 0x07, 0x10);  // multicolour
    EXPECT_EQ(t.CHARBASE, 0x54);
    EXPECT_EQ(t.VMODE, 0x04);
    // $FF07 still holds $10, so VMODE combines extended colour (2) with multicolour (4).
    ted_write(*m, 0x06, 0x5B);  // extended colour: 2 KB alignment too
    EXPECT_EQ(t.CHARBASE, 0x50);
    EXPECT_EQ(t.GFXBASE, 0x50);
    EXPECT_EQ(t.VMODE, 0x06);
    ted_write(*m, 0x12, 0x18);
    // Multicolour is still on, hence VMODE 5. The base is bits 3-5 of $FF12 shifted left by two:
    // $18 gives $60, and the later $28 gives $A0 at once, without another mode write.
    ted_write(*m, 0x06, 0x3B);  // bitmap: base from $FF12 bits 3-5
    EXPECT_EQ(t.GFXBASE, 0x60);
    EXPECT_EQ(t.VMODE, 0x05);
    ted_write(*m, 0x12, 0x28);
    EXPECT_EQ(t.GFXBASE, 0xA0);
}

TEST(TedRegisters, FetchSourceFollowsFF12AndTheBanks) {
    auto m = powered();
    // $FF12 starts with bit 2 set and GFXBASE $D0 has bit 6 set: the KERNAL half
    EXPECT_EQ(m->ted.FETCH_SOURCE, 1 + 1);
    ted_write(*m, 0x12, 0x00);
    EXPECT_EQ(m->ted.FETCH_SOURCE, kFetchRam);
    ted_write(*m, 0x12, 0x04);
    EXPECT_EQ(m->ted.FETCH_SOURCE, 1 + 1);
    select_rom_banks(*m, 0x09);  // low bank 1, high bank 2
    // ROM sources are numbered 1 + 2 x bank + half, so the high half of bank 2 is 1 + 5. Bit 6 of
    // the graphics base picks both the half and which of the two selected banks is used.
    EXPECT_EQ(m->ted.FETCH_SOURCE, 1 + 5);  // high half of bank 2
    ted_write(*m, 0x13, 0x81);  // character base $80: bit 6 clear, the low bank
    EXPECT_EQ(m->ted.FETCH_SOURCE, 1 + 2);
    ted_write(*m, 0x12, 0x00);
    EXPECT_EQ(m->ted.FETCH_SOURCE, kFetchRam);
}

// Interrupt status ($FF09) and mask ($FF0A): cases as (mask, sources raised,
// register writes in order) -> status read, which irq_marker was taken: none,
// the step when the sources were raised, or the one a CPU write gives (the
// line goes low after the write cycle).
TEST(TedInterrupts, StatusAndMaskCases) {
    struct Write {
        uint8_t reg, value;
    };
    const struct {
        const char* name;
        uint8_t mask;
        std::vector<uint8_t> raised;
        std::vector<Write> writes;
        uint8_t status_read;
        int marker;  // 0 none, 1 at the raise, 2 at the write
    } cases[] = {
        {"enabled source sets pending", 0x02, {0x02}, {}, 0xA7, 1},
        {"masked source only flags", 0x08, {0x02}, {}, 0x27, 0},
        {"timers use bits 3 4 6", 0x58, {0x08, 0x10, 0x40}, {}, 0xFD, 1},
        {"acknowledge by writing back the read value", 0x0A, {0x02, 0x08}, {{0x09, 0xAF}}, 0x25, 1},
        {"FF written with no flag set: XOR sets them, no pending", 0x00, {}, {{0x09, 0xFF}}, 0x7F, 0},
        {"one of two pending acknowledged: pending falls, flag stays", 0x12, {0x02, 0x10}, {{0x09, 0x02}}, 0x35, 1},
        {"then the mask written again raises pending", 0x12, {0x02, 0x10}, {{0x09, 0x02}, {0x0A, 0x12}}, 0xB5, 2},
        {"mask enabling a set flag raises pending at once", 0x00, {0x08}, {{0x0A, 0x08}}, 0xAD, 2},
        {"mask that drops the source clears pending", 0x08, {0x08}, {{0x0A, 0x02}}, 0x2D, 1},
        {"bit 7 written to FF09 is no flag", 0x00, {}, {{0x09, 0x80}}, 0x25, 0},
    };
    for (const auto& c : cases) {
        auto m = powered();
        ted_write(*m, 0x0A, c.mask);
        m->cpu.next_step = 321;
        m->cpu.irq_marker = kNoStep;
        for (uint8_t s : c.raised) raise_irq(*m, s);
        m->cpu.next_step = 555;  // a later step: the write's
        for (const Write& w : c.writes) ted_write(*m, w.reg, w.value);
        EXPECT_EQ(ted_read(*m, 0x09), c.status_read) << c.name;
        const StepId markers[] = {kNoStep, 321, irq_marker_for_write(555)};
        EXPECT_EQ(m->cpu.irq_marker, markers[c.marker]) << c.name;
        EXPECT_EQ(m->ted.reg[0x09] & 0x80, c.status_read & 0x80) << c.name;  // what the CPU tests
    }
}

TEST(TedInterrupts, TheMarkerRecordsWhenTheLineWentLow) {
    auto m = powered();
    ted_write(*m, 0x0A, 0x0A);
    m->cpu.next_step = 321;
    raise_irq(*m, 0x02);
    m->cpu.next_step = 400;
    raise_irq(*m, 0x08);  // a second source while the line is low already
    EXPECT_EQ(m->cpu.irq_marker, 321);
    EXPECT_EQ(ted_read(*m, 0x09), 0xAF);
    ted_write(*m, 0x09, 0x8A);  // acknowledged: the line goes high
    raise_irq(*m, 0x08);
    EXPECT_EQ(m->cpu.irq_marker, 400);
}

TEST(TedInterrupts, RasterCompareAtTheLineEnd) {
    // $110 needs the ninth compare bit, which sits in bit 0 of $FF0A beside the raster enable bit:
    // $02 OR 1 = $03.
    for (uint16_t line : {uint16_t{100}, uint16_t{0x110}, uint16_t{0}}) {
        auto m = powered();
        ted_write(*m, 0x0B, static_cast<uint8_t>(line));
        ted_write(*m, 0x0A, static_cast<uint8_t>(0x02 | (line >> 8)));
        auto trace = trace_slots(*m, 2 * kSlotsPerFrame);
        // The trace size stands for "not found", and the ASSERT_LT below stops the test before it
        // could be used as an index.
        size_t first = trace.size();
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i].after.reg[0x09] & 0x02) {
                first = i;
                break;
            }
        ASSERT_LT(first, trace.size()) << line;
        EXPECT_EQ(trace[first].hpos, 0x31) << line;
        EXPECT_EQ(trace[first].after.RASTER, line);
        EXPECT_TRUE(trace[first].after.reg[0x09] & 0x80);
    }
}

// Slots between the events of one timer source, acknowledging each event.
std::vector<uint32_t> timer_periods(Machine& m, uint8_t source, int events) {
    std::vector<uint32_t> at;
    SlotHost host;
    uint32_t slot = 0;
    // The hook runs ahead of each slot, so when it sees a flag, slot equals the number of slots
    // already run. It looks at the flag and not at pending, so the source needs no mask bit.
    host.before_slot = [&](Machine& mm) {
        if (mm.ted.reg[0x09] & source) {
            at.push_back(slot);
            // Written only while the flag is set, because the same XOR write would set a clear
            // flag.
            ted_write(mm, 0x09, source);
        }
        ++slot;
    };
    while (static_cast<int>(at.size()) < events) ted_slot(m, host);
    std::vector<uint32_t> periods;
    periods.push_back(at[0]);  // slots from the write to the first event
    for (size_t i = 1; i < at.size(); ++i) periods.push_back(at[i] - at[i - 1]);
    return periods;
}

// $03E8 is 1000. The first period equals the later ones because the write loads the counter as
// well as the reload value. A reload of 0 takes the full 16-bit round of 65536 slots.
TEST(TedTimers, Timer1ReloadsAndReloadZeroCounts65536) {
    auto m = powered();
    ted_write(*m, 0x00, 0xE8);
    ted_write(*m, 0x01, 0x03);  // 1000
    EXPECT_EQ(timer_periods(*m, 0x08, 3), (std::vector<uint32_t>{1000, 1000, 1000}));
    m = powered();
    ted_write(*m, 0x00, 0x00);
    ted_write(*m, 0x01, 0x00);
    EXPECT_EQ(timer_periods(*m, 0x08, 2), (std::vector<uint32_t>{65536, 65536}));
}

// These timers have no reload: the start value 100 counts only up to the first event, and after it
// the counter wraps and needs 65536 slots for each further one.
TEST(TedTimers, Timers2And3RunOnThroughFFFF) {
    for (uint8_t source : {uint8_t{0x10}, uint8_t{0x40}}) {
        auto m = powered();
        uint8_t lo = source == 0x10 ? 0x02 : 0x04;
        ted_write(*m, lo, 100);
        ted_write(*m, static_cast<uint8_t>(lo + 1), 0);
        EXPECT_EQ(timer_periods(*m, source, 3), (std::vector<uint32_t>{100, 65536, 65536}));
    }
}

TEST(TedTimers, EnabledTimerRaisesTheInterruptWithTheMarker) {
    auto m = powered();
    ted_write(*m, 0x0A, 0x08);
    ted_write(*m, 0x00, 10);
    ted_write(*m, 0x01, 0);
    // Set before any slot runs, because the marker copies next_step at the moment the timer raises
    // its interrupt.
    m->cpu.next_step = 77;
    SlotHost host;
    while (!(m->ted.reg[0x09] & 0x08)) ted_slot(*m, host);
    EXPECT_TRUE(m->ted.reg[0x09] & 0x80);
    EXPECT_EQ(m->cpu.irq_marker, 77);
}

// $DF has bit 5 low for the held key, and $FD has bit 1 low to select row 1. The read must reflect
// that key while the register itself keeps the $FF that was written.
TEST(TedRegisters, KeyLatchIsComputedNotStored) {
    auto m = powered();
    m->keyboard.matrix[1] = 0xDF;  // a key held in row 1
    m->mem.latch_fd30 = 0xFD;      // row 1 selected
    ted_write(*m, 0x08, 0xFF);
    EXPECT_EQ(ted_read(*m, 0x08), compute_ff08(*m, 0xFF));
    EXPECT_NE(ted_read(*m, 0x08), 0xFF);
    EXPECT_EQ(m->ted.reg[0x08], 0xFF);
}

}  // namespace
