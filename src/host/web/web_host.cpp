/*
 * Runs the emulator inside a web page: timer ticks follow the page's clock, pictures, sound and
 * status go out through JavaScript functions, and input is polled from them. wait_for_budget
 * delivers ticks until the machine may run, and frame_end then shows the result, sends the sound
 * and takes the input. idle and pause_wait do the page's work while no frames end. The browser
 * handles its own events only during emscripten_sleep, so each long wait has to pass through it.
 * clock_start_ms_ and ticks_done_ form the shared clock, restarted where lost time must not be
 * caught up.
 */
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "core/screen_text.h"
#include "filemanager/filemanager.h"
#include "host/hot_key_report.h"
#include "host/text_plane.h"
#include "input/usb_keys.h"

// The page's side (web/tedbox-page.js installs these on Module).
EM_JS(int, js_poll_event, (), { return Module.tedboxPollEvent ? Module.tedboxPollEvent() : -1; });
// Returns the name's full length even when stringToUTF8 had to cut it to size, so the caller can
// tell a truncated name; -1 means that no file waits.
EM_JS(int, js_take_drop, (char* buf, int size), {
    const name = Module.tedboxTakeDrop ? Module.tedboxTakeDrop() : null;
    if (name === null) return -1;
    stringToUTF8(name, buf, size);
    return lengthBytesUTF8(name);
});
// The page receives a view of the emulator's memory, not a copy; the next present overwrites the
// same pixels.
EM_JS(void, js_frame, (const uint32_t* px, int w, int h, int text), {
    if (Module.tedboxFrame) Module.tedboxFrame(HEAPU8.subarray(px, px + w * h * 4), w, h, text);
});
// The pointer is a byte address and HEAP16 is indexed in 16-bit units, hence the shift by one.
EM_JS(void, js_audio, (const int16_t* s, int n), {
    if (Module.tedboxAudio) Module.tedboxAudio(HEAP16.subarray(s >> 1, (s >> 1) + n));
});
EM_JS(int, js_audio_rate, (), { return Module.tedboxAudioRate ? Module.tedboxAudioRate() : 0; });
EM_JS(void, js_status, (const char* screen, uint32_t frames, int leds, int warp, int paused), {
    if (Module.tedboxStatus) Module.tedboxStatus(UTF8ToString(screen), frames, leds, warp, paused);
});
EM_JS(void, js_message, (const char* text), {
    if (Module.tedboxMessage) Module.tedboxMessage(UTF8ToString(text));
});
EM_JS(int, js_gamepad, (int16_t* axes), {
    return Module.tedboxGamepad ? Module.tedboxGamepad(HEAP16.subarray(axes >> 1, (axes >> 1) + 4)) : -1;
});
EM_JS(int, js_mouse_buttons, (), { return Module.tedboxMouseButtons ? Module.tedboxMouseButtons() : 0; });
EM_JS(int, js_mouse_cell, (int rows), { return Module.tedboxMouseCell ? Module.tedboxMouseCell(rows) : 0; });

namespace {

// Events from the page: the kind in bits 24-31, the data below.
constexpr int kEventKeyDown = 1;   // data: USB HID usage of the physical key
constexpr int kEventKeyUp = 2;
constexpr int kEventDrop = 3;      // a file is waiting in js_take_drop
constexpr int kEventCtrlBreak = 4;
constexpr int kEventPause = 5;
constexpr int kEventKeyRepeat = 6; // a held key repeats: for the front ends' key queue

constexpr double kTickRateHz = kTimerTickHz;
// A backlog larger than this (a hidden tab, a slow page) is dropped instead
// of being run at full speed.
constexpr uint64_t kMaxBacklogTicks = static_cast<uint64_t>(kTickRateHz / 10);
// While the warp runs the page gets its event loop back this often.
constexpr double kWarpYieldMs = 20;
constexpr uint32_t kStatusEveryFrames = 5;

}  // namespace

WebHost::WebHost() {
    uint8_t rgb[256][3];
    display_palette_rgb(rgb);
    // Canvas pixels are R, G, B, A in memory order: little-endian ABGR words.
    for (int i = 0; i < 256; ++i)
        palette_[i] = 0xFF000000u | rgb[i][2] << 16 | rgb[i][1] << 8 | rgb[i][0];
    // present writes the emulated picture into this buffer too, so neither of its two views may
    // exceed 640 x 400 pixels.
    pixels_.resize(static_cast<size_t>(kTextPlaneWidth) * kTextPlaneHeight);
    const int rate = js_audio_rate();
    // Without a usable rate audio_ stays null, and the ticks run without sound.
    if (rate > 0 && rate <= AudioRender::kMaxRate) audio_ = std::make_unique<AudioRender>(rate, 8);
}

WebHost::~WebHost() = default;

