// The slot scheduler: the line and frame timeline, the bad lines, the CPU
// allowance per line and the bounds of the frame output.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "core/bus.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

constexpr size_t kTwoFrames = 2 * kSlotsPerFrame + 200;

struct Timeline : ::testing::Test {
    std::unique_ptr<Machine> m = powered();
    std::vector<SlotRecord> trace;
    size_t frame2 = 0;  // first slot of the first complete frame

    void SetUp() override {
        // A video matrix with distinct bytes: attributes at $0800, characters at $0C00.
        for (int i = 0; i < 0x400; ++i) {
            m->mem.ram[0x0800 + i] = static_cast<uint8_t>(i * 7 + 1);
            m->mem.ram[0x0C00 + i] = static_cast<uint8_t>(i * 5 + 3);
        }
        trace = trace_slots(*m, kTwoFrames);
        frame2 = next_frame_start(trace, 0);
        ASSERT_LT(frame2 + kSlotsPerFrame, trace.size());
    }

    // The TED state after the slot at HPOS h of raster line r in the complete frame.
    const TedChip& at(uint16_t r, uint16_t h) {
        for (size_t i = frame2; i < frame2 + kSlotsPerFrame + 60; ++i)
            if (trace[i].hpos == h && trace[i].after.RASTER == r) return trace[i].after;
        ADD_FAILURE() << "no slot at RASTER " << r << " HPOS " << h;
        return trace[frame2].after;
    }

    bool row_equals(const uint8_t* row, uint16_t addr) { return std::memcmp(row, &m->mem.ram[addr], 40) == 0; }
};

TEST_F(Timeline, FirstRowIsFetchedOnLines3And4AndShownFrom4) {
    // the start values: YSCROLL 3, 25 rows, 40 columns, display on, matrix at $0800
    EXPECT_EQ(at(3, 0x33).slot_row, kRowDMAF);
    EXPECT_EQ(at(3, 0x33).ISDMANOW, 1);
    EXPECT_TRUE(row_equals(at(3, 0x36).ATTR_FETCH, 0x0800));

    EXPECT_EQ(at(4, 0x33).ISDMANOW, 2);
    EXPECT_EQ(at(4, 0x33).ISDMA, 2);
    EXPECT_EQ(at(4, 0x33).slot_row, kRowDMAF);
    EXPECT_EQ(at(4, 0x33).SUBROW, 7);
    EXPECT_EQ(at(4, 0x34).SUBROW, 0);
    EXPECT_EQ(at(4, 0x35).CP_CURREN, 0);
    EXPECT_EQ(at(4, 0x35).CHARPOS, 0);
    EXPECT_TRUE(row_equals(at(4, 0x36).CHAR_ROW, 0x0C00));
    EXPECT_TRUE(row_equals(at(4, 0x36).ATTR_ROW, 0x0800));
    EXPECT_EQ(at(4, 0x37).VD_PTR_BEAM, 0);
    EXPECT_EQ(at(4, 0x37).VD_PTR_FILL, 0);
    // the 40 output slots of line 4 draw the 40 cells of row 0
    EXPECT_EQ(at(4, 0x26).CP_CURREN, 40);
    EXPECT_EQ(at(4, 0x26).VD_PTR_BEAM, 320);
}

TEST_F(Timeline, PixelRowsStepAndTheNextRowFollowsOnLines11And12) {
    for (uint16_t r = 5; r <= 10; ++r) {
        EXPECT_EQ(at(r, 0x33).slot_row, kRowNORF) << r;
        EXPECT_EQ(at(r, 0x33).ISDMANOW, 0) << r;
        EXPECT_EQ(at(r, 0x34).SUBROW, r - 4) << r;
    }
    EXPECT_EQ(at(10, 0x27).DMA_B, 0);
    EXPECT_EQ(at(10, 0x28).DMA_B, 40);

    EXPECT_EQ(at(11, 0x33).slot_row, kRowDMAF);
    EXPECT_EQ(at(11, 0x33).ISDMANOW, 1);
    EXPECT_EQ(at(11, 0x34).SUBROW, 7);
    EXPECT_TRUE(row_equals(at(11, 0x36).ATTR_FETCH, 0x0828));
    EXPECT_TRUE(row_equals(at(11, 0x36).CHAR_ROW, 0x0C00));  // still showing row 0
    EXPECT_EQ(at(11, 0x25).CHARPOS, 0);
    EXPECT_EQ(at(11, 0x26).CHARPOS, 40);

    EXPECT_EQ(at(12, 0x33).ISDMANOW, 2);
    EXPECT_EQ(at(12, 0x34).SUBROW, 0);
    EXPECT_EQ(at(12, 0x35).CP_CURREN, 40);
    EXPECT_TRUE(row_equals(at(12, 0x36).CHAR_ROW, 0x0C28));
    EXPECT_TRUE(row_equals(at(12, 0x36).ATTR_ROW, 0x0828));
}

