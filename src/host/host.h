// Host: every platform service the emulation asks for, behind one narrow
// interface. The SDL host (window, audio, keyboard, controllers) and the
// headless host (virtual clock, scripted input, captured output) implement it.
//
// The emulation calls the host only when the slot budget is empty, at frame
// end, and from the front ends (Monitor, file manager) -- never per cycle.
// The host is passed by reference and never stored in the Machine.
#pragma once
#include <cstdint>
#include <cstdio>

#include "host/textscreen.h"
#include "input/hot_keys.h"

struct Machine;

class Host {
public:
    virtual ~Host() = default;

    // The slot budget is 0: deliver timer ticks (timer_tick) until it is not.
    // The SDL host runs every tick due by the clock, sleeping until one is;
    // the headless host runs one virtual tick.
    virtual void wait_for_budget(Machine& m) = 0;

    // End of an emulated frame: show m.display's frame, pump host events
    // (keys reach keyboard_interrupt). Called before the hot-key poll.
    virtual void frame_end(Machine& m) = 0;

    // A front end (Monitor, file manager) waits for input: pump host events
    // (keys reach keyboard_interrupt, which queues them for the front end
    // while frontend_active is set), show the text screen, wait briefly.
    // The headless host instead delivers its next scripted key and, when the
    // script is exhausted, ends the run with jump_to_exit().
    virtual void idle(Machine& m) = 0;

    // The machine is paused at a frame end (m.run.paused): show the frame,
    // pump host events, wait briefly. No timer tick runs, so neither the
    // budget nor tick_count grows and the clock has no backlog afterwards.
    // The headless host delivers its next scripted key at once instead and,
    // when the script is exhausted, ends the run with jump_to_exit().
    virtual void pause_wait(Machine& m) { idle(m); }

    // A hot key acted (after the machine's own part, for example the warp
    // flag toggled): the host's own actions (screenshot, full screen,
    // picture view) and its labels.
    virtual void hot_key(Machine& m, HotAction action) { (void)m; (void)action; }

    // Keyboard lock keys. The host's states at start-up in the BIOS flag
    // positions (bit 4 Scroll Lock, bit 5 Num Lock, bit 6 Caps Lock); the
    // emulator's lock state to show (bit 0 PLAY, bit 1 RECORD, bit 2 SHIFT
    // LOCK); at exit the saved start-up flags are given back.
    virtual uint8_t keyboard_lock_flags() { return 0; }
    virtual void show_lock_leds(uint8_t leds) {}
    virtual void restore_keyboard_locks(uint8_t flags) {}

    // Mouse: present at start-up; buttons now (bit 0 left, bit 1 right).
    virtual bool mouse_present() { return false; }
    virtual uint8_t mouse_buttons() { return 0; }
    // The text cell under the mouse pointer while a front end shows the text
    // screen (column 0-79, row 0 to text.rows - 1). The pointer itself is the
    // host's: a windowed host draws it over the picture without touching the
    // text cells, so nothing needs to hide it while the screen is drawn.
    virtual void mouse_cell(int& row, int& col) { row = 0; col = 0; }

    // Game port $201. A write starts the four one-shots; a read returns the
    // axis bits 0-3 (A X, A Y, B X, B Y: 1 while the axis' one-shot runs,
    // which lasts a number of reads that grows with the stick's deflection;
    // an axis without a stick stays 1) and the buttons in bits 4-7 (A1, A2,
    // B1, B2; 0 = pressed). game_port_changed is true once after a stick
    // was connected or removed, so the port is calibrated again.
    virtual void game_port_write() {}
    virtual uint8_t game_port_read() { return 0xFF; }
    virtual bool game_port_changed() { return false; }

    // A front end is busy (a long Monitor listing): pump host events without
    // waiting, so that Ctrl-Break and window events get through. The headless
    // host has nothing to pump.
    virtual void poll_events(Machine& m) { (void)m; }
    // The BIOS wait: let about `us` microseconds pass while the front end
    // waits (events are pumped meanwhile). The headless host's clock is
    // virtual: it returns at once.
    virtual void wait_microseconds(Machine& m, uint32_t us) { (void)m; (void)us; }

    // Host video state kept while a front end owns the screen (with the
    // parked emulator frame): its size in 64-byte blocks, then save into and
    // restore from an area of that size. The state is which screen is on
    // display, so giving the frame back shows it again.
    virtual uint16_t video_state_blocks() { return 1; }
    virtual void save_video_state(uint8_t* area) { area[0] = text.shown ? 1 : 0; }
    virtual void restore_video_state(const uint8_t* area) { text.shown = area[0] != 0; }

    // Text written at exit (banner, frame-rate line).
    virtual void print_line(const char* line) { std::printf("%s\n", line); std::fflush(stdout); }

    // Sound ports. The speaker line is not a call: after each timer_tick the
    // host reads m.sound.speaker_out, the level of that tick. OPL2 register
    // writes arrive here during timer_tick, before the tick they belong to
    // (and from the mode switch and shutdown). A host without a chip ignores them.
    virtual void opl_write(uint8_t reg, uint8_t value) {}

    // The text screen of the front ends (Monitor, file manager): shown in
    // place of the emulated frame while text.shown is set.
    TextScreen text{};
};
