// SDL2 host: the emulator's window, its real-time clock, keyboard and (as the
// subsystems land) audio, game controllers and the front ends' text screen.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "host/host.h"

class AudioSdl;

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
    void opl_write(uint8_t reg, uint8_t value) override;

private:
    void pump_events(Machine& m);
    void present_frame(const Machine& m);
    // Timer ticks due by the clock, each also rendered as sound.
    void run_due_ticks(Machine& m);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint32_t palette_[256] = {};
    uint64_t clock_start_ = 0;      // performance counter at the first tick
    uint64_t ticks_done_ = 0;       // timer ticks delivered since clock_start_
    double counts_per_tick_ = 0;
    bool quit_ = false;
    std::unique_ptr<AudioSdl> audio_;
};
