// Video modes as a Plus/4 program sets them up: a program in RAM writes the
// TED registers (and, in a frame loop that polls the raster line, changes
// them mid-frame); the whole machine runs it through the main loop, and the
// frame is compared pixel by pixel with a small model of the video rules
// (line by line: bad lines, text rows, the line buffer, the window and each
// cell's rule), written here from the rules rather than from the chip code.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/loop.h"
#include "cpu/cpu.h"
#include "host/headless/headless_host.h"
#include "host/png.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

constexpr uint16_t kProgram = 0x1000, kMatrix = 0x0800, kCharset = 0x2000, kMatrix2 = 0x3000, kBitmap = 0x4000;

struct RegWrite {
    uint8_t reg, value;  // $FF00 + reg; reg $D0-$DF: a write of $FDD0-$FDDF (ROM banks)
};
constexpr uint8_t kBankSelect = 0xD0;
struct Split {
    uint8_t line;  // RASTER low byte the program waits for (56-255, so it matches once a frame)
    std::vector<RegWrite> writes;
};

// The program: SEI, the set-up writes, then a frame loop of raster waits and
// writes (or an idle loop when there is nothing to change mid-frame).
std::vector<uint8_t> assemble(const std::vector<RegWrite>& setup, const std::vector<Split>& splits) {
    std::vector<uint8_t> p;
    auto here = [&] { return static_cast<uint16_t>(kProgram + p.size()); };
    auto store = [&](const RegWrite& w) {
        p.insert(p.end(), {0xA9, w.value});             // LDA #value
        const uint8_t page = w.reg >= kBankSelect ? 0xFD : 0xFF;
        p.insert(p.end(), {0x8D, w.reg, page});         // STA $FF00+reg or $FDD0+n
    };
    p.push_back(0x78);  // SEI
    for (const RegWrite& w : setup) store(w);
    const uint16_t loop = here();
    for (const Split& s : splits) {
        p.insert(p.end(), {0xAD, 0x1D, 0xFF});  // wait: LDA $FF1D
        p.insert(p.end(), {0xC9, s.line});      //       CMP #line
        p.insert(p.end(), {0xD0, 0xF9});        //       BNE wait
        for (const RegWrite& w : s.writes) store(w);
    }
    p.insert(p.end(), {0x4C, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8)});  // JMP loop
    return p;
}

// Screen data a loader would have put into RAM: codes, attributes (flashing
// and multicolour bits among them), two character sets' worth of glyphs and
// a bitmap, all from simple formulas.
void fill_ram(Machine& m) {
    for (int i = 0; i < 0x400; ++i) {
        m.mem.ram[kMatrix + i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 5 + 0x11);         // attributes
        m.mem.ram[kMatrix + 0x400 + i] = static_cast<uint8_t>(i * 11 + (i >> 5) * 3 + 1);    // codes
    }
    for (int i = 0; i < 0x800; ++i) m.mem.ram[kMatrix2 + i] = static_cast<uint8_t>(i * 53 + 7);  // a second matrix
    for (int i = 0; i < 0x800; ++i) m.mem.ram[kCharset + i] = static_cast<uint8_t>((i * 73) ^ (i >> 3) ^ 0x5A);
    for (int i = 0; i < 0x2000; ++i) m.mem.ram[kBitmap + i] = static_cast<uint8_t>(i * 29 + (i >> 7) * 3);
}

// ---- The model ----------------------------------------------------------

struct Regs {
    uint8_t r[0x20];
    uint8_t banks;  // the last $FDD0-$FDDF write: low bank bits 0-1, high bank bits 2-3
    uint16_t cursor() const { return static_cast<uint16_t>((r[0x0C] & 3) << 8 | r[0x0D]); }
};

struct Scenario {
    const char* name;
    std::vector<RegWrite> setup;
    std::vector<Split> splits;
    uint32_t frames = 4;  // frames run: 4 shows flash phase 0, 20 phase 1
};

// Everything the model needs from the machine: RAM and the CPU's view of
// $8000-$FCFF with ROM visible in each of the four banks, read through the
// memory bus (the capture leaves bank 0 and RAM visible).
struct Memory {
    std::array<uint8_t, 0x10000> ram{};
    std::array<std::array<uint8_t, 0x10000>, 4> rom{};
};

Memory capture_memory(Machine& m) {
    Memory mem;
    std::memcpy(mem.ram.data(), m.mem.ram, 0x10000);
    write_byte(m, 0xFF3E, 0);  // ROM visible
    for (int bank = 0; bank < 4; ++bank) {
        write_byte(m, static_cast<uint16_t>(0xFDD0 + (bank | bank << 2)), 0);
        for (int a = 0x8000; a < 0xFD00; ++a) mem.rom[bank][a] = read_byte(m, static_cast<uint16_t>(a));
    }
    write_byte(m, 0xFDD0, 0);
    write_byte(m, 0xFF3F, 0);
    return mem;
}

