// Test support for the TED: a host that looks at the machine before every
// slot, a per-slot trace, and a powered-on machine.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "host/host.h"

namespace tedtest {

// Grants one slot per budget wait, so before_slot sees the state between
// every two slots (the state after the previous one).
class SlotHost : public Host {
public:
    std::function<void(Machine&)> before_slot;
    uint32_t frames = 0;
    void wait_for_budget(Machine& m) override {
        if (before_slot) {
            before_slot(m);
            m.slot_budget = 1;
        } else {
            m.slot_budget = 0x4000;
        }
    }
    void frame_end(Machine&) override { ++frames; }
    void idle(Machine&) override {}
};

// "" when the frame is the full picture's part at x 32-351, lines 38-244,
// pixel for pixel; else the first pixel that differs.
inline std::string full_picture_difference(const Machine& m) {
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const int in_full = m.display.full[(y + 38) * kFullWidth + x + 32];
            const int in_frame = m.display.frame[y * kFrameWidth + x];
            if (in_full != in_frame)
                return "x " + std::to_string(x) + " y " + std::to_string(y) + ": full picture " +
                       std::to_string(in_full) + ", frame " + std::to_string(in_frame);
        }
    return "";
}

inline std::unique_ptr<Machine> powered() {
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    return m;
}

// One slot of a trace: its HPOS, the allowance it granted (0 for the slots
// ted_slot consumed itself) and the TED state after it.
struct SlotRecord {
    uint16_t hpos;
    int8_t grant;
    TedChip after;
};

// Runs ted_slot until at least n slots have run; returns one record per slot.
// between(m) runs after every ted_slot return (the CPU's place in the loop).
inline std::vector<SlotRecord> trace_slots(Machine& m, size_t n,
                                           const std::function<void(Machine&)>& between = {}) {
    std::vector<SlotRecord> trace;
    trace.reserve(n + 64);
    SlotHost host;
    m.slot_budget = 0;  // every slot of the trace asks the host first
    host.before_slot = [&](Machine& mm) {
        if (!trace.empty()) trace.back().after = mm.ted;
        trace.push_back(SlotRecord{mm.ted.HPOS, 0, {}});
    };
    while (trace.size() < n) {
        int8_t g = ted_slot(m, host);
        trace.back().grant = g;
        if (between) between(m);
    }
    trace.back().after = m.ted;
    return trace;
}

// Index of the first slot at or after `from` that ended a frame (its line end
// set RASTER back to 0).
inline size_t next_frame_start(const std::vector<SlotRecord>& trace, size_t from) {
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i].hpos == 0x31 && trace[i].after.RASTER == 0) return i;
    return trace.size();
}

}  // namespace tedtest
