// Whole pictures: the frame the TED draws from a video matrix, character set
// and bitmap in RAM, checked pixel by pixel against the video rules, and a
// program run by the CPU that builds a text screen and splits the border
// with a raster interrupt.
#include <gtest/gtest.h>

#include <cstring>

#include "core/bus.h"
#include "host/headless/headless_host.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

constexpr uint16_t kAttrs = 0x0800, kChars = 0x0C00, kCharset = 0x2000, kBitmap = 0x4000;

uint8_t char_code(int cell) { return static_cast<uint8_t>(cell * 13 + 5); }
uint8_t attribute(int cell) { return static_cast<uint8_t>((cell * 3 + 0x21) & 0x7F); }
uint8_t glyph_row(int code, int sub) { return static_cast<uint8_t>(((code * 37) ^ (sub * 73)) + sub); }
uint8_t bitmap_byte(int addr) { return static_cast<uint8_t>(addr * 29 + (addr >> 7)); }

struct Layout {
    const char* name;
    uint8_t ff06, ff07;
};

// The colour the frame must show at (x, y) two frames after the registers
// were set, or -1 where the rules leave it open (noise before the first text
// row, the stale pixels of LINEBUF left of XSCROLL).
int expected_pixel(const Machine& m, const Layout& l, int x, int y, uint8_t border, uint8_t bg0) {
    const bool rows25 = l.ff06 & 0x08, cols40 = l.ff07 & 0x08, bitmap = l.ff06 & 0x20;
    const int yscroll = l.ff06 & 7, xscroll = l.ff07 & 7;
    const int svsa = rows25 ? 4 : 8, evsa = rows25 ? 0xCB : 0xC7;
    if (y < svsa || y > evsa) return border;
    if (!cols40 && (x < 8 || x >= 312)) return border;
    const int first_text_line = yscroll + 1;
    if (y < first_text_line) return -1;  // display on, no row fetched yet: noise
    if (x < xscroll) return -1;
    const int row = (y - first_text_line) / 8, sub = (y - first_text_line) % 8;
    const int cell = (x - xscroll) / 8, bit = 7 - (x - xscroll) % 8;
    const int index = row * 40 + cell;
    const uint8_t c = m.mem.ram[kChars + index], a = m.mem.ram[kAttrs + index];
    if (bitmap) {
        const uint8_t pattern = m.mem.ram[kBitmap + 8 * index + sub];
        const uint8_t one = static_cast<uint8_t>(c >> 4 | (a & 7) << 4);
        const uint8_t zero = static_cast<uint8_t>((c & 0x0F) | (a & 0x70));
        return (pattern >> bit) & 1 ? one : zero;
    }
    uint8_t pattern = m.mem.ram[kCharset + 8 * (c & 0x7F) + sub];
    if (c & 0x80) pattern = static_cast<uint8_t>(~pattern);  // reverse
    return (pattern >> bit) & 1 ? a : bg0;
}

TEST(TedPicture, FrameMatchesTheVideoRulesPixelByPixel) {
    const Layout layouts[] = {
        {"25 rows, 40 columns", 0x1B, 0x08},
        {"XSCROLL 3", 0x1B, 0x0B},
        {"24 rows, 38 columns", 0x13, 0x00},
        {"YSCROLL 0, XSCROLL 5", 0x18, 0x0D},
        {"YSCROLL 7: noise before the first row", 0x1F, 0x08},
        {"bitmap", 0x3B, 0x08},
    };
    const uint8_t border = 0x5E, bg0 = 0x12;
    for (const Layout& l : layouts) {
        auto m = powered();
        for (int i = 0; i < 1000; ++i) {
            m->mem.ram[kChars + i] = char_code(i);
            m->mem.ram[kAttrs + i] = attribute(i);
        }
        for (int code = 0; code < 128; ++code)
            for (int sub = 0; sub < 8; ++sub) m->mem.ram[kCharset + 8 * code + sub] = glyph_row(code, sub);
        for (int i = 0; i < 8000; ++i) m->mem.ram[kBitmap + i] = bitmap_byte(i);
        ted_write(*m, 0x12, 0x10);  // RAM fetches, bitmap base $4000
        ted_write(*m, 0x13, 0x21);  // character base $2000
        ted_write(*m, 0x14, 0x08);  // matrix $0800
        ted_write(*m, 0x15, bg0);
        ted_write(*m, 0x19, border);
        ted_write(*m, 0x06, l.ff06);
        ted_write(*m, 0x07, l.ff07);
        SlotHost host;
        while (host.frames < 3) ted_slot(*m, host);

        int checked = 0, noise_pixels = 0, noise_not_border = 0;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                const int want = expected_pixel(*m, l, x, y, border, bg0);
                const uint8_t got = m->display.frame[y * kFrameWidth + x];
                if (want < 0) {
                    if (y < (l.ff06 & 7) + 1) {
                        ++noise_pixels;
                        noise_not_border += got != border;
                    }
                    continue;
                }
                ++checked;
                ASSERT_EQ(got, want) << l.name << " at x " << x << " y " << y;
            }
        EXPECT_GT(checked, 60000) << l.name;
        EXPECT_EQ(full_picture_difference(*m), "") << l.name;
        if (noise_pixels) {
            EXPECT_GT(noise_not_border, noise_pixels / 2) << l.name;
        }
    }
}

