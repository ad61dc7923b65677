// TedChip: raster scheduler, registers, timers, interrupts and display state.
// PLACEHOLDER until the TED lands: only the register images and the counters
// the main loop needs exist; ted_slot only paces and counts.
#pragma once
#include <cstdint>

struct Machine;
class Host;

constexpr int kSlotsPerLine = 57;
constexpr int kLinesPerFrame = 312;
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 207;

struct TedChip {
    uint8_t reg[0x20];          // register images as written ($FF00-$FF1F); $FF13 bit 0 = ROM visible
    uint16_t HPOS;
    uint16_t RASTER;
};

struct Display {
    uint8_t frame[kFrameWidth * kFrameHeight * 2];  // visible frame plus the off-screen copy
};

void ted_power_on(Machine& m);
// Run one or more slots; returns the CPU allowance of the first slot that grants any.
int8_t ted_slot(Machine& m, Host& host);
uint8_t ted_read(Machine& m, uint8_t reg);
void ted_write(Machine& m, uint8_t reg, uint8_t value);
// Recompute the fetch source after a change of the ROM banks.
void bank_changed(Machine& m);

// 8-bit RGB of each of the 256 colour bytes as the display shows them
// (the 128 colours twice; bit 7 of a colour byte is ignored).
void display_palette_rgb(uint8_t out[256][3]);
