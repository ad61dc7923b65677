// The bare per-slot loop: the least a slot of this machine can cost, as the
// yardstick the machine's figures are read against. Written once and not
// tuned afterwards. Per slot it does: the budget decrement (a new budget of
// 24 slots each pacing tick) and the slot and timer counters; the HPOS, the
// raster and the line end (57 slots a line, 312 lines a frame); the 8-pixel
// copy from a line buffer into a 320x207 frame in the 40 output slots of
// the frame's lines; and one or two CPU micro-steps (two in the 17 slots
// outside the text cells) through a table of step functions that read RAM.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

namespace limit_loop {

constexpr int kSlotsPerLine = 57;
constexpr int kLines = 312;
constexpr int kFrameLines = 207;
constexpr int kFrameWidth = 320;
constexpr int kOutputSlots = 40;
constexpr uint16_t kTickSlots = 24;

struct Bare;
using Step = void (*)(Bare&);

struct Bare {
    uint8_t ram[0x10000];
    uint8_t frame[kFrameWidth * kFrameLines];
    uint8_t line[kFrameWidth];
    uint16_t budget = kTickSlots;
    uint32_t slots = 0;
    uint16_t timer = 0xFFFF;
    uint32_t ticks = 0;
    unsigned hpos = 0;
    unsigned raster = 0;
    uint32_t beam = 0;
    uint32_t frames = 0;
    // the CPU: a program counter, an operand, an accumulator and the next step
    uint16_t pc = 0x1000;
    uint16_t operand = 0;
    uint8_t a = 0;
    uint8_t step = 0;
};

// A load and add over RAM: fetch the opcode, the two operand bytes, the
// operand's byte, and go on at the program counter (wrapping in a page).
[[gnu::noinline]] inline void step_opcode(Bare& b) {
    b.a ^= b.ram[b.pc];
    b.pc = static_cast<uint16_t>(b.pc + 1);
    b.step = 1;
}
[[gnu::noinline]] inline void step_low(Bare& b) {
    b.operand = b.ram[b.pc];
    b.pc = static_cast<uint16_t>(b.pc + 1);
    b.step = 2;
}
[[gnu::noinline]] inline void step_high(Bare& b) {
    b.operand = static_cast<uint16_t>(b.operand | b.ram[b.pc] << 8);
    b.pc = static_cast<uint16_t>(b.pc + 1);
    b.step = 3;
}
[[gnu::noinline]] inline void step_read(Bare& b) {
    b.a = static_cast<uint8_t>(b.a + b.ram[b.operand]);
    b.pc = static_cast<uint16_t>(0x1000 | (b.pc & 0xFF));
    b.step = 0;
}
inline constexpr Step kSteps[4] = {step_opcode, step_low, step_high, step_read};

inline void run(Bare& b, uint32_t frames) {
    const uint32_t end = b.frames + frames;
    while (b.frames != end) {
        if (b.budget == 0) {
            b.budget = kTickSlots;
            ++b.ticks;
        }
        --b.budget;
        ++b.slots;
        --b.timer;
        const unsigned hpos = b.hpos;
        if (hpos < kOutputSlots && b.raster < kFrameLines) {
            std::memcpy(b.frame + b.beam, b.line + 8 * hpos, 8);
            b.beam += 8;
        }
        kSteps[b.step](b);
        if (hpos >= kOutputSlots) kSteps[b.step](b);
        if (++b.hpos == kSlotsPerLine) {
            b.hpos = 0;
            if (++b.raster == kLines) {
                b.raster = 0;
                b.beam = 0;
                ++b.frames;
            }
        }
    }
}

// Slots per second over `frames` frames.
inline double measure(Bare& b, uint32_t frames) {
    const uint32_t slots0 = b.slots;
    const auto start = std::chrono::steady_clock::now();
    run(b, frames);
    const auto stop = std::chrono::steady_clock::now();
    return static_cast<double>(b.slots - slots0) / std::chrono::duration<double>(stop - start).count();
}

inline std::unique_ptr<Bare> make_bare() {
    auto b = std::make_unique<Bare>();
    for (int i = 0; i < 0x10000; ++i) b->ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    for (int i = 0; i < kFrameWidth; ++i) b->line[i] = static_cast<uint8_t>(i / 8);
    return b;
}

}  // namespace limit_loop
