/*
 * Runs the machine on virtual time with scripted input, so no window or real clock is involved.
 * Budget waits advance time and collect sound, frame ends take pictures and deliver the keys that
 * are due, and front-end or pause waits pull the next key early. Those key paths share next_key_
 * as their position in the script.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdio>

#include "core/machine.h"
#include "filemanager/filemanager.h"
#include "host/png.h"
#include "host/screenshot.h"
#include "host/wav.h"

void HeadlessHost::wait_for_budget(Machine& m) {
    // One virtual tick per wait: the run is deterministic and unthrottled.
    timer_tick(m, *this);
    // Rendering follows timer_tick because that call sets the speaker level and passes on the FM
    // register writes of this tick.
    if (render_) {
        int16_t samples[AudioRender::kMaxSamplesPerCall];
        int n = render_->tick(m, samples);
        audio_.insert(audio_.end(), samples, samples + n);
    }
}

void HeadlessHost::opl_write(uint8_t reg, uint8_t value) {
    if (render_) render_->opl_write(reg, value);
}

void HeadlessHost::set_audio_capture(bool on) {
    if (on && !render_) render_ = std::make_unique<AudioRender>(audio_rate());
    // Dropping the renderer leaves audio_ in place, so sound captured so far can still be written
    // out.
    if (!on) render_.reset();
}

bool HeadlessHost::write_audio_wav(const char* path) const {
    return write_wav_file(path, audio_.data(), audio_.size(), audio_rate(), 1);
}

void HeadlessHost::frame_end(Machine& m) {
    // Counting comes first, so the first frame is 1. Screenshots precede actions and keys, so they
    // show the frame before either can change it.
    ++frames_;
    for (const Screenshot& shot : shots_)
        if (shot.frame == frames_ && !write_machine_frame_png(shot.path.c_str(), m))
            shot_failures_.push_back(shot.path);
    for (const FrameAction& a : actions_)
        if (a.frame == frames_) a.action(m);
    if (!sorted_) {
        sorted_ = true;
        // Stability matters: codes scheduled for the same frame, such as an E0 prefix and its key,
        // must keep their order.
        std::stable_sort(script_.begin(), script_.end(),
                         [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    }
    while (next_key_ < script_.size() && script_[next_key_].frame <= frames_) deliver(m, script_[next_key_++]);
    typist_.frame_end(m, frames_);
    for (const auto& action : every_frame_) action(m);
    leds_ = keyboard_leds(m);
    if (frame_limit_ != 0 && frames_ >= frame_limit_)
        request_loop_continuation(m, LoopContinuation::exit_emulator);
}

void HeadlessHost::idle(Machine& m) {
    // A front end waits: the script goes on with its next key whatever its
    // frame; with nothing left to type the run is over.
    uint32_t next_frame = next_key_ < script_.size() ? script_[next_key_].frame : UINT32_MAX;
    if (!typist_.idle(m, next_frame)) {
        // jump_to_exit must not return here, since the next line would index past the end of
        // script_.
        if (next_key_ >= script_.size()) jump_to_exit();
        deliver(m, script_[next_key_++]);
    }
    serve_quit_request(m, *this);
}

void HeadlessHost::pause_wait(Machine& m) {
    // No tick, no frame: the script goes on with its next key whatever its
    // frame; with nothing left the run is over.
    ++pause_waits_;
    if (next_key_ >= script_.size()) jump_to_exit();
    deliver(m, script_[next_key_++]);
}

void HeadlessHost::hot_key(Machine& m, HotAction action) {
    hot_keys_seen_.push_back(action);
    if (action != HotAction::screenshot) return;
    std::string name;
    if (save_numbered_screenshot(screenshot_directory(), m, name))
        print_line(("tedbox: screenshot " + name).c_str());
    else
        print_line("tedbox: the screenshot could not be written");
}

void HeadlessHost::deliver(Machine& m, const ScriptedKey& key) {
    if (key.pause)
        keyboard_pause_key(m);
    else
        keyboard_interrupt(m, key.scan_code);
}

void HeadlessHost::print_line(const char* line) {
    output_.emplace_back(line);
    if (echo_) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
}
