// TED register numbers ($FF00 + n) and the decoding helpers shared by the
// register file, the slot routine and the renderers of the TED.
#pragma once
#include <cstdint>

#include "ted/ted.h"

namespace ted_reg {
constexpr uint8_t kTimer1Lo = 0x00;
constexpr uint8_t kTimer1Hi = 0x01;
constexpr uint8_t kTimer2Lo = 0x02;
constexpr uint8_t kTimer2Hi = 0x03;
constexpr uint8_t kTimer3Lo = 0x04;
constexpr uint8_t kTimer3Hi = 0x05;
constexpr uint8_t kControl1 = 0x06;     // YSCROLL, 25 rows, display enable, bitmap, ext. colour
constexpr uint8_t kControl2 = 0x07;     // XSCROLL, 40 columns, multicolour, 256 characters
constexpr uint8_t kKeyLatch = 0x08;
constexpr uint8_t kIrqStatus = 0x09;
constexpr uint8_t kIrqMask = 0x0A;      // bit 0: raster compare bit 8
constexpr uint8_t kRasterCompare = 0x0B;
constexpr uint8_t kCursorHi = 0x0C;
constexpr uint8_t kCursorLo = 0x0D;
constexpr uint8_t kSoundFirst = 0x0E;   // $FF0E-$FF12 reach the sound driver
constexpr uint8_t kSound3 = 0x11;
constexpr uint8_t kBitmapBase = 0x12;   // bits 3-5 bitmap base, bit 2 pattern fetches from ROM
constexpr uint8_t kCharBase = 0x13;     // bits 2-7 character base, bit 1 single clock, bit 0 ROM visible
constexpr uint8_t kMatrixBase = 0x14;
constexpr uint8_t kBackground0 = 0x15;
constexpr uint8_t kBackground3 = 0x18;
constexpr uint8_t kBorder = 0x19;
constexpr uint8_t kCharposHi = 0x1A;
constexpr uint8_t kCharposLo = 0x1B;
constexpr uint8_t kRasterHi = 0x1C;
constexpr uint8_t kRasterLo = 0x1D;
constexpr uint8_t kHpos = 0x1E;
constexpr uint8_t kSubrowFlash = 0x1F;
}  // namespace ted_reg

// $FF06
constexpr uint8_t kCtrl1Rows25 = 0x08;
constexpr uint8_t kCtrl1DisplayOn = 0x10;
constexpr uint8_t kCtrl1Bitmap = 0x20;
constexpr uint8_t kCtrl1ExtColour = 0x40;
// $FF07
constexpr uint8_t kCtrl2Columns40 = 0x08;
constexpr uint8_t kCtrl2Multicolour = 0x10;
constexpr uint8_t kCtrl2Chars256 = 0x80;
// $FF12, $FF13
constexpr uint8_t kBitmapFromRom = 0x04;
constexpr uint8_t kSingleClock = 0x02;
constexpr uint8_t kRomVisible = 0x01;

// VMODE bits
constexpr uint8_t kVmodeBitmap = 0x01;
constexpr uint8_t kVmodeExtColour = 0x02;
constexpr uint8_t kVmodeMulticolour = 0x04;
constexpr uint8_t kVmode256 = 0x08;
constexpr uint8_t kVmodeFlashPhase = 0x10;

// The decoded window test: the vertical part follows RASTER, SVSA and EVSA.
inline void update_vwindow(TedChip& t) { t.in_vwindow = t.RASTER >= t.SVSA && t.RASTER <= t.EVSA; }

// Inside a slot group the timers lag behind by now - group_origin slots
// (none of them reaches 0 in a group): count them down to now.
inline void settle_group_timers(TedChip& t, uint32_t now) {
    if (!t.in_group) return;
    const uint16_t lag = static_cast<uint16_t>(now - t.group_origin);
    t.TIMER1 = static_cast<uint16_t>(t.TIMER1 - lag);
    t.TIMER2 = static_cast<uint16_t>(t.TIMER2 - lag);
    t.TIMER3 = static_cast<uint16_t>(t.TIMER3 - lag);
    t.group_origin = now;
}

// Eight pixels of one colour byte.
constexpr uint64_t colour_word(uint8_t colour) { return colour * 0x0101010101010101ull; }
