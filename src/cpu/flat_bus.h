// The bare CPU on a flat, fully writable 64 KB RAM: no ROM, no I/O, every
// access (stack included) logged with its address, value and direction. Used
// by the CPU's reference tests and the published functional test images, which
// need all 64 KB as RAM. The interrupt line is a plain flag; a JAM opcode is
// counted and resets the CPU as the machine reset does (PC from $FFFC/$FFFD,
// registers kept).
#pragma once
#include <cstdint>

#include "cpu/cpu.h"

struct FlatBusAccess {
    uint16_t addr;
    uint8_t value;
    bool write;
};

struct FlatBus {
    static constexpr int kLogCapacity = 64;

    CpuCore cpu;
    uint8_t ram[0x10000];
    bool irq_line;
    bool log_enabled;
    int log_count;              // accesses since the last clear; only the first kLogCapacity are kept
    FlatBusAccess log[kLogCapacity];
    uint32_t jam_count;
};

// CPU power-on state, RAM cleared, interrupt line low, logging on.
void flat_power_on(FlatBus& b);
void flat_clear_log(FlatBus& b);
// Raise the interrupt line as the TED does between two cycles: the line goes
// high and, when it was low, irq_marker takes the CPU's next_step.
void flat_raise_irq(FlatBus& b);
// One CPU cycle: run next_step.
void flat_run_step(FlatBus& b);
// As run_cpu_slice and step_one_cycle on the machine.
void flat_run_slice(FlatBus& b);
void flat_step_one_cycle(FlatBus& b);
// Run the instruction (or interrupt sequence) that next_step starts, up to the
// next opcode fetch or the entry of the interrupt sequence; returns the cycles.
int flat_run_instruction(FlatBus& b);
