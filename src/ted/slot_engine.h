// The slot routine, inline for the main loop (src/core/loop.cpp) and
// ted_slot (slot.cpp): one TED slot is one single-clock CPU cycle and eight
// pixels of the raster line. Per slot, in this order: pacing, the bad-line
// fetch, the pixel stage, the line event of this HPOS, the three timers and
// the CPU allowance. Most slots of the main loop run
// in slot groups (below).
//
// Bounds kept whatever the CPU writes to HPOS, RASTER or CHARPOS:
// - a line holds 40 cells: an output slot after the 40th since the line
//   buffer restarted (possible only through $FF1E writes) draws and outputs
//   nothing and moves no pointer;
// - each line's output starts at the frame row of BEAMY (set at the line
//   end), so a line shortened by a $FF1E write leaves the lines below in
//   place;
// - the output never passes the end of the frame: when BEAM_ADDR has reached
//   it (again only through $FF1E tricks that skip the line end), further
//   pixels of the frame are dropped until the frame restarts;
// - a cell index CP_CURREN - CHARPOS outside 0-39 (CHARPOS written during a
//   text line) is taken modulo 40, so the 40-entry row buffers are read as a
//   ring.
//
// The full picture (ted.h): the slots with a place in it that the frame does
// not show (HPOS $34-$37 and $27-$2A on every line, and all 48 on the lines
// below the frame) put the border colour of their slot there (the eight side
// slots through side_border, at the line end); the window never opens in
// them, so they hold no cells and move no pointer. The frame itself is
// copied in at the frame end.
#pragma once
#include <algorithm>
#include <array>
#include <cstring>

#include "core/machine.h"
#include "host/host.h"
#include "ted/registers.h"
#include "ted/render.h"
#include "ted/renderers.h"
#include "ted/schedule.h"

