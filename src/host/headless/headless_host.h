// Headless host: deterministic and as fast as the machine allows. The clock
// is virtual (one timer tick per budget wait), input comes from a script of
// scan codes at given frames, and frames are kept for inspection.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/audio_render.h"
#include "host/host.h"
#include "input/game_port_sim.h"
#include "input/typing.h"

struct ScriptedKey {
    uint32_t frame;             // delivered at the end of this frame
    uint8_t scan_code;          // one set-1 byte (E0 prefixes are bytes of their own)
    bool pause;                 // the Pause key instead (it has no set-1 code)
};

class HeadlessHost : public Host {
public:
    void wait_for_budget(Machine& m) override;
    void frame_end(Machine& m) override;
    void idle(Machine& m) override;
    void pause_wait(Machine& m) override;
    void hot_key(Machine& m, HotAction action) override;
    void print_line(const char* line) override;
    void opl_write(uint8_t reg, uint8_t value) override;

    // Stop the machine (as closing the window does) after this many frames; 0 = never.
    void set_frame_limit(uint32_t frames) { frame_limit_ = frames; }
    void schedule_key(uint32_t frame, uint8_t scan_code) {
        script_.push_back({frame, scan_code, false});
        sorted_ = false;
    }
    // The Pause key at the end of the given frame, in order with the keys.
    void schedule_pause(uint32_t frame) {
        script_.push_back({frame, 0, true});
        sorted_ = false;
    }
    // Times the paused machine waited, and the hot keys seen by the host.
    uint32_t pause_waits() const { return pause_waits_; }
    const std::vector<HotAction>& hot_keys_seen() const { return hot_keys_seen_; }
    // Run an action on the machine at the end of the given frame (1 = the
    // first), before that frame's scripted keys.
    void at_frame(uint32_t frame, std::function<void(Machine&)> action) {
        actions_.push_back({frame, std::move(action)});
    }
    // Run an action at the end of every frame, after the scripted keys.
    void every_frame(std::function<void(Machine&)> action) { every_frame_.push_back(std::move(action)); }
    // Frames seen so far by this host.
    uint32_t frames() const { return frames_; }
    // Everything printed through print_line, one line per entry.
    const std::vector<std::string>& output() const { return output_; }
    // Echo print_line to standard output as well.
    void set_echo(bool echo) { echo_ = echo; }

    // Input devices for scripts and tests: the host's lock keys at start-up,
    // the lock state last shown (updated after each delivered key) and the
    // flags given back at exit, a mouse, and a simulated game port.
    void set_keyboard_lock_flags(uint8_t flags) { lock_flags_ = flags; }
    uint8_t keyboard_lock_flags() override { return lock_flags_; }
    void show_lock_leds(uint8_t leds) override { leds_ = leds; }
    void restore_keyboard_locks(uint8_t flags) override { restored_locks_ = flags; }
    uint8_t leds() const { return leds_; }
    uint8_t restored_locks() const { return restored_locks_; }
    void set_mouse_present(bool present) { mouse_present_ = present; }
    void set_mouse_buttons(uint8_t buttons) { mouse_buttons_ = buttons; }
    bool mouse_present() override { return mouse_present_; }
    uint8_t mouse_buttons() override { return mouse_buttons_; }
    SimulatedGamePort& game_port() { return game_port_; }
    // Text typed at frame ends after the scripted keys of that frame, or
    // into a waiting front end in order with them (TextTypist).
    TextTypist& typist() { return typist_; }
    void game_port_write() override { game_port_.write(); }
    uint8_t game_port_read() override { return game_port_.read(); }

    // Frame capture: at the end of the given frame (1 = the first) the
    // picture is written to path as a PNG. Returns through
    // screenshot_failures() the paths that could not be written.
    void schedule_screenshot(uint32_t frame, std::string path) { shots_.push_back({frame, std::move(path)}); }
    const std::vector<std::string>& screenshot_failures() const { return shot_failures_; }

    // Audio capture: from now on every tick's sound is rendered (speaker and
    // FM chip, as the SDL host plays it) and kept. Turn it on before the run
    // so the chip sees all its writes.
    void set_audio_capture(bool on);
    // The captured stream: 16-bit mono at audio_rate() samples per second.
    const std::vector<int16_t>& audio() const { return audio_; }
    int audio_rate() const { return AudioRender::kDefaultRate; }
    // Writes the captured stream as a WAV file; false when it cannot.
    bool write_audio_wav(const char* path) const;

private:
    void deliver(Machine& m, const ScriptedKey& key);

    uint32_t frame_limit_ = 0;
    uint32_t pause_waits_ = 0;
    std::vector<HotAction> hot_keys_seen_;
    uint32_t frames_ = 0;
    size_t next_key_ = 0;
    bool echo_ = false;
    bool sorted_ = false;
    std::vector<ScriptedKey> script_;
    uint8_t lock_flags_ = 0;
    uint8_t leds_ = 0;
    uint8_t restored_locks_ = 0;
    bool mouse_present_ = false;
    uint8_t mouse_buttons_ = 0;
    SimulatedGamePort game_port_;
    TextTypist typist_;
    std::vector<std::string> output_;
    struct FrameAction {
        uint32_t frame;
        std::function<void(Machine&)> action;
    };
    std::vector<FrameAction> actions_;
    std::vector<std::function<void(Machine&)>> every_frame_;
    struct Screenshot {
        uint32_t frame;
        std::string path;
    };
    std::vector<Screenshot> shots_;
    std::vector<std::string> shot_failures_;
    std::unique_ptr<AudioRender> render_;
    std::vector<int16_t> audio_;
};
