#include "host/sdl/sdl_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "filemanager/filemanager.h"
#include "host/hot_key_report.h"
#include "host/screenshot.h"
#include "host/signals.h"
#include "host/sdl/audio_sdl.h"
#include "host/sdl/gameport.h"

namespace {
// PAL pixels are slightly wider than tall: the TED's 7.094 MHz dot clock
// against the 14.75 MHz of square pixels, on lines that are each two PAL
// scan lines high, gives 1.04. The picture keeps that shape in any window.
constexpr double kPixelAspect = 1.04;
// The window opens for the full picture at 2.5 window pixels a pixel: as
// wide as the 320 x 207 frame at 3.
constexpr double kScale = 2.5;
constexpr int kPictureWidth = static_cast<int>(kFullWidth * kScale * kPixelAspect + 0.5);
constexpr int kPictureHeight = static_cast<int>(kFullHeight * kScale + 0.5);
constexpr double picture_aspect(int width, int height) { return width * kPixelAspect / height; }
// The front ends' text screen (640 x 400 pixels) keeps the 320 x 207 frame's
// place and shape, which it fills.
constexpr double kTextAspect = picture_aspect(kFrameWidth, kFrameHeight);
// The timer ticks at the real machine's speed: 886,724 slots a second, 24 a tick.
constexpr double kTickRateHz = kTimerTickHz;
// A backlog larger than this (a stalled window, a debugger stop) is dropped
// instead of being run at full speed.
constexpr uint64_t kMaxBacklogTicks = static_cast<uint64_t>(kTickRateHz / 10);
// In full screen the pointer hides after this long without movement.
constexpr uint32_t kPointerHideMs = 1000;
// Frames shown while the warp runs (the others are only emulated).
constexpr uint32_t kWarpPresentMs = 20;
constexpr uint32_t kMessageMs = 3000;

bool is_stand_in_driver(const char* name) {
    return name && (!std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy"));
}

// SDL falls back on drivers without a display when no real one starts: the
// reasons of the real ones, to tell the user why there is no window.
std::string display_failures() {
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (is_stand_in_driver(name)) continue;
        if (SDL_VideoInit(name) == 0) {
            SDL_VideoQuit();
            continue;
        }
        reasons += std::string(reasons.empty() ? "" : "; ") + name + ": " + SDL_GetError();
    }
    return reasons.empty() ? "no video driver with a display" : reasons;
}

uint32_t now_ms() { return SDL_GetTicks() | 1u; }  // never 0: 0 stands for "not yet"

}  // namespace

SdlHost::SdlHost() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SIGTERM, SIGINT (with the "aborted" exit line) and SIGHUP leave as F10
    // does, at the next frame end or front-end wait.
    signals_install();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tedbox: cannot open a window: %s\n", SDL_GetError());
        return;
    }
    // Only a driver asked for by name may run without a display.
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (is_stand_in_driver(SDL_GetCurrentVideoDriver()) && !(forced && *forced)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::fprintf(stderr, "tedbox: cannot open a window: %s\n", display_failures().c_str());
        return;
    }
    window_ = SDL_CreateWindow("tedbox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth,
                               kPictureHeight + status_strip_height(), SDL_WINDOW_RESIZABLE);
    if (!window_) {
        std::fprintf(stderr, "tedbox: cannot open a window: %s\n", SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kFullWidth, kFullHeight);
    uint8_t rgb[256][3];
    display_palette_rgb(rgb);
    for (int i = 0; i < 256; ++i)
        palette_[i] = 0xFF000000u | rgb[i][0] << 16 | rgb[i][1] << 8 | rgb[i][2];
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    if (const char* drop = SDL_getenv("TEDBOX_TEST_DROP")) {
        test_drop_ = drop;
        const char* ms = SDL_getenv("TEDBOX_TEST_DROP_MS");
        test_drop_ms_ = SDL_GetTicks() + static_cast<uint32_t>(ms ? std::strtoul(ms, nullptr, 10) : 2500);
    }
    audio_ = std::make_unique<AudioSdl>();
    input_init();
}

SdlHost::~SdlHost() {
    input_quit();
    audio_.reset();
    // Textures before their renderer: destroying it frees them.
    text_renderer_.release();
    status_.release();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::run_due_ticks(Machine& m) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (clock_start_ == 0) {
        clock_start_ = now;
        ticks_done_ = 0;
    }
    uint64_t due = timer_ticks_due(now - clock_start_, SDL_GetPerformanceFrequency());
    if (due > ticks_done_ + kMaxBacklogTicks) ticks_done_ = due - kMaxBacklogTicks;
    // A due tick runs only while the budget is empty, so each one lands
    // after its own slots as the timer interrupt would (the speaker line and
    // D/A-mode samples keep their place), and the 16-bit budget never wraps.
    while (ticks_done_ < due && m.slot_budget == 0) {
        ++ticks_done_;
        timer_tick(m, *this);
        if (audio_) audio_->tick(m);
    }
}

