// The two joystick ports: port bytes fed by a PC key set (from the keyboard
// handler) or by a joystick of the PC game port (read at frame end), and the
// game port's calibration.
#include "core/machine.h"
#include "host/host.h"

namespace {

struct KeySetKey {
    uint8_t make;
    uint8_t bit;                // kJoyFire1 stands for the port's own fire bit
};

// KEYS1: E X S D and "/"; KEYS2: the keypad arrows (the grey arrows arrive as
// the same codes once their prefix is dropped) and Right Shift.
constexpr KeySetKey kKeys1[] = {
    {0x12, kJoyUp}, {0x2D, kJoyDown}, {0x1F, kJoyLeft}, {0x20, kJoyRight}, {0x35, kJoyFire1},
};
constexpr KeySetKey kKeys2[] = {
    {0x48, kJoyUp}, {0x50, kJoyDown}, {0x4B, kJoyLeft}, {0x4D, kJoyRight}, {0x36, kJoyFire1},
};

constexpr uint8_t fire_bit(int port) { return port == 0 ? kJoyFire1 : kJoyFire2; }

bool uses_game_port(uint8_t mode) { return mode == kJoyPort1 || mode == kJoyPort2; }

}  // namespace

void joystick_set_modes(Machine& m, uint8_t port1_mode, uint8_t port2_mode) {
    m.joysticks.mode[0] = port1_mode < kJoystickModes ? port1_mode : uint8_t{kJoyNone};
    m.joysticks.mode[1] = port2_mode < kJoystickModes ? port2_mode : uint8_t{kJoyNone};
}

bool joystick_key(Machine& m, int port, uint8_t code) {
    const KeySetKey* set;
    switch (m.joysticks.mode[port]) {
    case kJoyKeys1: set = kKeys1; break;
    case kJoyKeys2: set = kKeys2; break;
    default: return false;
    }
    uint8_t make = code & 0x7F;
    for (int i = 0; i < 5; ++i) {
        if (set[i].make != make) continue;
        uint8_t bit = set[i].bit == kJoyFire1 ? fire_bit(port) : set[i].bit;
        uint8_t& byte = m.joysticks.port[port];
        if (code & 0x80) byte |= bit;
        else byte &= static_cast<uint8_t>(~bit);
        return true;
    }
    return false;
}

void calibrate_game_port(Machine& m, Host& host) {
    GamePortCalibration& cal = m.joysticks.calibration;
    cal = GamePortCalibration{};
    host.game_port_write();
    uint16_t count = 4;
    uint8_t mask = 0x0F;
    for (;;) {
        uint8_t value = host.game_port_read();
        if (++count >= kGamePortReadLimit) break;
        uint8_t dropped = static_cast<uint8_t>(mask & ~value);
        for (int axis = 0; axis < kGameAxes; ++axis) {
            if (!(dropped & (1u << axis))) continue;
            cal.low[axis] = count >> 1;
            cal.high[axis] = static_cast<uint16_t>(count + (count >> 1));
            cal.present |= static_cast<uint8_t>(1u << axis);
        }
        mask &= static_cast<uint8_t>(~dropped);
        if (dropped) count = static_cast<uint16_t>(count + 12);
        if (!mask) break;
    }
}

void read_game_port(Machine& m, Host& host) {
    const GamePortCalibration& cal = m.joysticks.calibration;
    host.game_port_write();
    uint8_t stick[2] = {0xFF, 0xFF};  // joysticks A and B
    uint8_t value = host.game_port_read();
    if ((value & 0x30) != 0x30) stick[0] &= static_cast<uint8_t>(~kJoyFire1);
    if ((value & 0xC0) != 0xC0) stick[1] &= static_cast<uint8_t>(~kJoyFire2);
    if (cal.present) {
        uint16_t count = 0;
        uint8_t mask = cal.present;
        for (;;) {
            value = host.game_port_read();
            if (++count >= kGamePortReadLimit) break;
            uint8_t dropped = static_cast<uint8_t>(mask & ~value);
            for (int axis = 0; axis < kGameAxes; ++axis) {
                if (!(dropped & (1u << axis))) continue;
                bool y = axis & 1;
                uint8_t& s = stick[axis >> 1];
                if (count <= cal.low[axis]) s &= static_cast<uint8_t>(~(y ? kJoyUp : kJoyLeft));
                else if (count >= cal.high[axis]) s &= static_cast<uint8_t>(~(y ? kJoyDown : kJoyRight));
            }
            mask &= static_cast<uint8_t>(~dropped);
            if (dropped) count = static_cast<uint16_t>(count + 12);
            if (!mask) break;
        }
    }
    // Each stick's fire goes to the fire bit of the port it feeds.
    auto to_port = [](uint8_t s, uint8_t from, uint8_t to) -> uint8_t {
        uint8_t moved = static_cast<uint8_t>(s | from);
        return (s & from) ? moved : static_cast<uint8_t>(moved & ~to);
    };
    Joysticks& j = m.joysticks;
    if (j.mode[0] == kJoyPort1) j.port[0] = stick[0];
    else if (j.mode[0] == kJoyPort2) j.port[0] = to_port(stick[1], kJoyFire2, kJoyFire1);
    if (j.mode[1] == kJoyPort1) j.port[1] = to_port(stick[0], kJoyFire1, kJoyFire2);
    else if (j.mode[1] == kJoyPort2) j.port[1] = stick[1];
}

void joysticks_frame_end(Machine& m, Host& host) {
    if (host.game_port_changed()) calibrate_game_port(m, host);
    if (uses_game_port(m.joysticks.mode[0]) || uses_game_port(m.joysticks.mode[1]))
        read_game_port(m, host);
}
