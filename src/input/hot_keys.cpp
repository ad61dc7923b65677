// The frame-end poll: mouse buttons, the quit and pause requests and released
// hot keys become loop continuations or host actions. The keyboard handler
// only records the last key event; this poll, on the main loop's thread, is
// the one place that acts on it.
#include "input/hot_keys.h"

#include "core/bus.h"
#include "core/machine.h"
#include "host/host.h"

// Every hot key. F1-F4, Tab, Home, Insert and Esc are Plus/4 keys and Alt is
// the C= key; Print Screen (the quit box with the "aborted" line), Scroll
// Lock, Num Lock and Caps Lock are the keyboard handler's own.
const HotKey kHotKeyTable[] = {
    {0x3F, HotShift::any, HotAction::sound_mode, "F5", "next sound mode (TED, speaker, FM, none)"},
    {0x40, HotShift::up, HotAction::warp, "F6", "warp on/off: no speed limit, no sound"},
    {0x40, HotShift::down, HotAction::tape_warp, "Shift+F6", "automatic warp while the datasette motor turns on/off"},
    {0x41, HotShift::any, HotAction::screenshot, "F7", "screenshot: TEDBOX01.PNG, TEDBOX02.PNG, ..."},
    {0x42, HotShift::up, HotAction::full_screen, "F8", "full screen on/off"},
    {0x42, HotShift::down, HotAction::picture_view, "Shift+F8", "full picture with borders or the 320 x 207 frame"},
    {0x43, HotShift::any, HotAction::monitor, "F9", "machine-language monitor"},
    {0x44, HotShift::any, HotAction::exit, "F10", "quit"},
    {0x57, HotShift::any, HotAction::reset, "F11 / Shift+F11", "reset / reset with ROM selected"},
    {0x58, HotShift::any, HotAction::file_manager, "F12", "file manager"},
    {0x00, HotShift::any, HotAction::pause, "Pause", "pause on/off"},
};
const int kHotKeyCount = static_cast<int>(sizeof kHotKeyTable / sizeof kHotKeyTable[0]);

const HotKey* find_hot_key(uint8_t make_code, bool shift) {
    for (const HotKey& k : kHotKeyTable) {
        if (k.make_code != make_code || make_code == 0) continue;
        if (k.shift == HotShift::any || (k.shift == HotShift::down) == shift) return &k;
    }
    return nullptr;
}

namespace {

constexpr uint8_t kBreakBit = 0x80;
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
    if (!tape_running) request_loop_continuation(m, LoopContinuation::enter_file_manager);
}

void act(Machine& m, Host& host, const HotKey& key, bool shift) {
    switch (key.action) {
    case HotAction::sound_mode:
        next_sound_mode(m, host);
        break;
    case HotAction::monitor:
        request_loop_continuation(m, LoopContinuation::enter_monitor);
        break;
    case HotAction::exit:
        request_loop_continuation(m, LoopContinuation::exit_emulator);
        break;
    case HotAction::reset:
        // With Shift the reset comes from the KERNAL even when RAM was selected.
        if (shift) set_rom_visible(m, true);
        request_loop_continuation(m, LoopContinuation::reset_machine);
        break;
    case HotAction::file_manager:
        open_file_manager(m);
        break;
    case HotAction::warp:
        m.run.warp = !m.run.warp;
        break;
    case HotAction::tape_warp:
        m.run.tape_warp = !m.run.tape_warp;
        break;
    case HotAction::pause:
        m.run.paused = !m.run.paused;
        break;
    case HotAction::screenshot:
    case HotAction::full_screen:
    case HotAction::picture_view:
        break;  // the host's alone
    }
    host.hot_key(m, key.action);
}

const HotKey& pause_key() {
    for (const HotKey& k : kHotKeyTable)
        if (k.action == HotAction::pause) return k;
    return kHotKeyTable[0];
}

}  // namespace

void frame_end_poll(Machine& m, Host& host) {
    // The quit box, asked for by SysRq or the right button, waits for an
    // instruction boundary like the front ends.
    if (m.run.quit_request != kQuitNone && !m.run.quit_box_open && !m.frontend_active) {
        request_loop_continuation(m, LoopContinuation::ask_exit);
        return;
    }
    if (m.run.pause_key) {
        m.run.pause_key = false;
        act(m, host, pause_key(), false);
    }
    if (m.joysticks.mouse_present) {
        uint8_t buttons = host.mouse_buttons();
        if (buttons & kMouseLeft) open_file_manager(m);
        if (buttons & kMouseRight) {
            m.run.quit_request = kQuitAsk;
            request_loop_continuation(m, LoopContinuation::ask_exit);
        }
        if (buttons & (kMouseLeft | kMouseRight)) return;
    }
    uint8_t code;
    if (!keyboard_take_hot_key(m, code)) return;
    if (!(code & kBreakBit)) return;  // a hot key pressed: nothing until it is released
    const bool shift = shift_held(m);
    if (const HotKey* key = find_hot_key(static_cast<uint8_t>(code & 0x7F), shift)) act(m, host, *key, shift);
}
