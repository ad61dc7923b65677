// The frame-end poll: mouse buttons and released hot keys become loop
// continuations. The keyboard handler only records the last key event; this
// poll, on the main loop's thread, is the one place that acts on it.
#include "core/bus.h"
#include "core/machine.h"
#include "host/host.h"

namespace {

// Release codes of the hot keys.
constexpr uint8_t kF5Released = 0xBF;
constexpr uint8_t kF9Released = 0xC3;
constexpr uint8_t kF10Released = 0xC4;
constexpr uint8_t kF11Released = 0xD7;
constexpr uint8_t kF12Released = 0xD8;

constexpr uint8_t kMouseLeft = 0x01;
constexpr uint8_t kMouseRight = 0x02;
constexpr uint8_t kPortMotorOff = 0x08;  // processor port bit 3: 0 = cassette motor on

bool shift_held(const Machine& m) {
    return !(m.keyboard.matrix[kMatrixShift >> 3] & (1u << (kMatrixShift & 7)));
}

// The file manager is refused while the datasette runs: PLAY down and the
// motor on.
void open_file_manager(Machine& m) {
    bool tape_running = m.keyboard.play && !(m.mem.port_latch & kPortMotorOff);
    if (!tape_running) m.loop_continuation = LoopContinuation::enter_file_manager;
}

}  // namespace

void frame_end_poll(Machine& m, Host& host) {
    if (m.joysticks.mouse_present) {
        uint8_t buttons = host.mouse_buttons();
        if (buttons & kMouseLeft) open_file_manager(m);
        if (buttons & kMouseRight) m.loop_continuation = LoopContinuation::exit_emulator;
        if (buttons & (kMouseLeft | kMouseRight)) return;
    }
    uint8_t code;
    if (!keyboard_take_hot_key(m, code)) return;
    switch (code) {
    case kF5Released:
        next_sound_mode(m, host);
        break;
    case kF9Released:
        m.loop_continuation = LoopContinuation::enter_monitor;
        break;
    case kF11Released:
        // With Shift the reset comes from the KERNAL even when RAM was selected.
        if (shift_held(m)) set_rom_visible(m, true);
        m.loop_continuation = LoopContinuation::reset_machine;
        break;
    case kF12Released:
        open_file_manager(m);
        break;
    case kF10Released:
        m.loop_continuation = LoopContinuation::exit_emulator;
        break;
    default:
        break;  // a hot key pressed: nothing until it is released
    }
}