// A program in RAM (RAM visible, vectors in RAM) that fills the video matrix
// with known codes and colours, then splits the border with a raster
// interrupt: colour $45 from line 100, back to $32 from line 180.
//
// $1000 start: SEI
//              LDA #$00  STA $FF12      ; character patterns from RAM
//              LDA #$21  STA $FF13      ; character set at $2000
//              LDA #$08  STA $FF14      ; matrix at $0800
//              LDA #$13  STA $FF06      ; 24 rows, display on, YSCROLL 3
//              LDA #$00  STA $FF07      ; 38 columns
//              LDA #$12  STA $FF15      ; background
//              LDA #$32  STA $FF19      ; border
//              LDX #$00
//        fill: TXA  AND #$7F  STA $0C00,X  STA $0D00,X  STA $0E00,X  STA $0F00,X
//              TXA  AND #$07  ORA #$50  STA $0800,X  STA $0900,X  STA $0A00,X  STA $0B00,X
//              INX  BNE fill
//              LDA #100  STA $FF0B      ; compare line 100
//              LDA #$02  STA $FF0A      ; raster interrupt on
//              LDA $FF09 STA $FF09      ; acknowledge what is pending
//              LDA #$A5  STA $03        ; set-up done
//              CLI
//        loop: JMP loop
// $1100 irq:   PHA
//              LDA $FF0B  CMP #100  BNE second
//              LDA #$45  STA $FF19  LDA #180  STA $FF0B  JMP done
//      second: LDA #$32  STA $FF19  LDA #100  STA $FF0B
//        done: LDA $FF09  STA $FF09  PLA  RTI
const uint8_t kSetup[] = {
    0x78,
    0xA9, 0x00, 0x8D, 0x12, 0xFF,
    0xA9, 0x21, 0x8D, 0x13, 0xFF,
    0xA9, 0x08, 0x8D, 0x14, 0xFF,
    0xA9, 0x13, 0x8D, 0x06, 0xFF,
    0xA9, 0x00, 0x8D, 0x07, 0xFF,
    0xA9, 0x12, 0x8D, 0x15, 0xFF,
    0xA9, 0x32, 0x8D, 0x19, 0xFF,
    0xA2, 0x00,
    // fill:
    0x8A, 0x29, 0x7F, 0x9D, 0x00, 0x0C, 0x9D, 0x00, 0x0D, 0x9D, 0x00, 0x0E, 0x9D, 0x00, 0x0F,
    0x8A, 0x29, 0x07, 0x09, 0x50, 0x9D, 0x00, 0x08, 0x9D, 0x00, 0x09, 0x9D, 0x00, 0x0A, 0x9D, 0x00, 0x0B,
    0xE8, 0xD0, 0xDD,  // BNE fill (-35)
    0xA9, 100, 0x8D, 0x0B, 0xFF,
    0xA9, 0x02, 0x8D, 0x0A, 0xFF,
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF,
    0xA9, 0xA5, 0x85, 0x03,
    0x58,
    0x4C, 0x00, 0x00,  // JMP loop (patched)
};
const uint8_t kIrq[] = {
    0x48,
    0xAD, 0x0B, 0xFF, 0xC9, 100, 0xD0, 0x0D,       // BNE second (+13)
    0xA9, 0x45, 0x8D, 0x19, 0xFF, 0xA9, 180, 0x8D, 0x0B, 0xFF, 0x4C, 0x00, 0x00,  // JMP done (patched)
    0xA9, 0x32, 0x8D, 0x19, 0xFF, 0xA9, 100, 0x8D, 0x0B, 0xFF,
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF, 0x68, 0x40,
};

