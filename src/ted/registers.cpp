// TED registers $FF00-$FF1F as the CPU sees them: the read table with the
// bits the chip does not implement forced to 1, every write with its effect
// on the counters and the decoded video state, the interrupt status and mask.
#include <cstring>

#include "core/machine.h"
#include "input/input.h"
#include "sound/sound.h"
#include "ted/registers.h"

using namespace ted_reg;

const char* const kClockSlotRowNames[kClockSlotRows] = {"DMAF", "DMAS", "NORF", "N/BS", "BLAF"};

namespace {

constexpr uint8_t kPowerOnRegisters[0x20] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // timers $FFFF
    0x1B, 0x08, 0xFF, 0x00, 0xA2, 0xCC,  // $FF06-$FF0B
    0x00, 0x00,                          // cursor
    0x00, 0x00, 0x7C, 0x21, 0xCC,        // sound $FF0E-$FF12
    0xD1, 0x0F,                          // $FF13, $FF14
    0x71, 0x5B, 0x75, 0x77, 0x6E,        // colours $FF15-$FF19
    0x00, 0x00, 0x00, 0x00,              // CHARPOS, RASTER
    0x00, 0x00,                          // HPOS, SUBROW/FLASH (kept as counters)
};

// CHARBASE and GFXBASE from the $FF06, $FF07, $FF12 and $FF13 images. A
// 256-character set (or the 64 codes of extended colour) needs 2 KB alignment.
void recompute_bases(TedChip& t) {
    const bool wide_set = (t.reg[kControl2] & kCtrl2Chars256) || (t.reg[kControl1] & kCtrl1ExtColour);
    t.CHARBASE = static_cast<uint8_t>(t.reg[kCharBase] & (wide_set ? 0xF8 : 0xFC));
    t.GFXBASE = (t.reg[kControl1] & kCtrl1Bitmap)
                    ? static_cast<uint8_t>((t.reg[kBitmapBase] & 0x38) << 2)
                    : t.CHARBASE;
}

void decode_control1(TedChip& t) {
    const uint8_t v = t.reg[kControl1];
    t.YSCROLL = v & 7;
    t.SVSA = (v & kCtrl1Rows25) ? 4 : 8;
    t.EVSA = (v & kCtrl1Rows25) ? 0xCB : 0xC7;
    update_vwindow(t);
    t.VMODE = static_cast<uint8_t>((t.VMODE & ~(kVmodeBitmap | kVmodeExtColour)) |
                                   ((v & kCtrl1Bitmap) ? kVmodeBitmap : 0) |
                                   ((v & kCtrl1ExtColour) ? kVmodeExtColour : 0));
    recompute_bases(t);
}

void decode_control2(TedChip& t) {
    const uint8_t v = t.reg[kControl2];
    t.XSCROLL = v & 7;
    t.SHSA = (v & kCtrl2Columns40) ? 0x38 : 0;
    t.EHSA = (v & kCtrl2Columns40) ? 0x26 : 0x25;
    t.hwindow_slots = (~0ull >> (63 - t.EHSA)) | 1ull << t.SHSA;
    t.VMODE = static_cast<uint8_t>((t.VMODE & ~(kVmodeMulticolour | kVmode256)) |
                                   ((v & kCtrl2Multicolour) ? kVmodeMulticolour : 0) |
                                   ((v & kCtrl2Chars256) ? kVmode256 : 0));
    recompute_bases(t);
}

inline uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v); }
inline uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
inline uint16_t with_lo(uint16_t v, uint8_t b) { return static_cast<uint16_t>((v & 0xFF00) | b); }
inline uint16_t with_hi(uint16_t v, uint8_t b) { return static_cast<uint16_t>((v & 0x00FF) | b << 8); }

}  // namespace

