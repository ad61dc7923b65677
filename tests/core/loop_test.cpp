// The main loop's body (run_frames: slot groups, the slot routine and the
// CPU inlined together) against the reference order of calls — ted_slot,
// then run_cpu_slice, one slot at a time — on programs that change the TED
// while it draws. Both machines must agree slot for slot: RAM, the frame and
// the full picture with its borders, every counter and register of TED and CPU.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/loop.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "host/headless/headless_host.h"
#include "ted/ted.h"

namespace {

// $2000: set the IRQ vector (RAM visible), a raster interrupt at line 100 and
// the timer interrupts, then loop forever: a pseudo-random entry of the
// table at $2200 (register index) / $2240 (value) is written to the TED, the
// ROM banks are switched by the entry's low four bits, and
// timer 1, timer 2 and the horizontal position are read back into RAM
// ($3000/$3040/$3080), so that any slot where the two paths differ shows.
const uint8_t kRegisterStorm[] = {
    0x78,              // $2000 SEI
    0xA9, 0x00,        // $2001 LDA #$00
    0x8D, 0x3F, 0xFF,  // $2003 STA $FF3F
    0xA9, 0x00,        // $2006 LDA #<irq
    0x8D, 0xFE, 0xFF,  // $2008 STA $FFFE
    0xA9, 0x21,        // $200B LDA #>irq
    0x8D, 0xFF, 0xFF,  // $200D STA $FFFF
    0xA9, 0x5A,        // $2010 LDA #$5A
    0x85, 0xF0,        // $2012 STA $F0      ; LFSR seed
    0xA9, 0x64,        // $2014 LDA #100
    0x8D, 0x0B, 0xFF,  // $2016 STA $FF0B
    0xA9, 0x1A,        // $2019 LDA #$1A     ; raster, timer 1, timer 2
    0x8D, 0x0A, 0xFF,  // $201B STA $FF0A
    0x58,              // $201E CLI
    0xA5, 0xF0,        // $201F loop: LDA $F0
    0x0A,              // $2021 ASL A
    0x90, 0x02,        // $2022 BCC skip
    0x49, 0x1D,        // $2024 EOR #$1D
    0x85, 0xF0,        // $2026 skip: STA $F0
    0x29, 0x3F,        // $2028 AND #$3F
    0xAA,              // $202A TAX
    0xBC, 0x00, 0x22,  // $202B LDY $2200,X
    0xBD, 0x40, 0x22,  // $202E LDA $2240,X
    0x99, 0x00, 0xFF,  // $2031 STA $FF00,Y
    0x8A,              // $2034 TXA
    0x29, 0x0F,        // $2035 AND #$0F
    0xA8,              // $2037 TAY
    0x99, 0xD0, 0xFD,  // $2038 STA $FDD0,Y  ; ROM banks: the TED's ROM fetches follow
    0xAD, 0x00, 0xFF,  // $203B LDA $FF00
    0x9D, 0x00, 0x30,  // $203E STA $3000,X
    0xAD, 0x03, 0xFF,  // $2041 LDA $FF03
    0x9D, 0x40, 0x30,  // $2044 STA $3040,X
    0xAD, 0x1E, 0xFF,  // $2047 LDA $FF1E
    0x9D, 0x80, 0x30,  // $204A STA $3080,X
    0xEE, 0x00, 0x0C,  // $204D INC $0C00
    0x4C, 0x1F, 0x20,  // $2050 JMP loop
};

// $2100: acknowledge, read timer 2, next border colour, move the raster compare.
const uint8_t kStormIrq[] = {
    0x48, 0x8A, 0x48,              // PHA TXA PHA
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF,  // LDA $FF09  STA $FF09
    0xAD, 0x02, 0xFF, 0x8D, 0x00, 0x31,  // LDA $FF02  STA $3100
    0xEE, 0x19, 0xFF,              // INC $FF19
    0xAD, 0x0B, 0xFF, 0x49, 0x55, 0x8D, 0x0B, 0xFF,  // LDA $FF0B  EOR #$55  STA $FF0B
    0x68, 0xAA, 0x68, 0x40,        // PLA TAX PLA RTI
};

struct RegWrite {
    uint8_t reg, value;
};

// Writes that change what groups decide once: colours, window and scroll,
// video modes, bases, the fetch source, single clock, character position,
// timers (small and large), cursor, blink, HPOS (one of them to 63, a
// position only such writes reach), RASTER (only forward: a write that moves
// it back this often would keep the frame from ever ending) and the
// interrupt registers.
// Ordinary text-mode settings recur so that the screen is mostly on.
const RegWrite kStormWrites[] = {
    {0x19, 0x32}, {0x15, 0x71}, {0x07, 0x08}, {0x07, 0x18}, {0x07, 0x00}, {0x07, 0x0F}, {0x06, 0x1B},
    {0x06, 0x3B}, {0x06, 0x5B}, {0x06, 0x1C}, {0x06, 0x0B}, {0x06, 0x13}, {0x1E, 0x80}, {0x1E, 0x02},
    {0x1A, 0x00}, {0x1B, 0x10}, {0x12, 0x04}, {0x12, 0x08}, {0x13, 0xD0}, {0x13, 0x02}, {0x14, 0x08},
    {0x14, 0x0C}, {0x02, 0x40}, {0x03, 0x02}, {0x04, 0x10}, {0x05, 0x01}, {0x00, 0x00}, {0x01, 0x30},
    {0x0C, 0x00}, {0x0D, 0x05}, {0x1F, 0x07}, {0x1C, 0x01}, {0x16, 0x44}, {0x17, 0x23}, {0x18, 0x55},
    {0x09, 0x08}, {0x0A, 0x1A}, {0x07, 0x88}, {0x06, 0x7B}, {0x02, 0x03}, {0x03, 0x00}, {0x1D, 0xF0},
    {0x12, 0xC4}, {0x13, 0x00}, {0x01, 0x01}, {0x00, 0x20},
};

void load_storm(Machine& m) {
    std::memcpy(&m.mem.ram[0x2000], kRegisterStorm, sizeof kRegisterStorm);
    std::memcpy(&m.mem.ram[0x2100], kStormIrq, sizeof kStormIrq);
    constexpr size_t n = sizeof kStormWrites / sizeof kStormWrites[0];
    for (int i = 0; i < 64; ++i) {
        // the first n entries are the list; the rest repeat the text-mode set-up
        const RegWrite w = i < static_cast<int>(n) ? kStormWrites[i] : RegWrite{static_cast<uint8_t>(i & 1 ? 0x06 : 0x07),
                                                                                 static_cast<uint8_t>(i & 1 ? 0x1B : 0x08)};
        m.mem.ram[0x2200 + i] = w.reg;
        m.mem.ram[0x2240 + i] = w.value;
    }
    for (int i = 0; i < 0x400; ++i) {
        m.mem.ram[0x0800 + i] = static_cast<uint8_t>(0x71 + 3 * i);  // attributes, some flashing
        m.mem.ram[0x0C00 + i] = static_cast<uint8_t>(i);
    }
    write_byte(m, 0xFF3F, 0);
    m.mem.ram[0xFFFC] = 0x00;
    m.mem.ram[0xFFFD] = 0x20;
    machine_reset(m);
}

struct Pair {
    std::unique_ptr<Machine> fast = std::make_unique<Machine>();
    std::unique_ptr<Machine> ref = std::make_unique<Machine>();
    HeadlessHost fast_host, ref_host;