constexpr int kUnknown = -1;

class Model {
public:
    Model(const Memory& mem, const Scenario& s, bool flash_phase) : mem_(mem), s_(s), phase_(flash_phase) {}

    // Expected frame: colour byte per pixel, kUnknown where the rules leave
    // it open (noise before the first text row, stale pixels left of
    // XSCROLL, the lines in which the program's writes land).
    std::vector<int> frame() {
        std::vector<int> out(kFrameWidth * kFrameHeight, kUnknown);
        Regs regs = initial_regs();
        int isdma = (regs.r[6] & 0x10) ? 1 : 0, isdmanow = 0, subrow = 7;
        int dma_b = 0, cp = 0, charpos = 0;
        uint8_t attr_fetch[40] = {}, chars[40] = {}, attrs[40] = {};
        int lb[327];
        std::fill(std::begin(lb), std::end(lb), kUnknown);
        int raster = 0;
        for (int y = 0; y < kFrameHeight; ++y) {
            // HPOS $33: the row for this line (bad-line state machine)
            const int ys = regs.r[6] & 7;
            if (raster == 0xCB) {
                isdmanow = 0;
            } else if (raster == 0xCC) {
                isdma = isdmanow = 0;
            } else if (isdma != 0) {
                if ((raster & 7) == ys) isdmanow = 1;
                else if (isdmanow == 1) isdmanow = 2, isdma = 2;
                else isdmanow = 0;
            }
            if (isdma == 2) {  // $34, $35
                subrow = (subrow + 1) & 7;
                cp = charpos;
            }
            const uint16_t row_addr = static_cast<uint16_t>(regs.r[0x14] << 8) + dma_b;
            if (isdmanow == 1) {  // $36
                for (int i = 0; i < 40; ++i) attr_fetch[i] = mem_.ram[static_cast<uint16_t>(row_addr + i)];
            } else if (isdmanow == 2) {
                for (int i = 0; i < 40; ++i) chars[i] = mem_.ram[static_cast<uint16_t>(row_addr + 0x400 + i)];
                std::memcpy(attrs, attr_fetch, 40);
            }
            // $37, then the 40 output slots
            const int xs = regs.r[7] & 7;
            const bool rows25 = regs.r[6] & 0x08, cols40 = regs.r[7] & 0x08;
            const bool vwin = raster >= (rows25 ? 4 : 8) && raster <= (rows25 ? 0xCB : 0xC7);
            const bool line_known = !touched(y);
            for (int k = 0; k < 40; ++k) {
                if (isdma == 1) {
                    for (int i = 0; i < 8; ++i) lb[8 * k + i] = kUnknown;  // noise
                } else if (isdma == 2) {
                    const int index = cp - charpos;
                    int px[8];
                    if (cell(regs, chars[index], attrs[index], subrow, cp, px))
                        for (int i = 0; i < 8; ++i) lb[xs + 8 * k + i] = px[i];
                    ++cp;
                }
                const bool hwin = cols40 || (k >= 1 && k <= 38);
                if (isdma == 0 || !vwin || !hwin)
                    for (int i = 0; i < 8; ++i) lb[8 * k + i] = regs.r[0x19];
                // A write lands somewhere in a touched line: on a character-
                // fetch line the CPU is stopped until the last two cells, so
                // the cells before them are drawn the old way; elsewhere
                // nothing this line leaves in the line buffer is known.
                if (!line_known && (isdmanow != 2 || k >= 38))
                    for (int i = 0; i < 8 + xs; ++i) lb[8 * k + i] = kUnknown;
                if (line_known)
                    for (int i = 0; i < 8; ++i) out[y * kFrameWidth + 8 * k + i] = lb[8 * k + i];
            }
            if (isdma == 2 && subrow == 7) charpos = cp;    // $26
            if (isdma == 2 && subrow == 6) dma_b += 40;     // $28
            // the program's writes in this line take effect from the next
            // (the scenarios write YSCROLL only on lines that start no
            // fetch, so the recheck at $29 below sees the new value)
            for (const Split& s : s_.splits)
                if (s.line == y)
                    for (const RegWrite& w : s.writes) {
                        if (w.reg == 0x1B) charpos = (charpos & 0x300) | w.value;
                        else if (w.reg == 0x1A) charpos = (charpos & 0xFF) | (w.value & 3) << 8;
                        else if (w.reg == 0x1D) raster = w.value;  // before this line's end
                        else if (w.reg == 0x1F) subrow = w.value & 7;
                        else if (w.reg >= kBankSelect) regs.banks = w.reg & 0x0F;
                        else if (w.reg != 0x1E) regs.r[w.reg] = w.value;
                    }
            if (isdmanow != 0 && (raster & 7) == (regs.r[6] & 7)) isdmanow = 1;  // $29
            ++raster;  // $31
        }
        return out;
    }

private:
    const Memory& mem_;
    const Scenario& s_;
    bool phase_;

