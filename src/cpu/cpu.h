// CpuCore: the 7501/8501 register file and the micro-step engine interface.
//
// The processor runs one bus cycle at a time: every cycle of every instruction
// is a micro-step that does that cycle's work (at most one bus access) and
// stores the step of the next cycle in `next_step`. The TED grants each slot
// its allowance in `slot_mode`; the main loop then calls run_cpu_slice.
// Steps are identified by small integers (StepId) so that `next_step` and the
// TED's `irq_marker` can be compared. The engine itself is in steps.h.
#pragma once
#include <cstdint>

struct Machine;

using StepId = uint16_t;

struct CpuCore {
    uint16_t PC;
    uint8_t A, X, Y, S, P;      // P keeps bit 5 set; bit 4 too unless the Monitor clears it
    StepId next_step;
    StepId irq_marker;          // next_step when a TED interrupt source fired
    uint16_t eff_addr;          // operand bytes / effective address of the instruction
    uint16_t indirect_addr;     // pointer of (zp,X), (zp),Y; target of JMP (ind)
    uint8_t rmw_data;           // byte of a read-modify-write, branch offset, H + 1 of SHA & co.
    int8_t slot_mode;           // allowance of the current TED slot: 0, 1, 2 or negative (halted)
    uint32_t monitor_cycle_count;  // cycles run through step_one_cycle
};

// The opcode fetch that starts every instruction: next_step equal to it means
// the CPU stands at an instruction boundary.
constexpr StepId kStepFetchOpcode = 0;
// end_of_instruction run as a cycle of its own (no bus access).
constexpr StepId kStepEndOfInstruction = 1;
// The first cycle of the interrupt entry sequence.
constexpr StepId kStepIrqFirst = 2;
// An irq_marker that matches no step.
constexpr StepId kNoStep = 0xFFFF;

// Register file at power-on (before the first reset): A $00, X $04, Y $07,
// S $FF, P $30, PC $0000, next step the opcode fetch, irq_marker matching nothing.
void cpu_power_on(CpuCore& cpu);

// True when the CPU stands at an instruction boundary.
bool cpu_at_boundary(const CpuCore& cpu);
// Make the next cycle an opcode fetch (machine reset).
void cpu_set_fetch(CpuCore& cpu);

// The irq_marker for an interrupt line that a CPU write raises in the step
// `writing` (a TED register write): the line is low from the next cycle on,
// so the poll of this instruction misses it when the write is in its last
// cycle or the one before. That is the step itself when it ends the
// instruction, else the step after it.
StepId irq_marker_for_write(StepId writing);

// True for the steps whose bus access is a write (memory write or stack push);
// false for kNoStep and any id outside the step table.
bool step_is_write_cycle(StepId id);
// Number of distinct micro-steps; ids run from 0 to cpu_step_count() - 1.
int cpu_step_count();

// Run the CPU for the current TED slot: slot_mode 1 one cycle, 2 two cycles,
// negative only a pending write cycle. slot_mode is left unchanged.
void run_cpu_slice(Machine& m);
// The Monitor's stepper: at most one cycle of the slot's allowance, counted in
// monitor_cycle_count (see the definition for halted slots).
void step_one_cycle(Machine& m);