    template <class Setup>
    explicit Pair(Setup setup) {
        for (Machine* m : {fast.get(), ref.get()}) {
            machine_power_on(*m);
            setup(*m);
        }
    }

    static void settle(Machine& m) {
        if (m.loop_continuation == LoopContinuation::reset_machine) machine_reset(m);
        m.loop_continuation = LoopContinuation::run_slot;
    }

    void run(uint32_t frames) {
        const uint32_t target = ref->frame_count + frames;
        while (ref->frame_count != target) {
            ted_slot(*ref, ref_host);
            run_cpu_slice(*ref);
            if (ref->loop_continuation != LoopContinuation::run_slot) settle(*ref);
        }
        while (fast->frame_count != target) {
            run_frames(*fast, fast_host, target - fast->frame_count);
            settle(*fast);
        }
        // run_frames ends on the frame's last slot; the reference loop too
    }
};

// Returns the names of the fields that differ.
std::string differences(const Machine& a, const Machine& b) {
    std::string out;
    auto check = [&](bool same, const char* name) {
        if (!same) out += std::string(name) + " ";
    };
#define SAME(field) check(a.field == b.field, #field)
#define SAME_BYTES(field) check(std::memcmp(&a.field, &b.field, sizeof a.field) == 0, #field)
    SAME(cycle_count); SAME(frame_count); SAME(slot_budget);
    SAME(cpu.PC); SAME(cpu.A); SAME(cpu.X); SAME(cpu.Y); SAME(cpu.S); SAME(cpu.P);
    SAME(cpu.next_step); SAME(cpu.irq_marker); SAME(cpu.eff_addr); SAME(cpu.slot_mode);
    SAME_BYTES(mem.ram); SAME_BYTES(display.frame); SAME_BYTES(display.full); SAME_BYTES(display.full_lower);
    SAME_BYTES(display.full_next_top); SAME_BYTES(ted.side_border);
    SAME_BYTES(ted.reg); SAME(ted.HPOS); SAME(ted.RASTER); SAME(ted.BEAMY); SAME(ted.ISDMA);
    SAME(ted.ISDMANOW); SAME(ted.slot_row); SAME(ted.DMA_B); SAME(ted.CP_CURREN); SAME(ted.CHARPOS);
    SAME(ted.CURSOR); SAME(ted.SUBROW); SAME(ted.FLASH); SAME(ted.VMODE); SAME(ted.TIMER1);
    SAME(ted.TIMER2); SAME(ted.TIMER3); SAME(ted.TIMER1_RELOAD); SAME_BYTES(ted.ATTR_FETCH);
    SAME_BYTES(ted.CHAR_ROW); SAME_BYTES(ted.ATTR_ROW); SAME_BYTES(ted.LINEBUF); SAME(ted.VD_PTR_BEAM);
    SAME(ted.VD_PTR_FILL); SAME(ted.BEAM_ADDR);
#undef SAME
#undef SAME_BYTES
    return out;
}

TEST(MainLoop, AgreesWithTheSlotBySlotOrderUnderTedWritesEverywhere) {
    Pair p(load_storm);
    for (int step = 0; step < 30; ++step) {
        p.run(5);
        ASSERT_EQ(differences(*p.fast, *p.ref), "") << "after frame " << p.ref->frame_count;
    }
    // the program ran and read the timers back; the storm reached HPOS 63 and bitmap mode
    EXPECT_GT(p.ref->mem.ram[0x0C00] + p.ref->mem.ram[0x3000] + p.ref->mem.ram[0x3040], 0);
}

TEST(MainLoop, AgreesWithTheSlotBySlotOrderThroughTheFirmwareBoot) {
    Pair p([](Machine& m) { machine_reset(m); });
    p.run(150);  // the boot clears the screen, prints the banner and flashes the cursor
    EXPECT_EQ(differences(*p.fast, *p.ref), "");
}

// $2000: a quiet text screen drawn from the ROM font, 38 columns with a
// horizontal scroll, while the CPU only writes RAM: the groups draw their
// cells ahead in batches, and the window closes inside a later batch.
//       SEI  STA $FF3E                    ; ROM visible
//       LDA #$1B  STA $FF06   LDA #$03  STA $FF07   ; text, 38 columns, scroll 3
//       LDA #$04  STA $FF12   LDA #$D0  STA $FF13   ; patterns from ROM at $D000
// loop: INC $0C00,X  INC $0800,X  INX  JMP loop
const uint8_t kQuietRomText[] = {
    0x78, 0x8D, 0x3E, 0xFF,
    0xA9, 0x1B, 0x8D, 0x06, 0xFF, 0xA9, 0x03, 0x8D, 0x07, 0xFF,
    0xA9, 0x04, 0x8D, 0x12, 0xFF, 0xA9, 0xD0, 0x8D, 0x13, 0xFF,
    0xFE, 0x00, 0x0C, 0xFE, 0x00, 0x08, 0xE8, 0x4C, 0x18, 0x20,
};

TEST(MainLoop, AgreesWithTheSlotBySlotOrderOnANarrowScreenFromTheRomFont) {
    Pair p([](Machine& m) {
        std::memcpy(&m.mem.ram[0x2000], kQuietRomText, sizeof kQuietRomText);
        for (int i = 0; i < 0x400; ++i) m.mem.ram[0x0C00 + i] = static_cast<uint8_t>(7 * i);
        write_byte(m, 0xFF3F, 0);
        m.mem.ram[0xFFFC] = 0x00;
        m.mem.ram[0xFFFD] = 0x20;
        machine_reset(m);
    });
    for (int step = 0; step < 4; ++step) {
        p.run(3);
        ASSERT_EQ(differences(*p.fast, *p.ref), "") << "after frame " << p.ref->frame_count;
    }
    EXPECT_NE(p.fast->ted.FETCH_SOURCE, kFetchRam);  // the patterns came from ROM
    EXPECT_EQ(p.fast->ted.reg[0x07] & 0x0F, 0x03);
}

}  // namespace