    // The registers at the top of the frame: the set-up, then every split of
    // the frame before (the last split's values hold through the frame end).
    Regs initial_regs() const {
        Regs r{};
        auto apply = [&](const RegWrite& w) {
            if (w.reg >= kBankSelect) r.banks = w.reg & 0x0F;
            else r.r[w.reg] = w.value;
        };
        for (const RegWrite& w : s_.setup) apply(w);
        for (const Split& s : s_.splits)
            for (const RegWrite& w : s.writes) apply(w);
        return r;
    }
    bool touched(int y) const {
        for (const Split& s : s_.splits)
            if (s.line == y) return true;
        return false;
    }

    uint8_t pattern(const Regs& r, uint16_t addr) const {
        const bool bitmap = r.r[6] & 0x20;
        const bool wide = (r.r[7] & 0x80) || (r.r[6] & 0x40);
        const uint8_t charbase = r.r[0x13] & (wide ? 0xF8 : 0xFC);
        const uint8_t base = bitmap ? static_cast<uint8_t>((r.r[0x12] & 0x38) << 2) : charbase;
        const uint16_t a = static_cast<uint16_t>((base << 8) + addr);
        if (!(r.r[0x12] & 0x04)) return mem_.ram[a];
        EXPECT_GE(a, 0x8000) << "the model reads ROM at $8000-$FCFF only";
        const int bank = a >= 0xC000 ? r.banks >> 2 & 3 : r.banks & 3;
        return mem_.rom[bank][a];
    }

    // One cell by the mode rules; false where the mode draws nothing.
    bool cell(const Regs& r, uint8_t c, uint8_t a, int sub, int cp, int px[8]) const {
        const bool bitmap = r.r[6] & 0x20, ecm = r.r[6] & 0x40, mc = r.r[7] & 0x10, chars256 = r.r[7] & 0x80;
        if ((bitmap && ecm) || (ecm && mc)) return false;
        const uint8_t bg0 = r.r[0x15];
        auto hires = [&](uint8_t pat, int fg, int bg) {
            for (int i = 0; i < 8; ++i) px[i] = (pat >> (7 - i)) & 1 ? fg : bg;
        };
        auto multi = [&](uint8_t pat, const int colours[4]) {
            for (int i = 0; i < 8; ++i) px[i] = colours[(pat >> (6 - (i & 6))) & 3];
        };
        if (bitmap) {
            const uint8_t pat = pattern(r, static_cast<uint16_t>(8 * cp + sub));
            const int one = c >> 4 | (a & 7) << 4, zero = (c & 0x0F) | (a & 0x70);
            if (mc) {
                const int colours[4] = {bg0, one, zero, r.r[0x16]};
                multi(pat, colours);
            } else {
                hires(pat, one, zero);
            }
            return true;
        }
        if (ecm) {
            hires(pattern(r, static_cast<uint16_t>(8 * (c & 0x3F) + sub)), a, r.r[0x15 + (c >> 6)]);
            return true;
        }
        const uint8_t code = chars256 ? c : c & 0x7F;
        uint8_t pat = pattern(r, static_cast<uint16_t>(8 * code + sub));
        const bool reverse = !chars256 && (c & 0x80);
        if (mc) {
            const int fg = a & ~0x08;
            if (a & 0x08) {
                const int colours[4] = {bg0, r.r[0x16], r.r[0x17], fg};
                multi(pat, colours);
            } else {
                hires(reverse ? ~pat : pat, fg, bg0);
            }
            return true;
        }
        if (phase_) {
            if (a & 0x80) {  // flashing: gone in phase 1
                hires(0, a, bg0);
                return true;
            }
            if (cp == r.cursor()) pat = static_cast<uint8_t>(~pat);
        }
        hires(reverse ? ~pat : pat, a, bg0);
        return true;
    }
};

// ---- Running a scenario ---------------------------------------------------

std::string hex(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "$%02X", v);
    return b;
}

struct Result {
    int checked = 0;
    std::string first_difference;
};

std::unique_ptr<Machine> load_scenario(const Scenario& s) {
    auto m = powered();
    fill_ram(*m);
    const std::vector<uint8_t> code = assemble(s.setup, s.splits);
    EXPECT_LT(code.size(), 0x1000u);
    std::memcpy(&m->mem.ram[kProgram], code.data(), code.size());
    write_byte(*m, 0xFF3F, 0);  // RAM visible: the reset vector comes from RAM
    m->mem.ram[0xFFFC] = kProgram & 0xFF;
    m->mem.ram[0xFFFD] = kProgram >> 8;
    machine_reset(*m);
    return m;
}

