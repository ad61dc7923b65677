/*
 * Models a game port whose axis bits stay 1 for a counted number of reads: write() loads the
 * counters and each read() uses up one count on every running axis.
 */
#include "input/game_port_sim.h"

void SimulatedGamePort::set_axis(int axis, int16_t deflection) {
    // 1 .. 2 * centre + 1, linear in the deflection.
    uint32_t span = static_cast<uint32_t>(deflection + 32768) * (2u * kGameAxisCentreReads) / 65535u;
    set_axis_reads(axis, static_cast<uint16_t>(1 + span));
}

void SimulatedGamePort::set_axis_reads(int axis, uint16_t reads) {
    axis_present[axis] = true;
    axis_reads[axis] = reads;
}

void SimulatedGamePort::remove_axis(int axis) {
    axis_present[axis] = false;
    remaining[axis] = 0;
}

void SimulatedGamePort::write() {
    for (int axis = 0; axis < kGameAxes; ++axis) remaining[axis] = axis_reads[axis];
}

uint8_t SimulatedGamePort::read() {
    // Pressed buttons read 0: buttons = 1 gives 0xE0.
    uint8_t value = static_cast<uint8_t>((~buttons & 0x0F) << 4);
    for (int axis = 0; axis < kGameAxes; ++axis) {
        if (!axis_present[axis]) {
            value |= static_cast<uint8_t>(1u << axis);
        } else if (remaining[axis] > 0) {
            --remaining[axis];
            value |= static_cast<uint8_t>(1u << axis);
        }
    }
    return value;
}
