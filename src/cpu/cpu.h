// CpuCore: the 7501/8501 register file and the micro-step engine interface.
// PLACEHOLDER until the CPU lands: the register file is final, the engine is not.
#pragma once
#include <cstdint>

struct Machine;

using StepId = uint16_t;

struct CpuCore {
    uint16_t PC;
    uint8_t A, X, Y, S, P;
    StepId next_step;
    StepId irq_marker;          // next_step when a TED interrupt source fired
    uint16_t eff_addr;
    uint16_t indirect_addr;
    uint8_t rmw_data;
    int8_t slot_mode;           // allowance of the current TED slot: 0, 1, 2 or negative (halted)
    uint32_t monitor_cycle_count;
};

// Register file at power-on (before the first reset).
void cpu_power_on(CpuCore& cpu);

// True when the CPU stands at an instruction boundary.
bool cpu_at_boundary(const CpuCore& cpu);
// Make the next cycle an opcode fetch (machine reset).
void cpu_set_fetch(CpuCore& cpu);

void run_cpu_slice(Machine& m);
void step_one_cycle(Machine& m);