TEST(TedPicture, ProgramBuildsATextScreenAndSplitsTheBorder) {
    auto m = powered();
    constexpr uint16_t kStart = 0x1000, kHandler = 0x1100;
    std::memcpy(&m->mem.ram[kStart], kSetup, sizeof kSetup);
    const uint16_t loop = kStart + sizeof kSetup - 3;
    m->mem.ram[loop + 1] = loop & 0xFF;
    m->mem.ram[loop + 2] = loop >> 8;
    std::memcpy(&m->mem.ram[kHandler], kIrq, sizeof kIrq);
    const uint16_t done = kHandler + 31;
    m->mem.ram[kHandler + 19] = done & 0xFF;
    m->mem.ram[kHandler + 20] = done >> 8;
    ASSERT_EQ(m->mem.ram[done], 0xAD);  // LDA $FF09
    for (int code = 0; code < 128; ++code)
        for (int sub = 0; sub < 8; ++sub) m->mem.ram[kCharset + 8 * code + sub] = glyph_row(code, sub);
    write_byte(*m, 0xFF3F, 0);  // RAM visible: vectors from RAM
    m->mem.ram[0xFFFC] = kStart & 0xFF;
    m->mem.ram[0xFFFD] = kStart >> 8;
    m->mem.ram[0xFFFE] = kHandler & 0xFF;
    m->mem.ram[0xFFFF] = kHandler >> 8;
    machine_reset(*m);

    HeadlessHost host;
    host.set_frame_limit(6);
    machine_run(*m, host);
    ASSERT_EQ(m->mem.ram[0x03], 0xA5) << "the set-up did not run";

    const uint8_t* f = m->display.frame;
    auto px = [&](int x, int y) { return f[y * kFrameWidth + x]; };
    // text: cell i holds code i AND $7F (mod 256) and attribute $50 + (i AND 7)
    for (int y = 8; y <= 0xC7; ++y)
        for (int x = 8; x < 312; ++x) {
            const int row = (y - 4) / 8, sub = (y - 4) % 8, cell = x / 8, bit = 7 - x % 8;
            const int i = row * 40 + cell;
            const uint8_t code = static_cast<uint8_t>(i & 0x7F), attr = static_cast<uint8_t>(0x50 | (i & 7));
            const uint8_t want = (glyph_row(code, sub) >> bit) & 1 ? attr : 0x12;
            ASSERT_EQ(px(x, y), want) << "x " << x << " y " << y;
        }
    // the border: $32 above line 100 and from line 180 on, $45 in between
    const struct {
        int x, y;
        uint8_t colour;
    } spots[] = {{100, 3, 0x32}, {319, 7, 0x32}, {3, 20, 0x32}, {315, 99, 0x32},
                 {2, 102, 0x45}, {316, 140, 0x45}, {5, 178, 0x45},
                 {1, 182, 0x32}, {317, 199, 0x32}, {160, 200, 0x32}, {30, 206, 0x32}};
    for (const auto& s : spots) EXPECT_EQ(px(s.x, s.y), s.colour) << "x " << s.x << " y " << s.y;

    // the full picture: the same split in the side borders (frame line y is
    // picture line 38 + y), $32 below the frame and at the top, which shows
    // the last lines of the frame before
    EXPECT_EQ(full_picture_difference(*m), "");
    auto full = [&](int x, int line) { return m->display.full[line * kFullWidth + x]; };
    const struct {
        int x, line;
        uint8_t colour;
    } full_spots[] = {{0, 10, 0x32}, {383, 37, 0x32}, {0, 38 + 20, 0x32}, {383, 38 + 99, 0x32},
                      {10, 38 + 102, 0x45}, {380, 38 + 140, 0x45}, {31, 38 + 178, 0x45}, {352, 38 + 178, 0x45},
                      {0, 38 + 182, 0x32}, {383, 38 + 206, 0x32}, {200, 38 + 207, 0x32}, {100, 287, 0x32}};
    for (const auto& s : full_spots) EXPECT_EQ(full(s.x, s.line), s.colour) << "x " << s.x << " line " << s.line;
}

}  // namespace