Result run_scenario(const Scenario& s, const char* png_path = nullptr) {
    auto m = load_scenario(s);
    HeadlessHost host;
    run_frames(*m, host, s.frames);
    if (png_path) write_machine_frame_png(png_path, *m);
    EXPECT_EQ(full_picture_difference(*m), "") << s.name;
    {
        // the lines the model leaves open, too, are those of the slot-by-slot
        // order: ted_slot, then the CPU's slice
        auto ref = load_scenario(s);
        HeadlessHost ref_host;
        const uint32_t end = ref->frame_count + s.frames;
        while (ref->frame_count != end) {
            ted_slot(*ref, ref_host);
            run_cpu_slice(*ref);
        }
        EXPECT_EQ(std::memcmp(ref->display.frame, m->display.frame, kFrameBytes), 0)
            << s.name << ": the main loop's frame differs from the slot-by-slot one";
    }

    // the frame just finished was drawn after frames - 1 frame ends; the
    // flash phase turns every 16
    const Memory mem = capture_memory(*m);
    Model model(mem, s, ((s.frames - 1) / 16) & 1);
    const std::vector<int> want = model.frame();
    Result r;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const int w = want[y * kFrameWidth + x];
            if (w == kUnknown) continue;
            ++r.checked;
            const int got = m->display.frame[y * kFrameWidth + x];
            if (got != w && r.first_difference.empty())
                r.first_difference = "x " + std::to_string(x) + " y " + std::to_string(y) + ": got " +
                                     hex(got) + " want " + hex(w);
        }
    return r;
}

// Colours and bases common to the scenarios: patterns from RAM at $2000,
// bitmap at $4000, matrix at $0800, cursor on cell 85.
std::vector<RegWrite> with_base(const std::vector<RegWrite>& mode) {
    std::vector<RegWrite> w = {{0x12, 0x10}, {0x13, 0x20}, {0x14, 0x08}, {0x15, 0x12}, {0x16, 0x34},
                               {0x17, 0x56}, {0x18, 0x6B}, {0x19, 0x2E}, {0x0C, 0x00}, {0x0D, 85}};
    w.insert(w.end(), mode.begin(), mode.end());
    return w;
}

// The scenario after 4 frames (flash phase 0) and after 20 (phase 1).
void expect_matches_in_both_phases(const char* name, const std::vector<RegWrite>& mode,
                                   const std::vector<Split>& splits = {}) {
    for (uint32_t frames : {4u, 20u}) {
        const Result r = run_scenario({name, with_base(mode), splits, frames});
        EXPECT_EQ(r.first_difference, "") << name << ", flash phase " << (frames > 16);
        EXPECT_GT(r.checked, 50000) << name;
    }
}

TEST(TedModes, TextWindowsAndScrollingAsAProgramSetsThemUp) {
    const struct {
        const char* name;
        uint8_t ff06, ff07;
    } cases[] = {
        {"40x25, YSCROLL 3", 0x1B, 0x08},  {"40x25, YSCROLL 0, XSCROLL 7", 0x18, 0x0F},
        {"40x25, YSCROLL 7, XSCROLL 1", 0x1F, 0x09}, {"38x24, YSCROLL 3", 0x13, 0x00},
        {"38x24, YSCROLL 5, XSCROLL 2", 0x15, 0x02}, {"38x24, YSCROLL 1, XSCROLL 6", 0x11, 0x06},
        {"40x25, YSCROLL 2 (a row starts on the last text line)", 0x1A, 0x0C},
        {"38x24, YSCROLL 6, XSCROLL 4", 0x16, 0x04},
    };
    for (const auto& c : cases) expect_matches_in_both_phases(c.name, {{0x06, c.ff06}, {0x07, c.ff07}});
}

TEST(TedModes, EachVideoModeInBothFlashPhases) {
    const struct {
        const char* name;
        uint8_t ff06, ff07;
    } cases[] = {
        {"128 characters with reverse", 0x1B, 0x08},
        {"256 characters", 0x1B, 0x88},
        {"extended colour", 0x5B, 0x08},
        {"multicolour text", 0x1B, 0x18},
        {"multicolour text, 256 characters", 0x1B, 0x98},
        {"hires bitmap", 0x3B, 0x08},
        {"multicolour bitmap", 0x3B, 0x18},
        {"bitmap with extended colour (draws nothing)", 0x7B, 0x08},
        {"extended colour with multicolour (draws nothing)", 0x5B, 0x18},
    };
    for (const auto& c : cases) expect_matches_in_both_phases(c.name, {{0x06, c.ff06}, {0x07, c.ff07}});
}

