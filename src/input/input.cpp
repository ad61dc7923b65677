// Input start values, start-up from the host's devices and the hand-back at exit.
#include "core/machine.h"
#include "host/host.h"

namespace {
void modes_from_host_config(Machine& m) {
    joystick_set_modes(m, static_cast<uint8_t>(m.host_config >> 5 & 7),
                       static_cast<uint8_t>(m.host_config >> 2 & 7));
}
}  // namespace

void input_power_on(Machine& m) {
    m.keyboard = Keyboard{};
    for (uint8_t& row : m.keyboard.matrix) row = 0xFF;
    m.joysticks = Joysticks{};
    m.joysticks.port[0] = m.joysticks.port[1] = 0xFF;
    modes_from_host_config(m);
}

void input_start(Machine& m, Host& host) {
    m.joysticks.mouse_present = host.mouse_present();
    modes_from_host_config(m);
    calibrate_game_port(m, host);

    // The host's Num Lock and Scroll Lock are kept for the exit and start
    // off here (they are RECORD and PLAY); Caps Lock carries over as the
    // shift lock, which holds SHIFT down.
    uint8_t flags = host.keyboard_lock_flags();
    Keyboard& k = m.keyboard;
    k.saved_host_locks = flags & (kLockPlay | kLockRecord | kLockShift);
    k.host_flags = flags & kLockShift;
    keyboard_set_lock_state(m, flags & kLockShift);
    set_leds(m);
    host.show_lock_leds(keyboard_leds(m));
}

void input_shutdown(Machine& m, Host& host) {
    // Num Lock and Scroll Lock as they were before the start; Caps Lock as
    // the shift lock left it.
    const Keyboard& k = m.keyboard;
    uint8_t flags = static_cast<uint8_t>((k.saved_host_locks & (kLockPlay | kLockRecord)) |
                                         (k.shift_lock ? kLockShift : 0));
    host.restore_keyboard_locks(flags);
}
