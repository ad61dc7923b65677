// Renderers: each video mode's pixel rule on one cell with a known pattern
// and attribute; the expected colours are spelled out from the rule.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/bus.h"
#include "ted/render.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

using Cell = std::array<uint8_t, 8>;

constexpr uint8_t B0 = 0x11, B1 = 0x22, B2 = 0x33, B3 = 0x44;  // $FF15-$FF18
constexpr uint8_t kSubrow = 2;
constexpr uint16_t kCharset = 0x2000;  // $FF13 = $21: character base $20
constexpr uint16_t kBitmap = 0x4000;   // $FF12 = $10: bitmap base $40
constexpr uint16_t kCell = 5;          // CP_CURREN of the cell

// Patterns stored for the codes used (at SUBROW 2)
constexpr uint8_t kPat01 = 0xA5;  // code $01: 1010 0101
constexpr uint8_t kPat02 = 0xFF;  // code $02
constexpr uint8_t kPat03 = 0x1B;  // code $03: pairs 00 01 10 11
constexpr uint8_t kPat81 = 0xC3;  // code $81: 1100 0011 (256-character sets only)
constexpr uint8_t kPatC1 = 0x0F;  // code $C1

// The hires rule, bit 7 first.
Cell hires(uint8_t pattern, uint8_t fg, uint8_t bg) {
    Cell c{};
    for (int i = 0; i < 8; ++i) c[i] = (pattern & (0x80 >> i)) ? fg : bg;
    return c;
}

Cell fill(uint8_t colour) { return hires(0, 0, colour); }

struct RenderFixture : ::testing::Test {
    std::unique_ptr<Machine> m = powered();

    void SetUp() override {
        ted_write(*m, 0x12, 0x10);  // RAM fetches, bitmap at $4000
        ted_write(*m, 0x13, 0x21);  // characters at $2000
        ted_write(*m, 0x15, B0);
        ted_write(*m, 0x16, B1);
        ted_write(*m, 0x17, B2);
        ted_write(*m, 0x18, B3);
        const std::pair<uint16_t, uint8_t> patterns[] = {
            {0x01, kPat01}, {0x02, kPat02}, {0x03, kPat03}, {0x81, kPat81}, {0xC1, kPatC1}, {0x41, kPat01}};
        for (auto [code, pat] : patterns) m->mem.ram[kCharset + 8 * code + kSubrow] = pat;
        m->mem.ram[kBitmap + 8 * kCell + kSubrow] = kPat01;
        m->mem.ram[kBitmap + 8 * (kCell + 1) + kSubrow] = kPat03;
        m->ted.SUBROW = kSubrow;
        m->ted.CP_CURREN = kCell;
        m->ted.CURSOR = 0x3FF;
    }

    void mode(uint8_t ff06_bits, uint8_t ff07_bits, bool flash_phase) {
        ted_write(*m, 0x06, static_cast<uint8_t>(0x1B | ff06_bits));
        ted_write(*m, 0x07, static_cast<uint8_t>(0x08 | ff07_bits));
        m->ted.VMODE = static_cast<uint8_t>((m->ted.VMODE & 0x0F) | (flash_phase ? 0x10 : 0));
    }

    Cell draw(uint8_t c, uint8_t a) {
        std::memset(m->ted.LINEBUF, 0xEE, sizeof m->ted.LINEBUF);
        m->ted.VD_PTR_FILL = 16;
        render_cell(*m, c, a);
        EXPECT_EQ(m->ted.VD_PTR_FILL, 24);
        EXPECT_EQ(m->ted.LINEBUF[15], 0xEE);  // nothing outside the cell
        EXPECT_EQ(m->ted.LINEBUF[24], 0xEE);
        Cell out;
        std::memcpy(out.data(), m->ted.LINEBUF + 16, 8);
        return out;
    }
};

constexpr uint8_t kBitmap_ = 0x20, kExt = 0x40;  // $FF06 bits
constexpr uint8_t kMulti = 0x10, k256 = 0x80;    // $FF07 bits

TEST_F(RenderFixture, Text128ReversesCodesWithBit7) {
    for (bool phase : {false, true}) {
        mode(0, 0, phase);
        EXPECT_EQ(draw(0x01, 0x71), hires(kPat01, 0x71, B0)) << phase;
        EXPECT_EQ(draw(0x81, 0x71), hires(static_cast<uint8_t>(~kPat01), 0x71, B0)) << phase;
    }
}

TEST_F(RenderFixture, Text128FlashPhaseHidesFlashingCellsAndInvertsTheCursor) {
    mode(0, 0, false);
    EXPECT_EQ(draw(0x01, 0xF1), hires(kPat01, 0xF1, B0));  // phase 0: a flashing cell shows
    m->ted.CURSOR = kCell;
    EXPECT_EQ(draw(0x01, 0x71), hires(kPat01, 0x71, B0));  // phase 0: no cursor
    mode(0, 0, true);
    EXPECT_EQ(draw(0x01, 0xF1), fill(B0));
    EXPECT_EQ(draw(0x01, 0x71), hires(static_cast<uint8_t>(~kPat01), 0x71, B0));
    EXPECT_EQ(draw(0x81, 0x71), hires(kPat01, 0x71, B0));  // reversed under the cursor: normal
    m->ted.CURSOR = kCell + 1;
    EXPECT_EQ(draw(0x81, 0x71), hires(static_cast<uint8_t>(~kPat01), 0x71, B0));
}

TEST_F(RenderFixture, Text256NeverReversesButShowsTheCursorAndFlash) {
    mode(0, k256, false);
    EXPECT_EQ(draw(0x81, 0x71), hires(kPat81, 0x71, B0));
    m->ted.CURSOR = kCell;
    EXPECT_EQ(draw(0x81, 0x71), hires(kPat81, 0x71, B0));
    mode(0, k256, true);
    EXPECT_EQ(draw(0x81, 0x71), hires(static_cast<uint8_t>(~kPat81), 0x71, B0));
    EXPECT_EQ(draw(0x81, 0xF1), fill(B0));
}