TEST(TedModes, CharacterSetsFromRomAndDisplayOff) {
    const struct {
        const char* name;
        std::vector<RegWrite> mode;
    } cases[] = {
        // $FF12 bit 2: pattern fetches from ROM; $D0: the character ROM in the KERNAL half
        {"ROM set at $D000", {{0x12, 0x04}, {0x13, 0xD0}, {0x06, 0x1B}, {0x07, 0x08}}},
        {"ROM set at $D400 (the lower-case half)", {{0x12, 0x04}, {0x13, 0xD4}, {0x06, 0x1B}, {0x07, 0x08}}},
        {"ROM set, 256 characters", {{0x12, 0x04}, {0x13, 0xD0}, {0x06, 0x1B}, {0x07, 0x88}}},
        {"ROM set in the low bank, $8000", {{0x12, 0x04}, {0x13, 0x80}, {0x06, 0x1B}, {0x07, 0x08}}},
        // $FDD5: the function ROM in both halves
        {"ROM set at $D000 of the function ROM", {{0xD5, 0}, {0x12, 0x04}, {0x13, 0xD0}, {0x06, 0x1B}, {0x07, 0x08}}},
        {"bitmap from the function ROM's low half", {{0xD1, 0}, {0x12, 0x24}, {0x06, 0x3B}, {0x07, 0x08}}},
        {"RAM set at $2400 in 128-character mode", {{0x13, 0x24}, {0x06, 0x1B}, {0x07, 0x08}}},
        {"256 characters: $FF13 $24 is taken as the 2 KB set at $2000", {{0x13, 0x24}, {0x06, 0x1B}, {0x07, 0x88}}},
        {"extended colour: $FF13 $24 is taken as $2000", {{0x13, 0x24}, {0x06, 0x5B}, {0x07, 0x08}}},
        {"bitmap from the low ROM bank at $8000", {{0x12, 0x24}, {0x06, 0x3B}, {0x07, 0x08}}},
        {"multicolour bitmap from the KERNAL half at $C000", {{0x12, 0x34}, {0x06, 0x3B}, {0x07, 0x18}}},
        {"display off: border only", {{0x06, 0x0B}, {0x07, 0x08}}},
        {"display off, bitmap bits set", {{0x06, 0x2B}, {0x07, 0x18}}},
    };
    for (const auto& c : cases) expect_matches_in_both_phases(c.name, c.mode);
}

// Writes in the middle of the frame: a program that waits for raster lines
// and changes the mode, the colours, the character position or the raster
// counter there, every frame. Most split lines are character-fetch lines
// (RASTER AND 7 = 4 with YSCROLL 3), where the write lands after the
// line's 38th cell.
TEST(TedModes, WritesInTheMiddleOfTheFrame) {
    const struct {
        const char* name;
        std::vector<Split> splits;
    } cases[] = {
        {"text, then bitmap from line 100, multicolour bitmap from 148",
         {{100, {{0x06, 0x3B}}}, {148, {{0x07, 0x18}}}, {240, {{0x06, 0x1B}, {0x07, 0x08}}}}},
        {"text, then invalid modes keep the line buffer: bitmap+ECM from 92, ECM+MC from 164",
         {{92, {{0x06, 0x7B}}}, {164, {{0x06, 0x5B}, {0x07, 0x18}}}, {240, {{0x06, 0x1B}, {0x07, 0x08}}}}},
        {"colours and border change at lines 68 and 132",
         {{68, {{0x15, 0x41}, {0x19, 0x63}}}, {132, {{0x15, 0x12}, {0x19, 0x2E}, {0x07, 0x88}}},
          {240, {{0x07, 0x08}}}}},
        {"38 columns and XSCROLL 5 from line 124",
         {{124, {{0x07, 0x05}}}, {240, {{0x07, 0x08}}}}},
        {"bitmap: CHARPOS moved to 7 at line 101",
         {{101, {{0x1A, 0x00}, {0x1B, 7}}}, {240, {{0x06, 0x3B}}}}},
        {"text: CHARPOS moved to 300 at line 60 moves the cursor",
         {{60, {{0x1A, 0x01}, {0x1B, 44}}}, {240, {{0x06, 0x1B}}}}},
        {"RASTER set back 16 lines at line 100: text runs to the frame's bottom",
         {{100, {{0x1D, 84}}}, {240, {{0x06, 0x1B}}}}},
        {"RASTER set forward to 200 at line 124: the display ends early",
         {{124, {{0x1D, 200}}}, {240, {{0x06, 0x1B}}}}},
        {"YSCROLL 6 from line 101: the next row starts three lines early",
         {{101, {{0x06, 0x1E}}}, {240, {{0x06, 0x1B}}}}},
        {"YSCROLL 5 on line 101, a line that has just passed its row select: no fetch until 109",
         {{101, {{0x06, 0x1D}}}, {240, {{0x06, 0x1B}}}}},
        {"colours written with bit 7 set",
         {{68, {{0x15, 0x92}, {0x19, 0xAE}, {0x07, 0x18}, {0x16, 0xB4}, {0x17, 0xD6}}},
          {240, {{0x15, 0x12}, {0x19, 0x2E}, {0x07, 0x08}}}}},
        {"ROM banks switched at line 100: the character set follows",
         {{100, {{0x12, 0x04}, {0x13, 0xD0}, {0xD5, 0}}}, {164, {{0xDA, 0}}}, {240, {{0xD0, 0}, {0x12, 0x10}, {0x13, 0x20}}}}},
        {"video matrix moved to $3000 at line 100",
         {{100, {{0x14, 0x30}}}, {240, {{0x14, 0x08}}}}},
        {"bitmap base moved to $2000 at line 100 (bitmap from line 92)",
         {{92, {{0x06, 0x3B}}}, {100, {{0x12, 0x08}}}, {240, {{0x06, 0x1B}, {0x12, 0x10}}}}},
        {"display off at line 100 waits for the next frame (on again at 240)",
         {{100, {{0x06, 0x0B}}}, {240, {{0x06, 0x1B}}}}},
        {"display on at line 100 waits for the next frame (off again at 240)",
         {{100, {{0x06, 0x1B}}}, {240, {{0x06, 0x0B}}}}},
        {"HPOS jumped back to 0 early in line 101: the line's extra slots draw nothing",
         {{101, {{0x1E, 0xFF}}}, {240, {{0x06, 0x1B}}}}},
        // the write lands near the line's start; $7F makes HPOS $20
        {"HPOS jumped forward early in line 101: the lines below stay in place",
         {{101, {{0x1E, 0x7F}}}, {240, {{0x06, 0x1B}}}}},
    };
    for (const auto& c : cases) expect_matches_in_both_phases(c.name, {{0x06, 0x1B}, {0x07, 0x08}}, c.splits);
}

