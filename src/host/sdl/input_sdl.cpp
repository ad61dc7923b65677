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
        // Ctrl+Pause is Ctrl-Break: counted for the Monitor. Pause sends no
        // scan code (the PC's Pause sequence would toggle RECORD).
        if (pressed && !key.repeat && (key.keysym.mod & KMOD_CTRL)) keyboard_ctrl_break(m);
        // Pause alone pauses the machine (a front end has nothing to pause).
        else if (pressed && !key.repeat && !m.frontend_active) keyboard_pause_key(m);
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
    status_.set_locks(leds);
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
    status_.set_locks(0);
}

// A press in the first moments after the window took the focus is the
// click that gave it the focus: ignored until that button is let go.
constexpr uint32_t kFocusClickMs = 200;

uint8_t SdlHost::mouse_buttons() {
    uint32_t state = SDL_GetMouseState(nullptr, nullptr);
    const uint8_t buttons = static_cast<uint8_t>(((state & SDL_BUTTON_LMASK) ? 0x01 : 0) |
                                                 ((state & SDL_BUTTON_RMASK) ? 0x02 : 0) | latched_buttons_);
    latched_buttons_ = 0;
    if (focus_gained_ms_ && SDL_GetTicks() - focus_gained_ms_ < kFocusClickMs) swallowed_buttons_ |= buttons;
    swallowed_buttons_ &= buttons;
    return static_cast<uint8_t>(buttons & ~swallowed_buttons_);
}

// The text plane fills the picture's place, so the pointer's position in it
// scales to the 80 columns and the shown rows.
void SdlHost::mouse_cell(int& row, int& col) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    // Window coordinates to renderer pixels (they differ on high-density screens).
    int ww = 0, wh = 0, rw = 0, rh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &rw, &rh);
    if (ww > 0 && wh > 0 && rw > 0 && rh > 0) {
        x = x * rw / ww;
        y = y * rh / wh;
    }
    const int rows = text.rows > 25 ? kTextRowsMax : 25;
    col = std::clamp((x - picture_.x) * kTextCols / std::max(picture_.w, 1), 0, kTextCols - 1);
    row = std::clamp((y - picture_.y) * rows / std::max(picture_.h, 1), 0, rows - 1);
}

void SdlHost::game_port_write() {
    if (game_port_) game_port_->write();
}

uint8_t SdlHost::game_port_read() { return game_port_ ? game_port_->read() : 0xFF; }

bool SdlHost::game_port_changed() { return game_port_ && game_port_->take_changed(); }
