// The CPU engine on the machine's bus: power-on, the per-slot dispatch and
// the Monitor's single stepper.
#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/machine_bus.h"
#include "cpu/steps.h"

// Sets the CPU's power-on state, answers questions about step ids from the compile-time step
// table, and runs the step engine on the machine.
void cpu_power_on(CpuCore& cpu) {
    cpu = CpuCore{};
    cpu.A = 0x00;
    cpu.X = 0x04;
    cpu.Y = 0x07;
    cpu.S = 0xFF;
    cpu.P = cpu::kFlag5 | cpu::kFlagB;
    cpu.PC = 0x0000;
    cpu.next_step = kStepFetchOpcode;
    cpu.irq_marker = kNoStep;
}

bool cpu_at_boundary(const CpuCore& cpu) { return cpu.next_step == kStepFetchOpcode; }

void cpu_set_fetch(CpuCore& cpu) { cpu.next_step = kStepFetchOpcode; }

// The range test comes first so that kNoStep never indexes the table.
bool step_is_write_cycle(StepId id) { return id < cpu::kStepCount && cpu::kIsWriteCycle[id]; }

int cpu_step_count() { return cpu::kStepCount; }

StepId irq_marker_for_write(StepId writing) {
    if (writing >= cpu::kStepCount) return writing;
    // A write in rmw_unchanged_eff gives the id of rmw_result_eff; write_eff has no successor, so
    // it gives its own id.
    const cpu::StepKey next = cpu::next_of(cpu::kStepList.keys[writing]);
    return next.valid() ? cpu::id_of(next) : writing;
}

void run_cpu_slice(Machine& m) { cpu::cpu_run_slice(m); }

void step_one_cycle(Machine& m) { cpu::cpu_step_one_cycle(m); }