// SUBROW written in the middle of a text row: the rows below follow the new
// count. The write also sets the blink counter to $F0 every frame, so the
// flash phase stays 0.
TEST(TedModes, SubrowWrittenMidFrame) {
    for (uint8_t ff06 : {0x1B, 0x3B}) {
        const std::vector<Split> splits = {{101, {{0x1F, 0x05}}}, {240, {{0x06, ff06}}}};
        const Result r = run_scenario({"SUBROW 5 at line 101", with_base({{0x06, ff06}, {0x07, 0x08}}), splits, 6});
        EXPECT_EQ(r.first_difference, "") << (ff06 & 0x20 ? "bitmap" : "text");
        EXPECT_GT(r.checked, 50000);
    }
}

// The built-in firmware's own screen after boot (banner, READY., the
// cursor): the frame against the model fed with the registers the firmware
// left, in both phases of the cursor blink.
TEST(TedModes, FirmwareScreenAfterBoot) {
    for (uint32_t frames : {130u, 150u}) {
        auto m = powered();
        machine_reset(*m);
        HeadlessHost host;
        run_frames(*m, host, frames);
        Scenario s{"firmware", {}, {}, frames};
        for (uint8_t reg : {0x06, 0x07, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19})
            s.setup.push_back({reg, m->ted.reg[reg]});
        s.setup.push_back({0x0C, static_cast<uint8_t>(m->ted.CURSOR >> 8)});
        s.setup.push_back({0x0D, static_cast<uint8_t>(m->ted.CURSOR)});
        const Memory mem = capture_memory(*m);
        Model model(mem, s, ((frames - 1) / 16) & 1);
        const std::vector<int> want = model.frame();
        int checked = 0, text_pixels = 0;
        for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
            if (want[i] == kUnknown) continue;
            ++checked;
            text_pixels += want[i] != m->ted.reg[0x15] && want[i] != m->ted.reg[0x19];
            ASSERT_EQ(m->display.frame[i], want[i]) << "frames " << frames << " x " << i % kFrameWidth
                                                    << " y " << i / kFrameWidth;
        }
        EXPECT_GT(checked, 60000);
        EXPECT_GT(text_pixels, 500) << "the banner and READY. show";
        EXPECT_EQ(full_picture_difference(*m), "") << "frames " << frames;
    }
}

