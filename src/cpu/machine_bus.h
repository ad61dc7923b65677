// The CPU's view of the machine: bus accesses through the MemoryBus decoder
// (its RAM and ROM paths inline), stack accesses straight to RAM page 1, the
// TED's interrupt line as the $FF09 image, and JAM as the machine reset.
#pragma once
#include <cstdint>

#include "core/bus.h"
#include "core/control.h"
#include "core/machine.h"
#include "cpu/steps.h"

namespace cpu {

template <>
struct CpuBus<Machine> {
    static uint8_t read(Machine& m, uint16_t addr) { return read_byte(m, addr); }
    static void write(Machine& m, uint16_t addr, uint8_t v) { write_byte(m, addr, v); }
    static uint8_t stack_read(Machine& m, uint8_t s) { return m.mem.ram[0x100 + s]; }
    static void stack_write(Machine& m, uint8_t s, uint8_t v) { m.mem.ram[0x100 + s] = v; }
    static bool irq_line(Machine& m) { return (m.ted.reg[0x09] & 0x80) != 0; }
    [[noreturn]] static void jam(Machine&) { jump_to_reset(); }
};

}  // namespace cpu
