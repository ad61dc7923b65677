// SDL2 host: the emulator's window, its real-time clock, keyboard and (as the
// subsystems land) audio, game controllers and the front ends' text screen.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "host/host.h"
#include "host/sdl/lock_overlay.h"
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

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    TextRenderer text_renderer_;    // the front ends' text screen
    LockOverlay lock_overlay_;      // PLAY, RECORD, SHIFT LOCK over the picture
    uint32_t idle_presented_ms_ = 0;
    uint32_t palette_[256] = {};
    uint64_t clock_start_ = 0;      // performance counter at the first tick
    uint64_t ticks_done_ = 0;       // timer ticks delivered since clock_start_
    double counts_per_tick_ = 0;
    bool quit_ = false;
    std::unique_ptr<AudioSdl> audio_;
    std::unique_ptr<SdlGamePort> game_port_;
    uint8_t shown_leds_ = 0xFF;     // lock state in the window title (0xFF: none yet)
};