// Where a register write shows: a program that writes two border colours
// in a loop (STX $FF19: 4 cycles, the write last; STY $FF19: 4; JMP: 3).
// Each slot grants the cycles of its line's ClockSlotTable row; the three
// halt slots before a bad line's fetch run only a pending write cycle. The
// border of slot h is output before the CPU's cycles of slot h, so a write
// shows from the next output slot. The frame's border must equal the
// prediction for one of the loop's 11 phases at the frame's first output
// slot.
constexpr int kHalt = -1;
int blaf(int h) { return h >= 37 && h <= 41 ? 1 : 2; }
int norf(int h) { return h >= 43 && h <= 50 ? 2 : 1; }
int dmaf(int h) {
    if (h <= 36 || h >= 54) return 0;
    if (h >= 51) return kHalt;
    return h >= 43 ? 2 : 1;
}
// 24 rows, YSCROLL 3, display on: bad lines 3, 11, ... $C3 and the
// character fetch after each; text lines to $CB; then blank lines.
int text_frame_allowance(int raster, int h) {
    if (raster >= 0xCC) return blaf(h);
    if (raster < 0xCB && ((raster & 7) == 3 || (raster >= 4 && ((raster - 1) & 7) == 3))) return dmaf(h);
    return norf(h);
}
struct BorderLoopCase {
    const char* name;
    uint8_t ff06, ff13;
    int (*allowance)(int raster, int hpos);
};
const BorderLoopCase kBorderLoopCases[] = {
    {"display off: BLAF lines", 0x0B, 0x00, [](int, int h) { return blaf(h); }},
    {"display off, single clock: N/BS lines", 0x0B, 0x02, [](int, int) { return 1; }},
    {"24 rows and 38 columns: text lines, bad lines with their halt slots", 0x13, 0x00, text_frame_allowance},
};
constexpr uint8_t kBorderX = 0x2E, kBorderY = 0x63;

std::unique_ptr<Machine> border_loop_machine(const BorderLoopCase& c) {
    auto m = powered();
    const uint8_t program[] = {
        0x78,                    // SEI
        0xA9, c.ff06, 0x8D, 0x06, 0xFF,  // LDA #ff06 STA $FF06 ; display and rows
        0xA9, 0x00, 0x8D, 0x07, 0xFF,  // LDA #$00  STA $FF07 ; 38 columns
        0xA9, c.ff13, 0x8D, 0x13, 0xFF,  // LDA #ff13 STA $FF13 ; single clock or not
        0xA2, kBorderX, 0xA0, kBorderY,  // LDX #kX  LDY #kY
        0x8E, 0x19, 0xFF,        // loop: STX $FF19
        0x8C, 0x19, 0xFF,        //       STY $FF19
        0x4C, 0x14, 0x10,        //       JMP loop
    };
    std::memcpy(&m->mem.ram[kProgram], program, sizeof program);
    write_byte(*m, 0xFF3F, 0);
    m->mem.ram[0xFFFC] = kProgram & 0xFF;
    m->mem.ram[0xFFFD] = kProgram >> 8;
    machine_reset(*m);
    return m;
}

// The loop's cycles of one slot from cycle k of the loop: a halted slot runs
// only a pending write (cycle 3 writes X, cycle 7 writes Y).
void run_loop_cycles(int allowance, int& k, uint8_t& colour) {
    const bool write_pending = k == 3 || k == 7;
    for (int n = allowance == kHalt ? write_pending : allowance; n > 0; --n) {
        if (k == 3) colour = kBorderX;
        if (k == 7) colour = kBorderY;
        k = (k + 1) % 11;
    }
}

TEST(TedModes, BorderWritesShowFromTheSlotAfterTheWriteCycle) {
    constexpr uint8_t kX = kBorderX, kY = kBorderY;
    for (const BorderLoopCase& c : kBorderLoopCases) {
        auto m = border_loop_machine(c);
        HeadlessHost host;
        run_frames(*m, host, 3);

        int matching_phases = 0;
        for (int phase = 0; phase < 11; ++phase) {
            // cycle 3 of the loop writes X, cycle 7 writes Y (counted from 0)
            int k = phase;
            uint8_t colour = (k >= 4 && k <= 7) ? kX : kY;
            bool same = true;
            int hpos = 0x38, raster = 0, row_raster = 0;
            for (int y = 0; y < kFrameHeight && same; ++y)
                for (int cell = 0; cell < 40 && same;) {
                    if (hpos == 0x38 || hpos <= 0x26) {  // output slot
                        const bool border = !(c.ff06 & 0x10) || y < 8 || y > 0xC7 || cell == 0 || cell == 39;
                        for (int i = 0; border && i < 8; ++i)
                            same &= m->display.frame[y * kFrameWidth + 8 * cell + i] == colour;
                        ++cell;
                    }
                    if (hpos == 0x31) ++raster;
                    if (hpos == 0x33) row_raster = raster;  // the row for the coming line
                    run_loop_cycles(c.allowance(row_raster, hpos), k, colour);
                    hpos = hpos == 56 ? 0 : hpos + 1;
                }
            matching_phases += same;
        }
        EXPECT_EQ(matching_phases, 1) << c.name;
    }
}

