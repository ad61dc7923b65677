// The step engine compiled for the flat test bus.
#include "cpu/flat_bus.h"

#include <cstring>

#include "cpu/steps.h"

namespace cpu {

// Binds the step engine to a plain RAM array, so the same micro-steps run without the machine.
// Reads and writes, stack included, pass through record; the flat_ functions set up the state and
// drive the engine by cycle, slice or instruction.
template <>
struct CpuBus<FlatBus> {
    static void record(FlatBus& b, uint16_t addr, uint8_t v, bool write) {
        if (!b.log_enabled) return;
        // The count goes on past the capacity: after 65 accesses it is 65, with 64 entries stored.
        if (b.log_count < FlatBus::kLogCapacity) b.log[b.log_count] = FlatBusAccess{addr, v, write};
        ++b.log_count;
    }
    static uint8_t read(FlatBus& b, uint16_t addr) {
        const uint8_t v = b.ram[addr];
        record(b, addr, v, false);
        return v;
    }
    static void write(FlatBus& b, uint16_t addr, uint8_t v) {
        b.ram[addr] = v;
        record(b, addr, v, true);
    }
    static uint8_t stack_read(FlatBus& b, uint8_t s) { return read(b, static_cast<uint16_t>(0x100 + s)); }
    static void stack_write(FlatBus& b, uint8_t s, uint8_t v) { write(b, static_cast<uint16_t>(0x100 + s), v); }
    static bool irq_line(FlatBus& b) { return b.irq_line; }
    static void jam(FlatBus& b) {
        ++b.jam_count;
        // Taken straight from RAM, so fetching the vector adds nothing to the log.
        b.cpu.PC = static_cast<uint16_t>(b.ram[0xFFFC] | b.ram[0xFFFD] << 8);
        b.cpu.next_step = kStepFetchOpcode;
    }
};

}  // namespace cpu

void flat_power_on(FlatBus& b) {
    std::memset(&b, 0, sizeof b);
    cpu_power_on(b.cpu);
    b.log_enabled = true;
}

void flat_clear_log(FlatBus& b) { b.log_count = 0; }

void flat_raise_irq(FlatBus& b) {
    // Raising a line that is already high keeps the earlier marker.
    if (!b.irq_line) b.cpu.irq_marker = b.cpu.next_step;
    b.irq_line = true;
}

void flat_run_step(FlatBus& b) { cpu::run_next_step(b); }

void flat_run_slice(FlatBus& b) { cpu::cpu_run_slice(b); }

void flat_step_one_cycle(FlatBus& b) { cpu::cpu_step_one_cycle(b); }

int flat_run_instruction(FlatBus& b) {
    int cycles = 0;
    // The test follows the step because next_step normally starts as the opcode fetch, which would
    // end the loop at once.
    do {
        cpu::run_next_step(b);
        ++cycles;
    } while (b.cpu.next_step != kStepFetchOpcode && b.cpu.next_step != kStepIrqFirst);
    return cycles;
}