TEST_F(Timeline, BadLinesOfAWholeFrame) {
    std::set<int> attribute_lines, character_lines;
    for (size_t i = frame2; i < frame2 + kSlotsPerFrame; ++i) {
        const SlotRecord& s = trace[i];
        if (s.hpos != 0x33) continue;
        if (s.after.ISDMANOW == 1) attribute_lines.insert(s.after.RASTER);
        if (s.after.ISDMANOW == 2) character_lines.insert(s.after.RASTER);
        bool bad = s.after.ISDMANOW != 0;
        EXPECT_EQ(s.after.slot_row == kRowDMAF, bad) << "RASTER " << s.after.RASTER;
    }
    std::set<int> want_attr, want_char;
    for (int r = 3; r <= 0xC3; r += 8) {
        want_attr.insert(r);
        want_char.insert(r + 1);
    }
    EXPECT_EQ(attribute_lines, want_attr);
    EXPECT_EQ(character_lines, want_char);
    EXPECT_EQ(at(0xCB, 0x33).slot_row, kRowNORF);  // last text line, no bad line
    EXPECT_EQ(at(0xCB, 0x33).ISDMA, 2);
    EXPECT_EQ(at(0xCC, 0x33).ISDMA, 0);
    EXPECT_EQ(at(0xCC, 0x33).slot_row, kRowBLAF);
    EXPECT_EQ(at(0x137, 0x33).slot_row, kRowBLAF);
    EXPECT_EQ(at(0, 0x31).ISDMA, 1);  // display enabled: on again from the frame start
    EXPECT_EQ(at(2, 0x33).slot_row, kRowNORF);
}

// CPU cycles per line, counted from the allowances granted from HPOS $33
// (where the row is chosen) to HPOS $32 of the next line.
struct LineGrants {
    uint8_t row;
    int cycles = 0;
    int halted = 0;
};

std::vector<LineGrants> grants_per_line(const std::vector<SlotRecord>& trace, size_t from, size_t to) {
    std::vector<LineGrants> lines;
    for (size_t i = from; i < to; ++i) {
        if (trace[i].hpos == 0x33) lines.push_back({trace[i].after.slot_row});
        if (lines.empty()) continue;
        if (trace[i].grant > 0) lines.back().cycles += trace[i].grant;
        if (trace[i].grant < 0) ++lines.back().halted;
    }
    if (!lines.empty()) lines.pop_back();  // possibly incomplete
    return lines;
}

void expect_line_cycles(Machine& m, const std::map<uint8_t, std::pair<int, int>>& want) {
    auto trace = trace_slots(m, kTwoFrames);
    size_t start = next_frame_start(trace, 0);
    std::map<uint8_t, int> seen;
    for (const LineGrants& l : grants_per_line(trace, start, start + kSlotsPerFrame)) {
        auto it = want.find(l.row);
        ASSERT_NE(it, want.end()) << "unexpected row " << kClockSlotRowNames[l.row];
        EXPECT_EQ(l.cycles, it->second.first) << kClockSlotRowNames[l.row];
        EXPECT_EQ(l.halted, it->second.second) << kClockSlotRowNames[l.row];
        ++seen[l.row];
    }
    for (const auto& [row, w] : want) EXPECT_GT(seen[row], 0) << kClockSlotRowNames[row];
}

TEST(SlotAllowance, CyclesPerLineForEachRow) {
    auto m = powered();
    // cycles, halted slots (in which only a pending write cycle may run)
    expect_line_cycles(*m, {{kRowBLAF, {109, 0}}, {kRowNORF, {65, 0}}, {kRowDMAF, {22, 3}}});
}

TEST(SlotAllowance, SingleClockForcedLines) {
    auto m = powered();
    ted_write(*m, 0x13, static_cast<uint8_t>(m->ted.reg[0x13] | 0x02));
    expect_line_cycles(*m, {{kRowNBS, {57, 0}}, {kRowDMAS, {14, 3}}});
}

