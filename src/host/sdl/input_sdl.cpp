// Input of the SDL host: key events become set-1 scan codes for the keyboard
// handler, the lock state is shown in the window title, the mouse buttons
// and the game port are read on demand.
#include <algorithm>
#include <string>

#include "core/machine.h"
#include "host/sdl/gameport.h"
#include "host/sdl/keymap.h"
#include "host/sdl/sdl_host.h"

void SdlHost::input_init() {
    game_port_ = std::make_unique<SdlGamePort>();
}

void SdlHost::input_quit() { game_port_.reset(); }

void SdlHost::handle_key_event(Machine& m, const SDL_KeyboardEvent& key) {
    bool pressed = key.type == SDL_KEYDOWN;
    if (key.keysym.scancode == SDL_SCANCODE_PAUSE) {
        // Ctrl+Pause is Ctrl-Break: counted for the Monitor. Pause alone
        // sends nothing (the PC's Pause sequence would toggle RECORD).
        if (pressed && !key.repeat && (key.keysym.mod & KMOD_CTRL)) keyboard_ctrl_break(m);
        return;
    }
    // The host's key repeat reaches the front ends' key queue only: in the
    // machine a held key stays one make code.
    if (key.repeat && (!pressed || !m.frontend_active)) return;
    uint8_t codes[6];
    int n = sdl_key_to_set1(key.keysym.scancode, pressed, codes);
    for (int i = 0; i < n; ++i) keyboard_interrupt(m, codes[i]);
}

void SdlHost::handle_input_event(Machine&, const SDL_Event& e) {
    if (game_port_) game_port_->handle_event(e);
}

void SdlHost::input_events_done(Machine& m) {
    uint8_t leds = keyboard_leds(m);
    if (leds != shown_leds_) show_lock_leds(leds);
}

uint8_t SdlHost::keyboard_lock_flags() {
    SDL_PumpEvents();
    SDL_Keymod mod = SDL_GetModState();
    return static_cast<uint8_t>(((mod & KMOD_SCROLL) ? kLockPlay : 0) | ((mod & KMOD_NUM) ? kLockRecord : 0) |
                                ((mod & KMOD_CAPS) ? kLockShift : 0));
}

void SdlHost::show_lock_leds(uint8_t leds) {
    shown_leds_ = leds;
    lock_overlay_.set(leds);
    if (!window_) return;
    std::string title = "tedbox";
    if (leds & 0x01) title += "  [PLAY]";
    if (leds & 0x02) title += "  [RECORD]";
    if (leds & 0x04) title += "  [SHIFT LOCK]";
    SDL_SetWindowTitle(window_, title.c_str());
}

// The emulator never changes the desktop's own lock keys (SDL only reports
// them), so there is nothing to give back; the title loses its lock marks.
void SdlHost::restore_keyboard_locks(uint8_t) {
    if (window_) SDL_SetWindowTitle(window_, "tedbox");
    shown_leds_ = 0;
    lock_overlay_.set(0);
}

uint8_t SdlHost::mouse_buttons() {
    uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    return static_cast<uint8_t>(((state & SDL_BUTTON_LMASK) ? 0x01 : 0) | ((state & SDL_BUTTON_RMASK) ? 0x02 : 0));
}

// The text plane fills the renderer's logical area, so the pointer's logical
// position scales to the 80 columns and the shown rows.
void SdlHost::mouse_cell(int& row, int& col) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    float lx = static_cast<float>(x), ly = static_cast<float>(y);
    if (renderer_) SDL_RenderWindowToLogical(renderer_, x, y, &lx, &ly);
    int w = 0, h = 0;
    if (renderer_) SDL_RenderGetLogicalSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0) {
        row = col = 0;
        return;
    }
    const int rows = text.rows > 25 ? kTextRowsMax : 25;
    col = std::clamp(static_cast<int>(lx * kTextCols / w), 0, kTextCols - 1);
    row = std::clamp(static_cast<int>(ly * rows / h), 0, rows - 1);
}

void SdlHost::game_port_write() {
    if (game_port_) game_port_->write();
}

uint8_t SdlHost::game_port_read() { return game_port_ ? game_port_->read() : 0xFF; }

bool SdlHost::game_port_changed() { return game_port_ && game_port_->take_changed(); }
