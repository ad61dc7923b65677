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

    // Text written at exit (banner, frame-rate line).
    virtual void print_line(const char* text) { std::printf("%s\n", text); std::fflush(stdout); }

    // Sound ports. The speaker line is not a call: after each timer_tick the
    // host reads m.sound.speaker_out, the level of that tick. OPL2 register
    // writes arrive here during timer_tick, before the tick they belong to
    // (and from the mode switch and shutdown). A host without a chip ignores them.
    virtual void opl_write(uint8_t reg, uint8_t value) {}
};