// Ticks due are computed from the time since the clock's start, not added up per call, so rounding
// errors do not accumulate. A negative clock_start_ms_ makes this call the new start.
void WebHost::run_due_ticks(Machine& m) {
    const double now = emscripten_get_now();
    if (clock_start_ms_ < 0) {
        clock_start_ms_ = now;
        ticks_done_ = 0;
    }
    const uint64_t due = timer_ticks_due(static_cast<uint64_t>((now - clock_start_ms_) * 1000.0), 1000000);
    // After a gap of two seconds the first 1.9 are skipped and only the last tenth of a second is
    // run.
    if (due > ticks_done_ + kMaxBacklogTicks) ticks_done_ = due - kMaxBacklogTicks;
    // Stops once a tick has given the machine its budget; ticks still due wait for the next call.
    while (ticks_done_ < due && m.slot_budget == 0) {
        ++ticks_done_;
        timer_tick(m, *this);
        if (audio_) {
            int16_t out[AudioRender::kMaxSamplesPerCall];
            const int n = audio_->tick(m, out);
            samples_.insert(samples_.end(), out, out + n);
        }
    }
}

void WebHost::wait_for_budget(Machine& m) {
    // Warp takes one tick per call without looking at the clock and renders no sound for it. The
    // restart keeps the warped time from counting as backlog or as ticks already done afterwards.
    if (warp_active(m)) {
        restart_clock();
        timer_tick(m, *this);
        return;
    }
    for (;;) {
        run_due_ticks(m);
        if (m.slot_budget != 0) return;
        // Nothing due yet: the page runs its events meanwhile.
        flush_audio();
        emscripten_sleep(1);
        last_yield_ms_ = emscripten_get_now();
    }
}

void WebHost::opl_write(uint8_t reg, uint8_t value) {
    if (audio_) audio_->opl_write(reg, value);
}

void WebHost::flush_audio() {
    if (samples_.empty()) return;
    // The page gets a view of samples_, which is reused for the next ticks as soon as this call
    // returns.
    js_audio(samples_.data(), static_cast<int>(samples_.size()));
    samples_.clear();
}

void WebHost::present(const Machine& m) {
    if (text.shown) {
        // The loop below swaps red and blue in each pixel: 0xFFAA5500 becomes 0xFF0055AA.
        render_text_plane_at(text, pixels_.data(), kTextPlaneWidth, static_cast<uint32_t>(emscripten_get_now()));
        // The plane is ARGB; the canvas wants R, G, B, A bytes.
        for (uint32_t& p : pixels_) p = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
        js_frame(pixels_.data(), kTextPlaneWidth, kTextPlaneHeight, 1);
    } else {
        const int w = full_view_ ? kFullWidth : kFrameWidth;
        const int h = full_view_ ? kFullHeight : kFrameHeight;
        const uint8_t* src = full_view_ ? m.display.full : m.display.frame;
        for (int i = 0; i < w * h; ++i) pixels_[i] = palette_[src[i]];
        js_frame(pixels_.data(), w, h, 0);
    }
    presented_ms_ = emscripten_get_now();
}

void WebHost::report_status(const Machine& m) {
    // The string is kept in a local because c_str() must stay valid during the call. While a front
    // end's text screen is up, the page gets an empty one.
    const std::string screen = text.shown ? std::string() : screen_text(m);
    js_status(screen.c_str(), m.frame_count, keyboard_leds(m), warp_active(m) ? 1 : 0, m.run.paused ? 1 : 0);
}

void WebHost::message(const std::string& text_line) { js_message(text_line.c_str()); }

// Empties the page's queue, then reads the controller once. An event of 0x01000004 is kind 1, key
// down, with usage 4, the A key. One key may become several scan codes, and each is delivered as
// its own keyboard interrupt.
void WebHost::pump_events(Machine& m) {
    for (int e; (e = js_poll_event()) >= 0;) {
        const int kind = e >> 24;
        const int data = e & 0xFFFFFF;
        uint8_t codes[6];
        switch (kind) {
        case kEventKeyDown:
        case kEventKeyUp: {
            const int n = usb_key_to_set1(static_cast<uint16_t>(data), kind == kEventKeyDown, codes);
            for (int i = 0; i < n; ++i) keyboard_interrupt(m, codes[i]);
            break;
        }
        case kEventKeyRepeat:
            // A held key stays one make code in the machine; the front ends'
            // key queue takes the repeats.
            if (m.frontend_active) {
                const int n = usb_key_to_set1(static_cast<uint16_t>(data), true, codes);
                for (int i = 0; i < n; ++i) keyboard_interrupt(m, codes[i]);
            }
            break;
        case kEventDrop: {
            char name[512];
            const int len = js_take_drop(name, sizeof name);
            // A length of 512 or more means the name was cut, and a cut name would point to
            // another file or none, so it is dropped.
            if (len > 0 && len < static_cast<int>(sizeof name)) drops_.emplace_back(name);
            break;
        }
        case kEventCtrlBreak:
            keyboard_ctrl_break(m);
            break;
        case kEventPause:
            if (!m.frontend_active) keyboard_pause_key(m);
            break;
        default:
            break;
        }
    }
    int16_t axes[4] = {};
    const int buttons = js_gamepad(axes);
    // A negative button value means no controller; otherwise all four axes count as present. A
    // change of this mask stays noted in pad_changed_ until game_port_changed reads and clears it.
    const uint8_t seen = buttons < 0 ? 0 : 0x0F;
    if (seen != pad_axes_) {
        pad_axes_ = seen;
        pad_changed_ = true;
        for (int a = 0; a < kGameAxes; ++a)
            if (!seen) game_port_.remove_axis(a);
    }
    if (buttons >= 0) {
        for (int a = 0; a < kGameAxes && a < 4; ++a) game_port_.set_axis(a, axes[a]);
        game_port_.buttons = static_cast<uint8_t>(buttons & 0x0F);
    }
}