// The same loop seen in the full picture: the slots HPOS $34-$37 (picture
// cells 0-3) and $27-$2A (cells 44-47) on every line, and all 48 slots of
// the lines below the frame, show the border colour as it is at their slot;
// BEAMY 0-249 are picture lines 38-287, and the last 38 lines of the frame
// before (BEAMY 274-311) are lines 0-37. Predicted slot by slot from the
// second frame's first output slot on for each of the loop's 11 phases; the
// picture the host gets at the third frame end must match one. (Phases that
// a bad line's halt brings together predict the same, so more than one may
// match; some must not.)
int full_cell_of(int hpos) {
    if (hpos >= 0x34 && hpos <= 0x38) return hpos - 0x34;
    if (hpos <= 0x2A) return hpos + 5;
    return -1;
}
TEST(TedModes, FullPictureBordersShowEachSlotsBorderColour) {
    for (const BorderLoopCase& c : kBorderLoopCases) {
        auto m = border_loop_machine(c);
        HeadlessHost host;
        std::vector<uint8_t> shown;  // the picture as the host gets it at the third frame end
        host.at_frame(3, [&](Machine& mm) { shown.assign(mm.display.full, mm.display.full + kFullBytes); });
        run_frames(*m, host, 3);
        ASSERT_EQ(shown.size(), kFullBytes);
        // until the slots go on, the picture stays as the host got it (tedbox-run's screenshot)
        EXPECT_EQ(std::memcmp(shown.data(), m->display.full, kFullBytes), 0) << c.name;

        int matching_phases = 0;
        std::string first_difference;
        for (int phase = 0; phase < 11; ++phase) {
            // colour by [frame 2 or 3][BEAMY][picture cell]
            std::vector<int> seen(2 * 312 * 48, -1);
            int k = phase;
            uint8_t colour = (k >= 4 && k <= 7) ? kBorderX : kBorderY;
            int hpos = 0x38, raster = 0, row_raster = 0, frame = 0;
            while (frame < 2) {
                const int cell = full_cell_of(hpos);
                if (cell >= 0) seen[(frame * 312 + raster) * 48 + cell] = colour;
                if (hpos == 0x31 && ++raster == 312) {
                    raster = 0;
                    ++frame;
                }
                if (hpos == 0x33) row_raster = raster;
                run_loop_cycles(c.allowance(row_raster, hpos), k, colour);
                hpos = hpos == 56 ? 0 : hpos + 1;
            }
            bool same = true;
            for (int line = 0; line < kFullHeight && same; ++line)
                for (int cell = 0; cell < 48 && same; ++cell) {
                    const bool top = line < 38;
                    const int beamy = top ? 274 + line : line - 38;
                    if (!top && beamy < 207 && cell >= 4 && cell < 44) continue;  // the frame's part
                    const int want = seen[((top ? 0 : 1) * 312 + beamy) * 48 + cell];
                    for (int i = 0; i < 8 && same; ++i) {
                        const uint8_t got = shown[line * kFullWidth + 8 * cell + i];
                        if (got == want) continue;
                        same = false;
                        if (first_difference.empty())
                            first_difference = "phase " + std::to_string(phase) + ": line " + std::to_string(line) +
                                               " x " + std::to_string(8 * cell + i) + " got " + hex(got) +
                                               " want " + hex(want);
                    }
                }
            matching_phases += same;
        }
        EXPECT_GE(matching_phases, 1) << c.name << "; " << first_difference;
        EXPECT_LT(matching_phases, 11) << c.name;
        EXPECT_EQ(full_picture_difference(*m), "") << c.name;
    }
}

// TEDBOX_MODES_PNG=dir writes the pictures of a few scenarios for a person
// to look at (and checks them as the tests above do).
TEST(TedModes, PicturesForALook) {
    const char* dir = std::getenv("TEDBOX_MODES_PNG");
    if (!dir) GTEST_SKIP() << "set TEDBOX_MODES_PNG to a directory";
    const struct {
        const char* file;
        Scenario s;
    } shots[] = {
        {"rom_text.png", {"ROM text", with_base({{0x12, 0x04}, {0x13, 0xD0}, {0x06, 0x1B}, {0x07, 0x08}}), {}, 20}},
        {"mcbitmap.png", {"mc bitmap", with_base({{0x06, 0x3B}, {0x07, 0x18}}), {}}},
        {"splits.png", {"splits", with_base({{0x12, 0x04}, {0x13, 0xD0}, {0x06, 0x1B}, {0x07, 0x08}}),
                        {{100, {{0x06, 0x7B}}}, {148, {{0x06, 0x1B}, {0x07, 0x18}}}, {240, {{0x06, 0x1B}, {0x07, 0x08}}}}}},
        {"raster.png", {"raster", with_base({{0x12, 0x04}, {0x13, 0xD0}, {0x06, 0x13}, {0x07, 0x00}}),
                        {{100, {{0x1D, 84}}}, {240, {{0x06, 0x13}}}}}},
    };
    for (const auto& shot : shots) {
        const Result r = run_scenario(shot.s, (std::string(dir) + "/" + shot.file).c_str());
        EXPECT_EQ(r.first_difference, "") << shot.s.name;
    }
}

}  // namespace
