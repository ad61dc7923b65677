// The TED's line schedule as tables indexed by HPOS: the CPU allowance of
// each ClockSlotTable row, the output slots and the line events.
//
//   HPOS   0 ........ 36 37..41 42 43..50 51..53 54..56 | 57..63
//   DMAF   0            1     1   2      halt   0      | 0
//   DMAS   0            1     1   1      halt   0      | 0
//   NORF   1            1     1   2      1      1      | 1
//   N/BS   1            1     1   1      1      1      | 1
//   BLAF   2            1     2   2      2      2      | 2
//
//   output slots: $38 and 0-$26 (40 cells), plus 57-63
//   full picture: $34-$37 (border), the 40 output slots, $27-$2A (border)
//   events: $26 CHARPOS latch, $28 next text row, $29 bad-line recheck,
//           $31 line end, $33 row selection, $34 SUBROW step,
//           $35 cell counter reload, $36 bad-line fetch, $37 line buffer restart
//
// HPOS 57-63 exist only after a write of $FF1E below $1C. They count as
// output slots and grant what HPOS 56 grants (the line-end group continues);
// from 63 the counter wraps to 0.
#pragma once
#include <array>
#include <cstdint>

#include "ted/ted.h"

constexpr int kHposRange = 64;  // HPOS is a 6-bit counter

namespace schedule_detail {
struct SlotRange {
    uint8_t first, last;
    int8_t mode;
};
constexpr std::array<int8_t, kHposRange> row_from(const SlotRange (&ranges)[6]) {
    std::array<int8_t, kHposRange> row{};
    for (const SlotRange& r : ranges)
        for (int h = r.first; h <= r.last; ++h) row[h] = r.mode;
    for (int h = kSlotsPerLine; h < kHposRange; ++h) row[h] = row[kSlotsPerLine - 1];
    return row;
}
constexpr int8_t H = kSlotHalted;
constexpr SlotRange kDmaf[6] = {{0, 36, 0}, {37, 41, 1}, {42, 42, 1}, {43, 50, 2}, {51, 53, H}, {54, 56, 0}};
constexpr SlotRange kDmas[6] = {{0, 36, 0}, {37, 41, 1}, {42, 42, 1}, {43, 50, 1}, {51, 53, H}, {54, 56, 0}};
constexpr SlotRange kNorf[6] = {{0, 36, 1}, {37, 41, 1}, {42, 42, 1}, {43, 50, 2}, {51, 53, 1}, {54, 56, 1}};
constexpr SlotRange kNbs[6] = {{0, 36, 1}, {37, 41, 1}, {42, 42, 1}, {43, 50, 1}, {51, 53, 1}, {54, 56, 1}};
constexpr SlotRange kBlaf[6] = {{0, 36, 2}, {37, 41, 1}, {42, 42, 2}, {43, 50, 2}, {51, 53, 2}, {54, 56, 2}};
}  // namespace schedule_detail

// ClockSlotTable[row][HPOS] = slot_mode
inline constexpr std::array<std::array<int8_t, kHposRange>, kClockSlotRows> kClockSlotTable = {
    schedule_detail::row_from(schedule_detail::kDmaf), schedule_detail::row_from(schedule_detail::kDmas),
    schedule_detail::row_from(schedule_detail::kNorf), schedule_detail::row_from(schedule_detail::kNbs),
    schedule_detail::row_from(schedule_detail::kBlaf)};

enum LineEvent : uint8_t {
    kEventNone,
    kEventCharposLatch,   // $26
    kEventNextRow,        // $28
    kEventBadlineRecheck, // $29
    kEventLineEnd,        // $31
    kEventRowSelect,      // $33
    kEventSubrowStep,     // $34
    kEventCellReload,     // $35
    kEventFetch,          // $36
    kEventLineStart,      // $37
};

constexpr uint8_t kNoFullCell = 0xFF;

struct alignas(4) SlotInfo {
    bool output;
    LineEvent event;
    uint8_t next_hpos;
    uint8_t full_cell;  // the slot's eight pixels in a line of the full picture (0-47), or kNoFullCell
};

inline constexpr std::array<SlotInfo, kHposRange> kSlotInfo = [] {
    std::array<SlotInfo, kHposRange> s{};
    for (int h = 0; h < kHposRange; ++h) {
        s[h].output = h <= 0x26 || h >= 0x38;
        s[h].event = kEventNone;
        s[h].next_hpos = static_cast<uint8_t>(h == kSlotsPerLine - 1 ? 0 : (h + 1) % kHposRange);
        s[h].full_cell = kNoFullCell;
        if (h >= 0x34 && h <= 0x38) s[h].full_cell = static_cast<uint8_t>(h - 0x34);
        if (h <= 0x2A) s[h].full_cell = static_cast<uint8_t>(h + 5);
    }
    s[0x26].event = kEventCharposLatch;
    s[0x28].event = kEventNextRow;
    s[0x29].event = kEventBadlineRecheck;
    s[0x31].event = kEventLineEnd;
    s[0x33].event = kEventRowSelect;
    s[0x34].event = kEventSubrowStep;
    s[0x35].event = kEventCellReload;
    s[0x36].event = kEventFetch;
    s[0x37].event = kEventLineStart;
    return s;
}();