uint8_t WebHost::mouse_buttons() { return static_cast<uint8_t>(js_mouse_buttons() & 0x03); }

void WebHost::mouse_cell(int& row, int& col) {
    const int rows = text.rows > 25 ? kTextRowsMax : 25;
    const int cell = js_mouse_cell(rows);
    // The row is in the upper bits and the column in the low 8: 0x0C28 is row 12, column 40. With
    // 25 rows, 0x1E64 (row 30, column 100) is clamped to row 24, column 79.
    row = std::min(cell >> 8, rows - 1);
    col = std::min(cell & 0xFF, kTextCols - 1);
}

bool WebHost::game_port_changed() {
    const bool changed = pad_changed_;
    pad_changed_ = false;
    return changed;
}

void WebHost::take_drops(Machine& m) {
    while (!drops_.empty()) {
        // The path is copied and taken off the list before it is tried, so a refused file is not
        // tried again and the loop can end.
        const std::string path = drops_.front();
        drops_.erase(drops_.begin());
        std::string note;
        if (!autostart_.drop(m, *this, path, note)) {
            message(note);
            continue;
        }
        message(note);
        autostart_.restart_if_needed();
    }
}

void WebHost::frame_end(Machine& m) {
    autostart_.frame_end(m);
    const std::string note = autostart_.take_message();
    if (!note.empty()) message(note);
    ++frames_;
    const double now = emscripten_get_now();
    // Under warp, frames end far faster than they can be shown, so one is drawn at most every 20
    // ms.
    if (!warp_active(m) || now - presented_ms_ >= kWarpYieldMs) present(m);
    if (frames_ - status_frame_ >= kStatusEveryFrames) {
        status_frame_ = frames_;
        report_status(m);
    }
    flush_audio();
    // wait_for_budget does not sleep under warp, so without this the page would freeze. Polling
    // comes after it, so events that arrived during the sleep are handled in this same frame end.
    if (warp_active(m) && now - last_yield_ms_ >= kWarpYieldMs) {
        emscripten_sleep(0);
        last_yield_ms_ = emscripten_get_now();
    }
    pump_events(m);
    if (quit_) request_loop_continuation(m, LoopContinuation::exit_emulator);
    take_drops(m);
}

void WebHost::pause_wait(Machine& m) {
    pump_events(m);
    take_drops(m);
    // Restarted on each round, so the clock begins at the end of the pause and no paused time is
    // made up.
    restart_clock();
    // A 16 ms spacing limits drawing to about 60 pictures a second, although the loop comes round
    // more often.
    if (emscripten_get_now() - presented_ms_ >= 16) {
        present(m);
        report_status(m);
    }
    emscripten_sleep(5);
}

void WebHost::idle(Machine& m) {
    pump_events(m);
    take_drops(m);
    serve_quit_request(m, *this);
    // The timer runs on while a front end waits: the sound goes on (or dies
    // away) and the clock has no backlog when the machine resumes.
    run_due_ticks(m);
    flush_audio();
    if (emscripten_get_now() - presented_ms_ >= 16) {
        present(m);
        report_status(m);
    }
    emscripten_sleep(5);
}

// Waits by running idle, so input, sound and the picture go on. Each round sleeps 5 ms, so a wait
// of 1000 microseconds takes at least about that long; 0 returns at once.
void WebHost::wait_microseconds(Machine& m, uint32_t us) {
    const double start = emscripten_get_now();
    while (emscripten_get_now() - start < us / 1000.0) idle(m);
}

void WebHost::hot_key(Machine& m, HotAction action) {
    // Full screen is the page's own: it needs the key press itself. The
    // screenshot goes into the page's file system, where the file list
    // offers it.
    if (action == HotAction::warp || action == HotAction::pause) restart_clock();
    const std::string note = hot_key_report(m, action, full_view_);
    if (!note.empty()) message(note);
}

void WebHost::print_line(const char* line) {
    std::printf("%s\n", line);
    // Flushed so that the line appears at once and not when the buffer fills.
    std::fflush(stdout);
    message(line);
}

bool WebHost::start_file(Machine& m, const std::string& path, std::string& error) {
    // Only begins the start; the autostart_.frame_end call in frame_end carries it on from frame
    // to frame.
    return autostart_.begin(m, *this, path, AutostartWhen::start_up, error);
}