void ted_power_on(Machine& m) {
    TedChip& t = m.ted;
    t = TedChip{};  // counters, pointers and buffers not named here start at 0
    std::memcpy(t.reg, kPowerOnRegisters, sizeof t.reg);
    t.TIMER1 = t.TIMER2 = t.TIMER3 = 0xFFFF;
    t.TIMER1_RELOAD = 0x8000;
    t.ff08_latch = 0xFF;
    t.HPOS = 0x31;
    t.ISDMA = 1;
    t.slot_row = kRowNORF;
    t.SUBROW = 7;
    t.FLASH = 0xF0;
    decode_control1(t);
    decode_control2(t);
    t.VMBSE = t.reg[kMatrixBase] & 0xF8;
    // The colour words of border and backgrounds 0-2 stay black until their
    // registers are written; background 3 is read as its image.
    t.bg_word[3] = colour_word(t.reg[kBackground3]);
    bank_changed(m);
    m.display.parked = false;
    std::memset(m.display.frame, 0, sizeof m.display.frame);
    std::memset(m.display.full, 0, sizeof m.display.full);
    std::memset(m.display.full_lower, 0, sizeof m.display.full_lower);
    std::memset(m.display.full_next_top, 0, sizeof m.display.full_next_top);
    display_init(m);
}

void raise_irq(Machine& m, uint8_t source) {
    TedChip& t = m.ted;
    uint8_t& status = t.reg[kIrqStatus];
    status |= source;
    if (!(t.reg[kIrqMask] & source)) return;
    // The marker records when the line went low: a further source while it
    // is low already changes nothing for the CPU.
    if (!(status & kIrqPending)) m.cpu.irq_marker = m.cpu.next_step;
    status |= kIrqPending;
}

void bank_changed(Machine& m) {
    TedChip& t = m.ted;
    t.group_break = true;  // a slot group may have set up its fetches from the old source
    if (!(t.reg[kBitmapBase] & kBitmapFromRom))
        t.FETCH_SOURCE = kFetchRam;
    else if (t.GFXBASE & 0x40)
        t.FETCH_SOURCE = static_cast<uint8_t>(1 + m.mem.high_bank * 2 + 1);  // high half at $C000
    else
        t.FETCH_SOURCE = static_cast<uint8_t>(1 + m.mem.low_bank * 2);       // low half at $8000
}

uint8_t ted_read(Machine& m, uint8_t reg) {
    TedChip& t = m.ted;
    reg &= 0x1F;
    if (reg <= kTimer3Hi) settle_group_timers(t, m.cycle_count);
    switch (reg) {
    case kTimer1Lo: return lo(t.TIMER1);
    case kTimer1Hi: return hi(t.TIMER1);
    case kTimer2Lo: return lo(t.TIMER2);
    case kTimer2Hi: return hi(t.TIMER2);
    case kTimer3Lo: return lo(t.TIMER3);
    case kTimer3Hi: return hi(t.TIMER3);
    case kKeyLatch: return t.ff08_latch;
    case kIrqStatus: return t.reg[reg] | 0x25;
    case kIrqMask: return t.reg[reg] | 0xA0;
    case kCursorHi: return static_cast<uint8_t>((t.CURSOR >> 8 & 3) | 0xFC);
    case kCursorLo: return lo(t.CURSOR);
    case kBitmapBase: return t.reg[reg] | 0xC0;
    case kMatrixBase: return t.reg[reg] | 0x07;
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19:
        return t.reg[reg] | 0x80;
    case kCharposHi: return static_cast<uint8_t>((t.CHARPOS >> 8 & 3) | 0xFC);
    case kCharposLo: return lo(t.CHARPOS);
    case kRasterHi: return static_cast<uint8_t>((t.RASTER >> 8 & 1) | 0xFE);
    case kRasterLo: return lo(t.RASTER);
    case kHpos: {
        // the horizontal pixel counter: two pixels per unit, counted from HPOS 1
        int v = 2 * t.HPOS - 1;
        if (v < 0) v += 0x72;
        return static_cast<uint8_t>(2 * v);
    }
    case kSubrowFlash:
        return static_cast<uint8_t>(0x80 | (t.FLASH & 0x0F) << 3 | t.SUBROW);
    default:  // $FF06, $FF07, $FF0B, $FF0E-$FF11, $FF13: the image
        return t.reg[reg];
    }
}

