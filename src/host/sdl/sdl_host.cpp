#include "host/sdl/sdl_host.h"

#include <csignal>
#include <cstdio>

#include "core/machine.h"
#include "host/sdl/audio_sdl.h"
#include "host/sdl/gameport.h"

namespace {
// SIGINT is the abort key of a terminal: the emulator stops with the
// "aborted" exit line at the next frame end or front-end wait.
volatile std::sig_atomic_t g_interrupted = 0;
void on_sigint(int) { g_interrupted = 1; }

constexpr int kScale = 3;
// PAL pixels are slightly wider than tall: the TED's 7.094 MHz dot clock
// against the 14.75 MHz of square pixels, on lines that are each two PAL
// scan lines high, gives 1.04. The window keeps that shape when resized.
constexpr double kPixelAspect = 1.04;
constexpr int kWindowWidth = static_cast<int>(kFrameWidth * kScale * kPixelAspect + 0.5);
constexpr int kWindowHeight = kFrameHeight * kScale;
constexpr double kTickRateHz = 1193182.0 / 32.0;
// A backlog larger than this (a stalled window, a debugger stop) is dropped
// instead of being run at full speed.
constexpr uint64_t kMaxBacklogTicks = static_cast<uint64_t>(kTickRateHz / 10);
}  // namespace

SdlHost::SdlHost() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::signal(SIGINT, on_sigint);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tedbox: cannot start SDL: %s\n", SDL_GetError());
        return;
    }
    window_ = SDL_CreateWindow("tedbox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWindowWidth, kWindowHeight,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
        std::fprintf(stderr, "tedbox: cannot open a window: %s\n", SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    SDL_RenderSetLogicalSize(renderer_, kWindowWidth, kWindowHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
    uint8_t rgb[256][3];
    display_palette_rgb(rgb);
    for (int i = 0; i < 256; ++i)
        palette_[i] = 0xFF000000u | rgb[i][0] << 16 | rgb[i][1] << 8 | rgb[i][2];
    counts_per_tick_ = static_cast<double>(SDL_GetPerformanceFrequency()) / kTickRateHz;
    audio_ = std::make_unique<AudioSdl>();
    input_init();
}

SdlHost::~SdlHost() {
    input_quit();
    audio_.reset();
    // Textures before their renderer: destroying it frees them.
    text_renderer_.release();
    lock_overlay_.release();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::run_due_ticks(Machine& m) {
    if (clock_start_ == 0) clock_start_ = SDL_GetPerformanceCounter();
    uint64_t now = SDL_GetPerformanceCounter();
    uint64_t due = static_cast<uint64_t>(static_cast<double>(now - clock_start_) / counts_per_tick_);
    if (due > ticks_done_ + kMaxBacklogTicks) ticks_done_ = due - kMaxBacklogTicks;
    // A due tick runs only while the budget is empty, so each one lands
    // after its own slots as the timer interrupt would (the speaker line and
    // D/A-mode samples keep their place), and the 16-bit budget never wraps.
    while (ticks_done_ < due && m.slot_budget == 0) {
        ++ticks_done_;
        timer_tick(m, *this);
        if (audio_) audio_->tick(m.sound.speaker_out);
    }
}

void SdlHost::wait_for_budget(Machine& m) {
    for (;;) {
        run_due_ticks(m);
        if (m.slot_budget != 0) return;
        // Nothing due yet: sleep instead of spinning; about 37 ticks fall due
        // per millisecond and the slots between them then run at full speed.
        SDL_Delay(1);
    }
}

void SdlHost::opl_write(uint8_t reg, uint8_t value) {
    if (audio_) audio_->opl_write(reg, value);
}

void SdlHost::present_frame(const Machine& m) {
    if (text.shown) {
        text_renderer_.draw(renderer_, text);
        lock_overlay_.draw(renderer_);
        SDL_RenderPresent(renderer_);
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        const uint8_t* src = m.display.frame;
        for (int y = 0; y < kFrameHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < kFrameWidth; ++x) row[x] = palette_[*src++];
        }
        SDL_UnlockTexture(texture_);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    lock_overlay_.draw(renderer_);
    SDL_RenderPresent(renderer_);
}

void SdlHost::pump_events(Machine& m) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key_event(m, e.key);
            break;
        default:
            handle_input_event(m, e);
            break;
        }
    }
    input_events_done(m);
}

void SdlHost::frame_end(Machine& m) {
    present_frame(m);
    pump_events(m);
    if (g_interrupted) {
        m.aborted = true;
        jump_to_exit();
    }
    // Closing the window leaves the emulator as F10 does.
    if (quit_) m.loop_continuation = LoopContinuation::exit_emulator;
}

void SdlHost::idle(Machine& m) {
    pump_events(m);
    if (g_interrupted) {
        m.aborted = true;
        jump_to_exit();
    }
    if (quit_) jump_to_exit();
    // The timer runs on while a front end waits: the sound goes on (or dies
    // away) and the clock has no backlog when the machine resumes.
    run_due_ticks(m);
    // The waiting front end's screen (the blinking cursor) about 60 times a second.
    if (SDL_GetTicks() - idle_presented_ms_ >= 16) {
        idle_presented_ms_ = SDL_GetTicks();
        present_frame(m);
    }
    SDL_Delay(5);
}

void SdlHost::wait_microseconds(Machine& m, uint32_t us) {
    const uint32_t start = SDL_GetTicks();
    while (SDL_GetTicks() - start < us / 1000) idle(m);
}