TEST_F(RenderFixture, ExtendedColourPicksTheBackgroundByCodeBits) {
    for (bool phase : {false, true}) {
        mode(kExt, 0, phase);
        m->ted.CURSOR = kCell;  // no cursor, no flash in this mode
        EXPECT_EQ(draw(0x01, 0xF5), hires(kPat01, 0xF5, B0)) << phase;
        EXPECT_EQ(draw(0x41, 0x05), hires(kPat01, 0x05, B1)) << phase;
        EXPECT_EQ(draw(0x81, 0x05), hires(kPat01, 0x05, B2)) << phase;  // code $01's pattern
        EXPECT_EQ(draw(0xC1, 0x05), hires(kPat01, 0x05, B3)) << phase;
    }
}

TEST_F(RenderFixture, MulticolourTextByAttributeBit3) {
    for (bool phase : {false, true}) {
        mode(0, kMulti, phase);
        m->ted.CURSOR = kCell;
        // bit 3 clear: hires, reversed by code bit 7
        EXPECT_EQ(draw(0x01, 0x71), hires(kPat01, 0x71, B0)) << phase;
        EXPECT_EQ(draw(0x81, 0x71), hires(static_cast<uint8_t>(~kPat01), 0x71, B0)) << phase;
        // bit 3 set: pairs 00 $FF15, 01 $FF16, 10 $FF17, 11 the attribute minus 8
        EXPECT_EQ(draw(0x03, 0x79), (Cell{B0, B0, B1, B1, B2, B2, 0x71, 0x71})) << phase;
        EXPECT_EQ(draw(0x02, 0xFD), (Cell{0xF5, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5})) << phase;
        EXPECT_EQ(draw(0x81, 0x79), (Cell{B2, B2, B2, B2, B1, B1, B1, B1})) << phase;  // $A5, not reversed
    }
}

TEST_F(RenderFixture, Multicolour256UsesTheFullCodeWithoutReverse) {
    mode(0, kMulti | k256, false);
    EXPECT_EQ(draw(0x81, 0x71), hires(kPat81, 0x71, B0));
    EXPECT_EQ(draw(0x81, 0x79), (Cell{0x71, 0x71, B0, B0, B0, B0, 0x71, 0x71}));
}

TEST_F(RenderFixture, BitmapColoursFromMatrixAndAttribute) {
    for (bool phase : {false, true}) {
        mode(kBitmap_, 0, phase);
        // matrix $5A, attribute $36: 1 bits colour 5 luminance 6, 0 bits colour $A luminance 3
        EXPECT_EQ(draw(0x5A, 0x36), hires(kPat01, 0x65, 0x3A)) << phase;
        EXPECT_EQ(draw(0x5A, 0xFE), hires(kPat01, 0x65, 0x7A)) << phase;
    }
}

TEST_F(RenderFixture, MulticolourBitmap) {
    mode(kBitmap_, kMulti, false);
    m->ted.CP_CURREN = kCell + 1;  // pattern $1B: pairs 00 01 10 11
    EXPECT_EQ(draw(0x5A, 0x36), (Cell{B0, B0, 0x65, 0x65, 0x3A, 0x3A, B1, B1}));
}

TEST_F(RenderFixture, InvalidCombinationsLeaveTheLineBuffer) {
    const std::pair<uint8_t, uint8_t> modes[] = {{kBitmap_ | kExt, 0}, {kExt, kMulti}, {kBitmap_ | kExt, kMulti},
                                                 {kBitmap_ | kExt, k256}, {kExt, kMulti | k256}};
    for (auto [f6, f7] : modes)
        for (bool phase : {false, true}) {
            mode(f6, f7, phase);
            EXPECT_EQ(draw(0x01, 0x71), fill(0xEE)) << int(f6) << " " << int(f7);
        }
}

TEST_F(RenderFixture, PatternsFromTheSelectedRomHalf) {
    mode(0, 0, false);
    ted_write(*m, 0x13, 0xD1);   // character base $D0
    ted_write(*m, 0x12, 0x14);   // fetch from ROM
    select_rom_banks(*m, 0x08);  // high bank 2: its KERNAL-position half
    m->mem.rom[5][0x1000 + 8 * 0x01 + kSubrow] = 0x3C;
    EXPECT_EQ(draw(0x01, 0x71), hires(0x3C, 0x71, B0));
    select_rom_banks(*m, 0x05);  // low bank 1, high bank 1
    m->mem.rom[3][0x1000 + 8 * 0x01 + kSubrow] = 0x81;
    EXPECT_EQ(draw(0x01, 0x71), hires(0x81, 0x71, B0));
    // a base below $8000 with ROM fetches: the ROM half of bit 6 at the low 14 address bits
    ted_write(*m, 0x13, 0x11);  // base $10, bit 6 clear: the low bank (1)
    m->mem.rom[2][0x1000 + 8 * 0x01 + kSubrow] = 0x42;
    EXPECT_EQ(draw(0x01, 0x71), hires(0x42, 0x71, B0));
}

TEST(RenderColours, ColourWordsStartBlackUntilWritten) {
    auto m = powered();
    EXPECT_EQ(m->ted.border_word, 0u);
    EXPECT_EQ(m->ted.bg_word[0], 0u);
    ted_write(*m, 0x15, 0xF1);  // bit 7 is kept in the colour byte
    EXPECT_EQ(m->ted.bg_word[0], 0xF1F1F1F1F1F1F1F1ull);
}

}  // namespace