TEST(SlotAllowance, HaltedSlotsPrecedeTheFetchAndNoSlotGrantsZero) {
    auto m = powered();
    auto trace = trace_slots(*m, kTwoFrames);
    for (const SlotRecord& s : trace) {
        if (s.after.slot_row != kRowDMAF || s.hpos == 0x33) continue;
        bool halt_slot = s.hpos >= 51 && s.hpos <= 53;
        bool dma_slot = s.hpos >= 54 || s.hpos <= 36;
        if (halt_slot) {
            EXPECT_EQ(s.grant, kSlotHalted) << s.hpos;
        } else if (dma_slot) {
            EXPECT_EQ(s.grant, 0) << s.hpos;  // consumed inside ted_slot
        }
    }
    // ted_slot never returns a zero allowance and always stores what it returns
    SlotHost host;
    for (int i = 0; i < 5000; ++i) {
        int8_t g = ted_slot(*m, host);
        ASSERT_NE(g, 0);
        ASSERT_EQ(g, m->cpu.slot_mode);
    }
}

TEST(Frame, DisplayDisabledGivesBorderOnlyAndBlankLines) {
    auto m = powered();
    ted_write(*m, 0x19, 0x32);
    ted_write(*m, 0x06, 0x0B);  // display enable off
    for (int single = 0; single < 2; ++single) {
        ted_write(*m, 0x13, static_cast<uint8_t>((m->ted.reg[0x13] & ~0x02) | (single ? 0x02 : 0)));
        auto trace = trace_slots(*m, kTwoFrames);
        size_t start = next_frame_start(trace, 0);
        for (size_t i = start; i < start + kSlotsPerFrame; ++i) {
            if (trace[i].hpos == 0x33) {
                ASSERT_EQ(trace[i].after.slot_row, single ? kRowNBS : kRowBLAF) << trace[i].after.RASTER;
            }
        }
        for (uint32_t i = 0; i < kFrameBytes; ++i) ASSERT_EQ(m->display.frame[i], 0x32) << i;
    }
}

TEST(Frame, RasterWritesNeverChangeTheFrameGeometry) {
    // Each case writes RASTER once per frame at a given line: backwards
    // (longer frame), to $137 (frame ends at once), to 9-bit values.
    const struct {
        uint16_t at_line;
        uint16_t value;
    } cases[] = {{100, 0}, {50, 0x137}, {150, 0x1FF}, {10, 0x100}, {300, 5}};
    for (const auto& c : cases) {
        auto m = powered();
        SlotHost host;
        bool written = false;
        uint32_t frames_seen = 0;
        host.before_slot = [&](Machine& mm) {
            TedChip& t = mm.ted;
            ASSERT_LE(t.BEAM_ADDR, kFrameBytes);
            if (t.HPOS == 0x37 && t.RASTER == 0 && t.BEAMY == 0) written = false;
            if (!written && t.HPOS == 0x20 && t.RASTER == c.at_line) {
                ted_write(mm, 0x1C, static_cast<uint8_t>(c.value >> 8));
                ted_write(mm, 0x1D, static_cast<uint8_t>(c.value));
                written = true;
            }
            // at each line start of a complete frame, the output stands at the line's place
            if (host.frames >= 1 && t.HPOS == 0x38 && t.BEAMY <= kFrameHeight - 1) {
                ASSERT_EQ(t.BEAM_ADDR, t.BEAMY * 320u) << "BEAMY " << t.BEAMY;
            }
            frames_seen = host.frames;
        };
        while (frames_seen < 4 && !HasFatalFailure()) ted_slot(*m, host);
        if (HasFatalFailure()) return;
    }
}

TEST(Frame, OddHposWritesStayInsideTheLineBufferAndTheFrame) {
    // $FF1E writes below $1C give HPOS 57-63; writing a small HPOS over and
    // over repeats the output slots without a line end or buffer restart.
    const uint8_t values[] = {0x00, 0x04, 0x10, 0x18, 0xFF, 0xE0};
    for (uint8_t v : values) {
        auto m = powered();
        ted_write(*m, 0x1A, 3);  // CHARPOS far from CP_CURREN: the cell index wraps
        SlotHost host;
        int count = 0;
        host.before_slot = [&](Machine& mm) {
            TedChip& t = mm.ted;
            ASSERT_LE(t.BEAM_ADDR, kFrameBytes);
            ASSERT_LE(t.VD_PTR_BEAM, kLinebufBytes);
            ASSERT_LE(t.VD_PTR_FILL, kLinebufBytes);
            if (++count % 97 == 0) ted_write(mm, 0x1E, v);
            if (count % 4001 == 0) ted_write(mm, 0x1B, static_cast<uint8_t>(count));
        };
        for (int i = 0; i < 3 * kSlotsPerFrame; ++i) {
            int8_t g = ted_slot(*m, host);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(g == 1 || g == 2 || g == kSlotHalted);
        }
    }
}

