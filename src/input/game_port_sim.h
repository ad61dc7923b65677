// A simulated PC game port for hosts without one: the SDL host feeds it from
// its joysticks and game controllers, the headless host from a script.
//
// A write starts the four one-shots; each axis bit then reads 1 for a number
// of reads that grows with the stick's deflection (1 read fully left or up,
// about 300 centred, about 600 fully right or down) and 0 afterwards, as the
// real port's RC timers do in time. An axis without a stick never drops.
// Buttons read 0 while pressed.
#pragma once
#include <cstdint>

#include "input/input.h"

constexpr uint16_t kGameAxisCentreReads = 300;

struct SimulatedGamePort {
    bool axis_present[kGameAxes] = {};
    uint16_t axis_reads[kGameAxes] = {};    // reads that show the bit as 1 after a write
    uint16_t remaining[kGameAxes] = {};
    uint8_t buttons = 0;                    // bit 0 A1, 1 A2, 2 B1, 3 B2; 1 = pressed

    // Deflection -32768 (left/up) .. 32767 (right/down), 0 centred.
    void set_axis(int axis, int16_t deflection);
    // The raw read count of an axis (for tests that need exact counts).
    void set_axis_reads(int axis, uint16_t reads);
    void remove_axis(int axis);
    void write();
    uint8_t read();
};