void ted_write(Machine& m, uint8_t reg, uint8_t value) {
    TedChip& t = m.ted;
    reg &= 0x1F;
    // Whatever the register, a slot group in progress ends after this slot:
    // the group's decisions were taken on the old state.
    t.group_break = true;
    if (reg <= kTimer3Hi) settle_group_timers(t, m.cycle_count);
    switch (reg) {
    case kTimer1Lo:
        t.TIMER1 = with_lo(t.TIMER1, value);
        t.TIMER1_RELOAD = with_lo(t.TIMER1_RELOAD, value);
        break;
    case kTimer1Hi:
        t.TIMER1 = with_hi(t.TIMER1, value);
        t.TIMER1_RELOAD = with_hi(t.TIMER1_RELOAD, value);
        break;
    case kTimer2Lo: t.TIMER2 = with_lo(t.TIMER2, value); break;
    case kTimer2Hi: t.TIMER2 = with_hi(t.TIMER2, value); break;
    case kTimer3Lo: t.TIMER3 = with_lo(t.TIMER3, value); break;
    case kTimer3Hi: t.TIMER3 = with_hi(t.TIMER3, value); break;
    case kControl1:
        t.reg[reg] = value;
        decode_control1(t);
        bank_changed(m);
        return;
    case kControl2:
        t.reg[reg] = value;
        decode_control2(t);
        return;
    case kKeyLatch:
        t.ff08_latch = compute_ff08(m, value);
        return;  // not stored
    case kIrqStatus:
        // writing a 1 flips the flag (the usual acknowledge writes back what
        // was read); the pending bit falls in any case
        t.reg[reg] = static_cast<uint8_t>((t.reg[reg] ^ value) & ~kIrqPending);
        return;
    case kIrqMask: {
        t.reg[reg] = value;
        const uint8_t enabled = value & (kIrqRaster | kIrqTimer1 | kIrqTimer2 | kIrqTimer3);
        uint8_t& status = t.reg[kIrqStatus];
        if (!(enabled & status)) {
            status &= ~kIrqPending;
        } else if (!(status & kIrqPending)) {
            // the line goes low after this write cycle
            status |= kIrqPending;
            m.cpu.irq_marker = irq_marker_for_write(m.cpu.next_step);
        }
        return;
    }
    case kCursorHi: t.CURSOR = static_cast<uint16_t>((t.CURSOR & 0x00FF) | (value & 3) << 8); break;
    case kCursorLo: t.CURSOR = static_cast<uint16_t>((t.CURSOR & 0x0300) | value); break;
    case 0x0E: case 0x0F: case 0x10: case 0x11:
        t.reg[reg] = value;
        sound_write(m, reg, value);
        return;
    case kBitmapBase:
        t.reg[reg] = value;
        recompute_bases(t);
        bank_changed(m);
        sound_write(m, reg, value);
        return;
    case kCharBase:
        t.reg[reg] = static_cast<uint8_t>((value & ~kRomVisible) | (t.reg[reg] & kRomVisible));
        recompute_bases(t);
        bank_changed(m);
        return;
    case kMatrixBase: t.VMBSE = value & 0xF8; break;
    case 0x15: case 0x16: case 0x17: case 0x18:
        t.bg_word[reg - kBackground0] = colour_word(value);
        break;
    case kBorder: t.border_word = colour_word(value); break;
    case kCharposHi: t.CHARPOS = static_cast<uint16_t>((t.CHARPOS & 0x00FF) | (value & 3) << 8); break;
    case kCharposLo: t.CHARPOS = static_cast<uint16_t>((t.CHARPOS & 0x0300) | value); break;
    case kRasterHi:
        t.RASTER = static_cast<uint16_t>((t.RASTER & 0x00FF) | (value & 1) << 8);
        update_vwindow(t);
        break;
    case kRasterLo:
        t.RASTER = static_cast<uint16_t>((t.RASTER & 0x0100) | value);
        update_vwindow(t);
        break;
    case kHpos: t.HPOS = static_cast<uint16_t>((~value & 0xFF) >> 2); break;
    case kSubrowFlash:
        t.SUBROW = value & 7;
        t.FLASH = static_cast<uint8_t>(0xF0 | (value >> 3 & 0x0F));
        break;
    default:  // $FF0B
        break;
    }
    t.reg[reg] = value;
}