void SdlHost::wait_for_budget(Machine& m) {
    if (warp_active(m)) {
        // No pacing and no sound (the device fades out without samples);
        // the clock starts afresh when the warp ends.
        restart_clock();
        timer_tick(m, *this);
        return;
    }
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
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    // The full picture with its borders, or (Shift+F8) the 320 x 207 frame.
    const int view_w = full_view_ ? kFullWidth : kFrameWidth;
    const int view_h = full_view_ ? kFullHeight : kFrameHeight;
    const ScreenLayout layout = screen_layout(w, h, text.shown ? kTextAspect : picture_aspect(view_w, view_h));
    picture_ = layout.picture;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (text.shown) {
        text_renderer_.draw(renderer_, text, layout.picture);
    } else {
        const SDL_Rect view{0, 0, view_w, view_h};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &view, &pixels, &pitch) == 0) {
            const uint8_t* src = full_view_ ? m.display.full : m.display.frame;
            for (int y = 0; y < view_h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                for (int x = 0; x < view_w; ++x) row[x] = palette_[*src++];
            }
            SDL_UnlockTexture(texture_);
        }
        SDL_RenderCopy(renderer_, texture_, &view, &layout.picture);
    }
    status_.draw(renderer_, m, layout.status, layout.stacked);
    SDL_RenderPresent(renderer_);
    presented_ms_ = now_ms();
    update_pointer();
}

void SdlHost::pump_events(Machine& m) {
    post_test_drop();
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
        case SDL_DROPFILE:
            if (e.drop.file) drops_.emplace_back(e.drop.file);
            SDL_free(e.drop.file);
            break;
        case SDL_MOUSEMOTION:
            pointer_moved_ms_ = now_ms();
            update_pointer();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) latched_buttons_ |= 0x01;
            if (e.button.button == SDL_BUTTON_RIGHT) latched_buttons_ |= 0x02;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_gained_ms_ = now_ms();
            break;
        default:
            handle_input_event(m, e);
            break;
        }
    }
    input_events_done(m);
}

void SdlHost::take_drops(Machine& m) {
    while (!drops_.empty()) {
        const std::string path = drops_.front();
        drops_.erase(drops_.begin());
        std::string note;
        if (!autostart_.drop(m, *this, path, note)) {
            show_error(note);
            continue;
        }
        status_.message(note, kMessageMs);
        autostart_.restart_if_needed();
    }
}

void SdlHost::post_test_drop() {
    if (test_drop_.empty() || !SDL_TICKS_PASSED(SDL_GetTicks(), test_drop_ms_)) return;
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(test_drop_.c_str());
    e.drop.windowID = SDL_GetWindowID(window_);
    SDL_PushEvent(&e);
    test_drop_.clear();
}

void SdlHost::frame_end(Machine& m) {
    autostart_.frame_end(m);
    const std::string message = autostart_.take_message();
    if (!message.empty()) status_.message(message, 2 * kMessageMs);
    // While the warp runs most frames are only emulated, not shown.
    if (!warp_active(m) || now_ms() - presented_ms_ >= kWarpPresentMs) present_frame(m);
    pump_events(m);
    // Closing the window leaves the emulator as F10 does (and a signal, which
    // the frame end looks at next).
    if (quit_) request_loop_continuation(m, LoopContinuation::exit_emulator);
    take_drops(m);
}

void SdlHost::pause_wait(Machine& m) {
    pump_events(m);
    if (signals_request_exit(m)) return;
    if (quit_) request_loop_continuation(m, LoopContinuation::exit_emulator);
    take_drops(m);
    // No tick runs: the budget stays, tick_count stays, the sound device
    // runs dry and fades out; the clock starts afresh afterwards.
    restart_clock();
    if (now_ms() - presented_ms_ >= 16) present_frame(m);
    SDL_Delay(5);
}

void SdlHost::idle(Machine& m) {
    pump_events(m);
    // A waiting front end leaves with the machine on a signal.
    if (signals_request_exit(m)) jump_to_exit();
    if (quit_) jump_to_exit();
    take_drops(m);
    serve_quit_request(m, *this);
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

void SdlHost::hot_key(Machine& m, HotAction action) {
    switch (action) {
    case HotAction::full_screen:
        toggle_full_screen();
        break;
    case HotAction::warp:
    case HotAction::pause:
        restart_clock();
        break;
    default:
        break;
    }
    const std::string note = hot_key_report(m, action, full_view_);
    if (!note.empty()) status_.message(note, kMessageMs);
}

void SdlHost::toggle_full_screen() {
    full_screen_ = !full_screen_;
    SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    pointer_moved_ms_ = now_ms();
    update_pointer();
}

void SdlHost::update_pointer() {
    const bool show = !full_screen_ || now_ms() - pointer_moved_ms_ < kPointerHideMs;
    if (show == pointer_shown_) return;
    pointer_shown_ = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlHost::start_file(Machine& m, const std::string& path, std::string& error) {
    return autostart_.begin(m, *this, path, AutostartWhen::start_up, error);
}

void SdlHost::show_error(const std::string& message) {
    std::fprintf(stderr, "tedbox: %s\n", message.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "tedbox", message.c_str(), window_);
}
