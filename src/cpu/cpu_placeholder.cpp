// PLACEHOLDER CPU: no instructions execute yet. Replaced by the real step engine.
#include "cpu/cpu.h"

#include "core/machine.h"

namespace {
constexpr StepId kFetchOpcode = 0;
constexpr StepId kNoStep = 0xFFFF;
}

void cpu_power_on(CpuCore& cpu) {
    // Zeroes the fields not set below, PC and the cycle count included.
    cpu = CpuCore{};
    cpu.A = 0x00; cpu.X = 0x04; cpu.Y = 0x07; cpu.S = 0xFF; cpu.P = 0x30;
    cpu.next_step = kFetchOpcode;
    cpu.irq_marker = kNoStep;
}

bool cpu_at_boundary(const CpuCore& cpu) { return cpu.next_step == kFetchOpcode; }
void cpu_set_fetch(CpuCore& cpu) { cpu.next_step = kFetchOpcode; }

void run_cpu_slice(Machine&) {}
void step_one_cycle(Machine& m) {
    // Zero and negative allowances change nothing, so a halted slot adds no cycle; an allowance of
    // 2 takes two calls to use up.
    if (m.cpu.slot_mode > 0) {
        --m.cpu.slot_mode;
        ++m.cpu.monitor_cycle_count;
    }
}