namespace ted_slot_engine {

using namespace ted_reg;

constexpr uint16_t kLastFrameLine = kFrameHeight - 1;       // BEAMY $CE
constexpr uint16_t kLastCellOffset = (kRowCells - 1) * 8;   // last VD_PTR_BEAM of a line
constexpr uint16_t kLastRaster = 0x137;
constexpr uint16_t kLastTextLine = 0xCB;
constexpr uint16_t kDisplayOffLine = 0xCC;
constexpr uint16_t kCharMatrixOffset = 0x400;                // characters follow the attributes
constexpr uint32_t kStatisticsLimit = 4000000000u;

inline void store8(uint8_t* dst, uint64_t pixels) { std::memcpy(dst, &pixels, 8); }

// 40 bytes of RAM from a 16-bit address, wrapping at 64 KB.
inline void fetch_row(const Machine& m, uint16_t addr, uint8_t* out) {
    if (addr <= 0x10000 - kRowCells) {
        std::memcpy(out, m.mem.ram + addr, kRowCells);
        return;
    }
    for (int i = 0; i < kRowCells; ++i) out[i] = m.mem.ram[static_cast<uint16_t>(addr + i)];
}

inline void badline_fetch(Machine& m) {
    TedChip& t = m.ted;
    const uint16_t row = static_cast<uint16_t>((t.VMBSE << 8) + t.DMA_B);
    if (t.ISDMANOW == 1) {
        fetch_row(m, row, t.ATTR_FETCH);
    } else {
        fetch_row(m, static_cast<uint16_t>(row + kCharMatrixOffset), t.CHAR_ROW);
        std::memcpy(t.ATTR_ROW, t.ATTR_FETCH, kRowCells);
    }
}

// Inside the display window (SVSA <= RASTER <= EVSA and HPOS = SHSA or
// HPOS <= EHSA) the slot shows the drawn pixels, else border.
inline bool in_window(const TedChip& t, unsigned hpos) { return t.in_vwindow && (t.hwindow_slots >> hpos & 1); }

// Eight pixels that change from slot to slot and frame to frame: what the
// window shows before the first text row of a frame has been fetched.
inline uint64_t noise(uint32_t cycle) {
    uint32_t v = cycle * 0x9E3779B1u;
    v ^= v >> 15;
    v *= 0x85EBCA77u;
    v ^= v >> 13;
    return static_cast<uint64_t>(v) << 32 | v;
}

// The full picture's line for BEAMY: lines 38-287 for BEAMY 0-249, later
// lines in the ring of the next top border.
inline uint8_t* full_line(Machine& m, uint16_t beamy) {
    if (beamy < kFullFrameLines) return m.display.full + (kFullFrameY + beamy) * kFullWidth;
    return m.display.full_lower + (beamy % kFullTopLines) * kFullWidth;
}

// An output slot below the frame: its border colour into the full picture.
[[gnu::always_inline]] inline void full_border_slot(Machine& m, uint8_t cell) {
    if (cell == kNoFullCell) return;  // HPOS 57-63 have no place in it
    store8(full_line(m, m.ted.BEAMY) + 8 * cell, m.ted.border_word);
}

// The slots with a cell in the full picture but no output are the side
// slots: cells 0-3 and 44-47, kept in side_border by cell AND 7.
constexpr bool side_cells_fit() {
    for (int h = 0; h < kHposRange; ++h) {
        const int cell = kSlotInfo[h].full_cell;
        if (kSlotInfo[h].output || cell == kNoFullCell) continue;
        if ((cell & 7) != (cell < 4 ? cell : cell - kRowCells)) return false;
    }
    return true;
}
static_assert(side_cells_fit());

// The side border slots of the line ending now into the full picture.
inline void full_side_border(Machine& m) {
    const TedChip& t = m.ted;
    uint8_t* line = full_line(m, t.BEAMY);
    for (int i = 0; i < 4; ++i) store8(line + 8 * i, colour_word(t.side_border[i]));
    for (int i = 4; i < 8; ++i) store8(line + 8 * (kRowCells + i), colour_word(t.side_border[i]));
}

[[gnu::always_inline]] inline void pixel_stage(Machine& m, unsigned hpos) {
    TedChip& t = m.ted;
    if (t.BEAMY > kLastFrameLine) [[unlikely]] {
        full_border_slot(m, kSlotInfo[hpos].full_cell);
        return;
    }
    if (t.VD_PTR_BEAM > kLastCellOffset) return;
    uint8_t* beam = t.LINEBUF + t.VD_PTR_BEAM;
    if (t.ISDMA == 0) {
        store8(beam, t.border_word);
    } else {
        if (t.ISDMA == 1) {
            store8(beam, noise(m.cycle_count));
        } else {
            uint16_t index = static_cast<uint16_t>(t.CP_CURREN - t.CHARPOS);
            if (index >= kRowCells) index %= kRowCells;
            if (t.VD_PTR_FILL <= kLinebufBytes - 8) [[likely]]
                render_cell(m, t.CHAR_ROW[index], t.ATTR_ROW[index]);
            ++t.CP_CURREN;
        }
        if (!in_window(t, hpos)) store8(beam, t.border_word);
    }
    if (t.BEAM_ADDR <= kFrameBytes - 8) {
        uint8_t* dst = m.display.parked ? m.display.offscreen : m.display.frame;
        std::memcpy(dst + t.BEAM_ADDR, beam, 8);
        t.BEAM_ADDR += 8;
    }
    t.VD_PTR_BEAM = static_cast<uint16_t>(t.VD_PTR_BEAM + 8);
}

// HPOS $33: the row of the ClockSlotTable for the coming line, and the
// bad-line state machine (attribute-fetch line, then character-fetch line).
inline void select_row(TedChip& t) {
    const bool single = t.reg[kCharBase] & kSingleClock;
    const uint8_t text_row = single ? kRowNBS : kRowNORF;
    const uint8_t bad_row = single ? kRowDMAS : kRowDMAF;
    uint8_t row = single ? kRowNBS : kRowBLAF;
    if (t.RASTER == kLastTextLine) {
        t.ISDMANOW = 0;
        if (t.ISDMA != 0) row = text_row;
    } else if (t.RASTER == kDisplayOffLine) {
        t.ISDMA = 0;
        t.ISDMANOW = 0;
    } else if (t.ISDMA != 0) {
        row = text_row;
        if ((t.RASTER & 7) == t.YSCROLL) {
            t.ISDMANOW = 1;
            row = bad_row;
        } else if (t.ISDMANOW == 1) {
            t.ISDMANOW = 2;
            t.ISDMA = 2;
            row = bad_row;
        } else {
            t.ISDMANOW = 0;
        }
    }
    t.slot_row = row;
}

inline void frame_end(Machine& m, Host& host) {
    TedChip& t = m.ted;
    ++m.frame_count;
    display_full_frame(m);
    machine_frame_end(m, host);
    display_full_keep_top(m, t.BEAMY);  // BEAMY counts this frame's lines
    if (m.cycle_count > kStatisticsLimit) restart_statistics(m);
    if (t.FLASH == 0xFF) {
        t.FLASH = 0xF0;
        t.VMODE ^= kVmodeFlashPhase;
    } else {
        ++t.FLASH;
    }
    t.BEAM_ADDR = 0;
    t.SUBROW = 7;
    t.ISDMA = 0;
    t.ISDMANOW = 0;
    t.CP_CURREN = 0;
    t.DMA_B = 0;
    t.CHARPOS = 0;
    t.BEAMY = 0;
    t.RASTER = 0;
    if (t.reg[kControl1] & kCtrl1DisplayOn) t.ISDMA = 1;
}

[[gnu::noinline]] inline void line_end(Machine& m, Host& host) {
    TedChip& t = m.ted;
    full_side_border(m);
    ++t.BEAMY;
    ++t.RASTER;
    if (t.RASTER > kLastRaster) frame_end(m, host);
    // Each output line starts at its own row of the frame: a line that
    // output fewer than 40 cells ($FF1E moved HPOS past some of them)
    // leaves the rest of its row as it was instead of pulling every line
    // below it to the left.
    t.BEAM_ADDR = std::min<uint32_t>(t.BEAMY, kFrameHeight) * kFrameWidth;
    update_vwindow(t);
    const uint16_t compare = static_cast<uint16_t>((t.reg[kIrqMask] & 1) << 8 | t.reg[kRasterCompare]);
    if (t.RASTER == compare) raise_irq(m, kIrqRaster);
}

[[gnu::always_inline]] inline void line_event(Machine& m, Host& host, LineEvent event) {
    TedChip& t = m.ted;
    switch (event) {
    case kEventNone:
        break;
    case kEventCharposLatch:
        if (t.ISDMA == 2 && t.SUBROW == 7) t.CHARPOS = t.CP_CURREN;
        break;
    case kEventNextRow:
        if (t.ISDMA == 2 && t.SUBROW == 6) t.DMA_B = static_cast<uint16_t>(t.DMA_B + kRowCells);
        break;
    case kEventBadlineRecheck:
        if (t.ISDMANOW != 0 && (t.RASTER & 7) == t.YSCROLL) t.ISDMANOW = 1;
        break;
    case kEventLineEnd:
        line_end(m, host);
        break;
    case kEventRowSelect:
        select_row(t);
        break;
    case kEventSubrowStep:
        if (t.ISDMA == 2) t.SUBROW = (t.SUBROW + 1) & 7;
        break;
    case kEventCellReload:
        if (t.ISDMA == 2) t.CP_CURREN = t.CHARPOS;
        break;
    case kEventFetch:
        if (t.ISDMANOW != 0) badline_fetch(m);
        break;
    case kEventLineStart:
        t.VD_PTR_BEAM = 0;
        t.VD_PTR_FILL = t.XSCROLL;
        break;
    }
}

[[gnu::noinline]] inline void timer1_underflow(Machine& m) {
    m.ted.TIMER1 = m.ted.TIMER1_RELOAD;
    raise_irq(m, kIrqTimer1);
}

inline void count_timers(Machine& m) {
    TedChip& t = m.ted;
    if (--t.TIMER1 == 0) [[unlikely]] timer1_underflow(m);
    if (--t.TIMER2 == 0) [[unlikely]] raise_irq(m, kIrqTimer2);
    if (--t.TIMER3 == 0) [[unlikely]] raise_irq(m, kIrqTimer3);
}

[[gnu::noinline]] inline void wait_for_budget(Machine& m, Host& host) {
    while (m.slot_budget == 0) host.wait_for_budget(m);
}

// One slot at `hpos`: pacing, pixels, the line event, the timers; returns
// the CPU allowance of the slot. Inlined where HPOS is a constant
// (run_slot_at), the slot's kind and event fold away when compiled.
[[gnu::always_inline]] inline int8_t run_slot_here(Machine& m, Host& host, unsigned hpos) {
    if (m.slot_budget == 0) [[unlikely]] wait_for_budget(m, host);
    --m.slot_budget;
    ++m.cycle_count;

    TedChip& t = m.ted;
    const SlotInfo& info = kSlotInfo[hpos];
    if (info.output) pixel_stage(m, hpos);
    else if (info.full_cell != kNoFullCell) t.side_border[info.full_cell & 7] = static_cast<uint8_t>(t.border_word);
    if (info.event != kEventNone) [[unlikely]] line_event(m, host, info.event);
    count_timers(m);

    t.HPOS = info.next_hpos;
    return kClockSlotTable[t.slot_row][hpos];
}

[[gnu::always_inline]] inline int8_t run_slot(Machine& m, Host& host) {
    return run_slot_here(m, host, m.ted.HPOS & (kHposRange - 1));
}

// The slot at a HPOS known where it is called.
template <unsigned H>
[[gnu::always_inline]] inline int8_t run_slot_at(Machine& m, Host& host) {
    return run_slot_here(m, host, H);
}

// ---- Slot groups --------------------------------------------------------
// HPOS 0-$24 (text cells) and $2B-$30 (no output) hold no line event, and
// every row of the ClockSlotTable grants one allowance throughout each. The
// main loop runs such a stretch as a group: what run_slot decides per slot
// (pacing, output kind, bounds, event, allowance) is decided once, and the
// timers and the budget are counted down when the group ends. A group is
// cut short so that no timer reaches 0 and the budget lasts; a TED register
// write, a bank change or a loop continuation request (all set group_break)
// ends it after the slot it happens in, so that the next slot decides afresh. The pixels, the CPU's
// cycles and their order within each slot are those of run_slot.

// kGroupEnd[h]: the HPOS after the group that contains h; 0 outside groups.
inline constexpr std::array<uint8_t, kHposRange> kGroupEnd = [] {
    std::array<uint8_t, kHposRange> e{};
    for (int h = 0; h <= 0x24; ++h) e[h] = 0x25;
    for (int h = 0x2B; h <= 0x30; ++h) e[h] = 0x31;
    return e;
}();

constexpr bool groups_are_uniform() {
    for (int h = 0; h < kHposRange; ++h) {
        const int end = kGroupEnd[h];
        for (int g = h; g < end; ++g) {
            if (kSlotInfo[g].event != kEventNone || kSlotInfo[g].output != kSlotInfo[h].output) return false;
            if ((kSlotInfo[g].full_cell != kNoFullCell) != kSlotInfo[g].output) return false;
            if (kSlotInfo[g].next_hpos != g + 1) return false;
            for (int r = 0; r < kClockSlotRows; ++r)
                if (kClockSlotTable[r][g] != kClockSlotTable[r][h]) return false;
        }
    }
    return true;
}
static_assert(groups_are_uniform(), "a slot group must hold no event and one allowance per row");

// text_in_window: text cells all inside the display window (no border test);
// full_border: a line below the frame, border into the full picture only
enum class GroupPixels { none, border, text, text_in_window, full_border };

// Ends a group however it is left (a LoopJump from the CPU included): the
// timers catch up and the budget pays for the slots run.
struct GroupScope {
    Machine& m;
    uint32_t start;
    explicit GroupScope(Machine& machine) : m(machine), start(machine.cycle_count) {
        m.ted.in_group = true;
        m.ted.group_break = false;
        m.ted.group_origin = start;
    }
    ~GroupScope() {
        settle_group_timers(m.ted, m.cycle_count);
        m.ted.in_group = false;
        m.slot_budget = static_cast<uint16_t>(m.slot_budget - (m.cycle_count - start));
    }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;
};

// Slots a timer can count before it reaches 0 in the slot after them
// (65,535 from 0: it wraps to $FFFF first).
inline uint32_t slots_before_underflow(uint16_t timer) { return static_cast<uint16_t>(timer - 1u); }

// The Renderer of a text group: the table's entry, or for the two text
// modes of the firmware's screen a Renderer inlined with its pattern fetch
// set up once (GFXBASE, SUBROW and the fetch source stay as they are in a
// group: a TED write or a bank change ends it).
struct TableRenderer {
    Renderer fn;
    explicit TableRenderer(const Machine& m) : fn(kRenderers[m.ted.VMODE & 31]) {}
    uint64_t operator()(const Machine& m, uint8_t c, uint8_t a) const { return fn(m, c, a); }
};
template <uint64_t (*Cell)(const TedChip&, uint8_t glyph, uint8_t c, uint8_t a)>
struct Text128Renderer {
    const uint8_t* source;  // RAM, or the ROM half the fetches read
    uint16_t base;          // GFXBASE page + SUBROW
    uint16_t mask;          // $FFFF for RAM; a ROM half sees the low 14 bits
    explicit Text128Renderer(const Machine& m) {
        const TedChip& t = m.ted;
        base = static_cast<uint16_t>((t.GFXBASE << 8) + t.SUBROW);
        if (t.FETCH_SOURCE == kFetchRam) {
            source = m.mem.ram;
            mask = 0xFFFF;
        } else {
            source = m.mem.rom[t.FETCH_SOURCE - 1];
            mask = kRomHalfSize - 1;
        }
    }
    [[gnu::always_inline]] uint64_t operator()(const Machine& m, uint8_t c, uint8_t a) const {
        const uint8_t glyph = source[static_cast<uint16_t>(base + 8 * (c & 0x7F)) & mask];
        return Cell(m.ted, glyph, c, a);
    }
};

// window: bit HPOS set where the slot shows its cell (the group's lines
// are all inside or all outside the vertical window).
template <class CpuCycles, int Mode, GroupPixels Pixels, class Render = TableRenderer>
[[gnu::always_inline]] inline void run_group_slots(Machine& m, unsigned hpos, unsigned count, uint64_t window) {
    TedChip& t = m.ted;
    const Render renderer(m);
    uint8_t* const full = Pixels == GroupPixels::full_border ? full_line(m, t.BEAMY) : nullptr;
    // Only a front end's entry parks the frame, never a CPU cycle.
    uint8_t* const out = m.display.parked ? m.display.offscreen : m.display.frame;
    GroupScope scope(m);
    for (const unsigned end = hpos + count; hpos != end; ++hpos) {
        ++m.cycle_count;
        if constexpr (Pixels == GroupPixels::full_border) {
            store8(full + 8 * kSlotInfo[hpos].full_cell, t.border_word);
        } else if constexpr (Pixels != GroupPixels::none) {
            uint8_t* beam = t.LINEBUF + t.VD_PTR_BEAM;
            if constexpr (Pixels == GroupPixels::border) {
                store8(beam, t.border_word);
            } else {
                const uint16_t index = static_cast<uint16_t>(t.CP_CURREN - t.CHARPOS);
                const uint64_t pixels = renderer(m, t.CHAR_ROW[index], t.ATTR_ROW[index]);
                std::memcpy(t.LINEBUF + t.VD_PTR_FILL, &pixels, 8);
                t.VD_PTR_FILL = static_cast<uint16_t>(t.VD_PTR_FILL + 8);
                ++t.CP_CURREN;
                if constexpr (Pixels == GroupPixels::text)
                    if (!(window >> hpos & 1)) store8(beam, t.border_word);
            }
            std::memcpy(out + t.BEAM_ADDR, beam, 8);
            t.BEAM_ADDR += 8;
            t.VD_PTR_BEAM = static_cast<uint16_t>(t.VD_PTR_BEAM + 8);
        }
        t.HPOS = static_cast<uint16_t>(hpos + 1);
        if constexpr (Mode != 0) {
            CpuCycles::template run<Mode>(m);
            // request_loop_continuation sets group_break as well
            if (t.group_break) [[unlikely]] break;
        }
    }
}

// A group whose pixels read nothing the CPU can change (the border, or
// patterns from ROM) runs in three passes: the cells are drawn first from the
// state at its start, then the CPU runs its slots as one chain
// (CpuCycles::run_slots), then the output of the slots that ran is put in
// place, however the group ended (a LoopJump included). The result is that
// of the slot-by-slot order: every pixel of a slot comes before its CPU
// cycles, whatever a CPU cycle changes in the TED ends the group after its
// slot, and no CPU cycle reads the line buffer, the frame or the pointers
// into them (no register write moves those pointers either). The colours
// and the window are taken at the start for the same reason.
// Cells are drawn ahead in batches of this many: a group that a register
// write ends early then wastes at most a batch less one.
constexpr unsigned kDrawAheadCells = 16;

template <GroupPixels Pixels>
struct GroupOutput {
    Machine& m;
    unsigned hpos;
    uint32_t start;           // cycle_count at the group's start
    uint64_t border;
    uint64_t window;
    uint8_t* out;
    uint8_t* full;
    const uint64_t* cells;
    ~GroupOutput() {
        TedChip& t = m.ted;
        const unsigned ran = m.cycle_count - start;
        if constexpr (Pixels == GroupPixels::full_border) {
            for (unsigned i = 0; i < ran; ++i) store8(full + 8 * kSlotInfo[hpos + i].full_cell, border);
        } else if constexpr (Pixels != GroupPixels::none) {
            uint16_t beam = t.VD_PTR_BEAM, fill = t.VD_PTR_FILL;
            uint32_t addr = t.BEAM_ADDR;
            for (unsigned i = 0; i < ran; ++i) {
                if constexpr (Pixels == GroupPixels::border) {
                    store8(t.LINEBUF + beam, border);
                } else {
                    store8(t.LINEBUF + fill, cells[i]);
                    fill = static_cast<uint16_t>(fill + 8);
                    if constexpr (Pixels == GroupPixels::text)
                        if (!(window >> (hpos + i) & 1)) store8(t.LINEBUF + beam, border);
                }
                std::memcpy(out + addr, t.LINEBUF + beam, 8);
                addr += 8;
                beam = static_cast<uint16_t>(beam + 8);
            }
            t.VD_PTR_BEAM = beam;
            t.BEAM_ADDR = addr;
            if constexpr (Pixels == GroupPixels::text || Pixels == GroupPixels::text_in_window) {
                t.VD_PTR_FILL = fill;
                t.CP_CURREN = static_cast<uint16_t>(t.CP_CURREN + ran);
            }
        }
    }
};

template <class CpuCycles, int Mode, GroupPixels Pixels, class Render = TableRenderer>
[[gnu::always_inline]] inline void run_group_batched(Machine& m, unsigned hpos, unsigned count, uint64_t window) {
    TedChip& t = m.ted;
    constexpr bool text = Pixels == GroupPixels::text || Pixels == GroupPixels::text_in_window;
    uint64_t cells[text ? kDrawAheadCells : 1];
    const uint64_t border = t.border_word;
    uint8_t* const out = m.display.parked ? m.display.offscreen : m.display.frame;
    uint8_t* const full = Pixels == GroupPixels::full_border ? full_line(m, t.BEAMY) : nullptr;
    GroupScope scope(m);
    for (unsigned done = 0; done != count && !t.group_break;) {
        const unsigned n = text ? std::min(count - done, kDrawAheadCells) : count - done;
        if constexpr (text) {
            // Renderers read CP_CURREN and the line buffer at VD_PTR_FILL
            // (which no earlier cell of the group has written yet): both
            // advance per cell as they would, and are put back for the
            // output pass.
            const Render renderer(m);
            const uint16_t cp = t.CP_CURREN, fill = t.VD_PTR_FILL;
            for (unsigned i = 0; i < n; ++i) {
                const uint16_t index = static_cast<uint16_t>(t.CP_CURREN - t.CHARPOS);
                cells[i] = renderer(m, t.CHAR_ROW[index], t.ATTR_ROW[index]);
                ++t.CP_CURREN;
                t.VD_PTR_FILL = static_cast<uint16_t>(t.VD_PTR_FILL + 8);
            }
            t.CP_CURREN = cp;
            t.VD_PTR_FILL = fill;
        }
        GroupOutput<Pixels> output{m, hpos + done, m.cycle_count, border, window, out, full, cells};
        done += CpuCycles::template run_slots<Mode>(m, hpos + done, n);
    }
}

// Whether a group's pixels can be drawn ahead of its CPU cycles: they read
// no RAM.
template <GroupPixels Pixels>
inline bool drawn_ahead(const Machine& m) {
    if constexpr (Pixels == GroupPixels::text || Pixels == GroupPixels::text_in_window)
        return m.ted.FETCH_SOURCE != kFetchRam;
    return true;
}

template <class CpuCycles, GroupPixels Pixels, class Render = TableRenderer>
[[gnu::always_inline]] inline void run_group_mode(Machine& m, unsigned hpos, unsigned count, int8_t mode,
                                                  uint64_t window = 0) {
    if (mode == 0)
        run_group_slots<CpuCycles, 0, Pixels, Render>(m, hpos, count, window);
    else if (!drawn_ahead<Pixels>(m))
        mode == 2 ? run_group_slots<CpuCycles, 2, Pixels, Render>(m, hpos, count, window)
                  : run_group_slots<CpuCycles, 1, Pixels, Render>(m, hpos, count, window);
    else if (mode == 2)
        run_group_batched<CpuCycles, 2, Pixels, Render>(m, hpos, count, window);
    else
        run_group_batched<CpuCycles, 1, Pixels, Render>(m, hpos, count, window);
}

template <class CpuCycles, GroupPixels Pixels>
[[gnu::always_inline]] inline void run_text_group(Machine& m, unsigned hpos, unsigned count, int8_t mode,
                                                  uint64_t window) {
    using namespace ted_render;
    switch (m.ted.VMODE & 31) {
    case 0: run_group_mode<CpuCycles, Pixels, Text128Renderer<text128_cell>>(m, hpos, count, mode, window); break;
    case 16:
        run_group_mode<CpuCycles, Pixels, Text128Renderer<text128_flash_cell>>(m, hpos, count, mode, window);
        break;
    default: run_group_mode<CpuCycles, Pixels>(m, hpos, count, mode, window); break;
    }
}

// Runs the slots from the current HPOS to the end of its group as a group,
// with CpuCycles::run<mode>(m) as each slot's CPU part. Returns false and
// runs nothing when the slot is not in a group or the group would have to
// test what the group path does not (the generic slot takes it).
template <class CpuCycles>
[[gnu::always_inline]] inline bool run_group(Machine& m) {
    TedChip& t = m.ted;
    const unsigned hpos = t.HPOS & (kHposRange - 1);
    const unsigned end = kGroupEnd[hpos];
    if (end == 0 || t.HPOS != hpos) return false;
    unsigned count = end - hpos;
    count = std::min<unsigned>(count, m.slot_budget);
    count = std::min<unsigned>(count, slots_before_underflow(t.TIMER1));
    count = std::min<unsigned>(count, slots_before_underflow(t.TIMER2));
    count = std::min<unsigned>(count, slots_before_underflow(t.TIMER3));
    if (count < 2) return false;
    const int8_t mode = kClockSlotTable[t.slot_row][hpos];
    if (mode < 0) return false;
    m.cpu.slot_mode = mode;
    if (!kSlotInfo[hpos].output) {
        run_group_mode<CpuCycles, GroupPixels::none>(m, hpos, count, mode);
        return true;
    }
    if (t.BEAMY > kLastFrameLine) {
        run_group_mode<CpuCycles, GroupPixels::full_border>(m, hpos, count, mode);
        return true;
    }
    const uint32_t bytes = 8 * count;
    if (t.VD_PTR_BEAM + bytes > kLastCellOffset + 8u || t.BEAM_ADDR + bytes > kFrameBytes) return false;
    if (t.ISDMA == 0) {
        run_group_mode<CpuCycles, GroupPixels::border>(m, hpos, count, mode);
        return true;
    }
    if (t.ISDMA != 2) return false;
    const uint16_t index = static_cast<uint16_t>(t.CP_CURREN - t.CHARPOS);
    if (index + count > kRowCells || t.VD_PTR_FILL + bytes > kLinebufBytes) return false;
    const uint64_t span = ((uint64_t{1} << count) - 1) << hpos;
    const uint64_t window = t.in_vwindow ? t.hwindow_slots : 0;
    if ((window & span) == span)
        run_text_group<CpuCycles, GroupPixels::text_in_window>(m, hpos, count, mode, window);
    else
        run_text_group<CpuCycles, GroupPixels::text>(m, hpos, count, mode, window);
    return true;
}

}  // namespace ted_slot_engine