TEST(Frame, HposAbove56CountsOnAndWrapsToZero) {
    auto m = powered();
    ted_write(*m, 0x1E, 0x00);
    EXPECT_EQ(m->ted.HPOS, 63);
    auto trace = trace_slots(*m, 3);
    EXPECT_EQ(trace[0].hpos, 63);
    EXPECT_EQ(trace[1].hpos, 0);
    EXPECT_EQ(trace[2].hpos, 1);
    ted_write(*m, 0x1E, 0x18);  // HPOS 57
    trace = trace_slots(*m, 2);
    EXPECT_EQ(trace[0].hpos, 57);
    EXPECT_EQ(trace[1].hpos, 58);
}

TEST(Frame, RasterWrittenPastTheLastLineEndsTheFrameAtTheNextLineEnd) {
    auto m = powered();
    SlotHost host;
    while (host.frames < 1) ted_slot(*m, host);
    while (m->ted.RASTER != 40) ted_slot(*m, host);
    ted_write(*m, 0x1D, 0x37);
    ted_write(*m, 0x1C, 0x01);  // RASTER $137
    uint32_t before = m->frame_count;
    while (m->ted.HPOS != 0x31) ted_slot(*m, host);
    EXPECT_EQ(m->frame_count, before);
    auto trace = trace_slots(*m, 1);
    EXPECT_EQ(trace[0].after.RASTER, 0);
    EXPECT_EQ(m->frame_count, before + 1);
}

TEST(Frame, FrameEndRestartsTheCountersAndCountsFrames) {
    auto m = powered();
    SlotHost host;
    uint32_t frames = m->frame_count;
    while (host.frames < 1) ted_slot(*m, host);
    const TedChip& t = m->ted;
    EXPECT_EQ(m->frame_count, frames + 1);
    EXPECT_EQ(t.RASTER, 0);
    EXPECT_EQ(t.BEAMY, 0);
    EXPECT_EQ(t.BEAM_ADDR, 0u);
    EXPECT_EQ(t.SUBROW, 7);
    EXPECT_EQ(t.ISDMA, 1);
    EXPECT_EQ(t.DMA_B, 0);
    EXPECT_EQ(t.CHARPOS, 0);
    EXPECT_EQ(t.CP_CURREN, 0);
    // statistics restart once cycle_count has passed 4,000,000,000
    m->cycle_count = 4000000000u;
    m->tick_count = 77;
    while (host.frames < 2) ted_slot(*m, host);
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->tick_count, 1u);
    EXPECT_LT(m->cycle_count, 100u);
}

TEST(Frame, FlashPhaseTogglesEvery16Frames) {
    auto m = powered();
    SlotHost host;
    std::vector<int> phase;
    for (uint32_t f = 1; f <= 40; ++f) {
        while (host.frames < f) ted_slot(*m, host);
        phase.push_back(m->ted.VMODE >> 4);
        EXPECT_EQ(m->ted.FLASH & 0xF0, 0xF0);
    }
    // FLASH starts at $F0: the phase changes when it passes $FF, at frames 16 and 32
    for (int f = 1; f <= 40; ++f) EXPECT_EQ(phase[f - 1], (f >= 16 && f < 32) ? 1 : 0) << f;
}

TEST(Pacing, EverySlotTakesOneFromTheBudget) {
    auto m = powered();
    struct CountingHost : SlotHost {
        int waits = 0;
        void wait_for_budget(Machine& mm) override {
            ++waits;
            mm.slot_budget = 10;
        }
    } host;
    uint32_t c0 = m->cycle_count;
    int slots = 0;
    for (int i = 0; i < 1000; ++i) {
        ted_slot(*m, host);
    }
    slots = static_cast<int>(m->cycle_count - c0);
    EXPECT_EQ(host.waits, (slots + 9) / 10);
    EXPECT_EQ(m->slot_budget, (10 - slots % 10) % 10);
}

}  // namespace
