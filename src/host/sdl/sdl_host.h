// SDL2 host: the emulator's window, its real-time clock, keyboard, mouse,
// audio, game controllers, the front ends' text screen and the status
// (drive lights, datasette, warp, pause, lock keys, messages) outside the
// picture. Full screen, warp, pause, screenshots and files dropped onto
// the window are the desktop's own services.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/autostart.h"
#include "host/host.h"
#include "host/sdl/status_bar.h"
#include "host/sdl/text_render.h"

class AudioSdl;
class SdlGamePort;

class SdlHost : public Host {
public:
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    bool ok() const { return window_ != nullptr; }
    void wait_for_budget(Machine& m) override;
    void frame_end(Machine& m) override;
    void idle(Machine& m) override;
    void pause_wait(Machine& m) override;
    void hot_key(Machine& m, HotAction action) override;
    void poll_events(Machine& m) override { pump_events(m); }
    void wait_microseconds(Machine& m, uint32_t us) override;
    void opl_write(uint8_t reg, uint8_t value) override;

    // Keyboard locks, mouse and game port (input_sdl.cpp).
    uint8_t keyboard_lock_flags() override;
    void show_lock_leds(uint8_t leds) override;
    void restore_keyboard_locks(uint8_t flags) override;
    bool mouse_present() override { return true; }
    uint8_t mouse_buttons() override;
    void mouse_cell(int& row, int& col) override;
    void game_port_write() override;
    uint8_t game_port_read() override;
    bool game_port_changed() override;

    // tedbox FILE: started as a dropped file is, from the first frame on.
    bool start_file(Machine& m, const std::string& path, std::string& error);
    // Shows an error in a message box (and on standard error).
    void show_error(const std::string& text);

private:
    void pump_events(Machine& m);
    // Input (input_sdl.cpp): set-up and release, key events to scan codes,
    // device events, and the lock state shown after each batch of events.
    void input_init();
    void input_quit();
    void handle_key_event(Machine& m, const SDL_KeyboardEvent& key);
    void handle_input_event(Machine& m, const SDL_Event& e);
    void input_events_done(Machine& m);
    void present_frame(const Machine& m);
    // Timer ticks due by the clock, each also rendered as sound.
    void run_due_ticks(Machine& m);
    // Forget the clock's backlog: paused or warped time is never caught up.
    void restart_clock() { clock_start_ = 0; }
    // Files dropped onto the window, taken at a frame end or a front end's wait.
    void take_drops(Machine& m);
    void toggle_full_screen();
    void update_pointer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    TextRenderer text_renderer_;    // the front ends' text screen
    StatusBar status_;
    SDL_Rect picture_{0, 0, 1, 1};  // where the picture was last drawn (window pixels)
    uint32_t idle_presented_ms_ = 0;
    uint32_t presented_ms_ = 0;
    uint32_t palette_[256] = {};
    uint64_t clock_start_ = 0;      // performance counter at the first tick
    uint64_t ticks_done_ = 0;       // timer ticks delivered since clock_start_
    bool quit_ = false;
    bool full_screen_ = false;
    bool full_view_ = true;         // the full picture with its borders; Shift+F8: the 320 x 207 frame
    bool pointer_shown_ = true;
    uint32_t pointer_moved_ms_ = 0;
    uint32_t focus_gained_ms_ = 0;
    uint8_t swallowed_buttons_ = 0; // pressed while the window took the focus
    uint8_t latched_buttons_ = 0;   // pressed since the last read: a short click is never lost
    std::vector<std::string> drops_;
    // Test hook: TEDBOX_TEST_DROP names a file that is dropped onto the window
    // (an SDL_DROPFILE event) TEDBOX_TEST_DROP_MS milliseconds (default 2500)
    // after the start, whether the machine runs or a front end waits.
    void post_test_drop();
    std::string test_drop_;
    uint32_t test_drop_ms_ = 0;
    Autostart autostart_;
    std::unique_ptr<AudioSdl> audio_;
    std::unique_ptr<SdlGamePort> game_port_;
    uint8_t shown_leds_ = 0xFF;     // lock state in the window title (0xFF: none yet)
};
