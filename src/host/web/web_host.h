// Browser host (emscripten): the picture and the front ends' text screen on
// a canvas, keys by their physical position, the mouse, Web Audio, the
// Gamepad API and files opened or dropped onto the page. The machine runs inside
// emscripten's Asyncify: a wait gives the page its event loop back
// (emscripten_sleep) and resumes where it stopped, so the loop, the Monitor
// and the file manager run unchanged. The page's part is web/tedbox-page.js;
// the two talk through small queues (events in, frames, sound and status out).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/autostart.h"
#include "host/audio_render.h"
#include "host/host.h"
#include "input/game_port_sim.h"

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;

    void wait_for_budget(Machine& m) override;
    void frame_end(Machine& m) override;
    void idle(Machine& m) override;
    void pause_wait(Machine& m) override;
    void hot_key(Machine& m, HotAction action) override;
    void poll_events(Machine& m) override { pump_events(m); }
    void wait_microseconds(Machine& m, uint32_t us) override;
    void opl_write(uint8_t reg, uint8_t value) override;
    void print_line(const char* line) override;

    // The mouse over the picture (web/tedbox-page.js keeps its state).
    bool mouse_present() override { return true; }
    uint8_t mouse_buttons() override;
    void mouse_cell(int& row, int& col) override;

    void game_port_write() override { game_port_.write(); }
    uint8_t game_port_read() override { return game_port_.read(); }
    bool game_port_changed() override;

    // A file given in the page's address (?file=NAME, already in the file
    // system): started as a dropped file is, from the first frame on.
    bool start_file(Machine& m, const std::string& path, std::string& error);

private:
    void pump_events(Machine& m);
    void take_drops(Machine& m);
    void run_due_ticks(Machine& m);
    void restart_clock() { clock_start_ms_ = -1; }
    void present(const Machine& m);
    void flush_audio();
    void report_status(const Machine& m);
    void message(const std::string& text);

    std::vector<uint32_t> pixels_;      // RGBA as the canvas takes it
    uint32_t palette_[256] = {};
    double clock_start_ms_ = -1;        // wall time of the first tick; < 0: not started
    uint64_t ticks_done_ = 0;
    double last_yield_ms_ = 0;
    double presented_ms_ = 0;
    uint32_t frames_ = 0;
    uint32_t status_frame_ = 0;
    bool full_view_ = true;
    bool quit_ = false;
    std::vector<std::string> drops_;
    Autostart autostart_;
    std::unique_ptr<AudioRender> audio_;
    std::vector<int16_t> samples_;
    SimulatedGamePort game_port_;
    uint8_t pad_axes_ = 0;              // bit per axis with a stick seen
    bool pad_changed_ = false;
};
