// MemoryBus decoder: the 16-bit address space as the CPU, the Monitor and the
// file manager see it. RAM, four ROM banks of two 16 KB halves, the processor
// port, the $FD10 and $FD30 latches, the bank-select page, the TIA ports of the
// two drives and the TED registers.
//
// The common case (RAM, ROM) is inline; the I/O pages go out of line. The
// TED's own video fetches bypass this decoder and read RAM directly. Stack
// accesses of the CPU bypass it as well.
#pragma once
#include <cstdint>

#include "core/machine.h"

void memory_power_on(Machine& m);

// Select ROM banks as a write to $FDD0 + n does, then tell the TED.
void select_rom_banks(Machine& m, uint8_t n);

inline bool rom_visible(const Machine& m) { return (m.ted.reg[0x13] & 0x01) != 0; }
inline void set_rom_visible(Machine& m, bool visible) {
    m.ted.reg[0x13] = static_cast<uint8_t>((m.ted.reg[0x13] & 0xFE) | (visible ? 1 : 0));
}

uint8_t read_io(Machine& m, uint16_t addr);              // $0000-$0001, $FD00-$FF1F
void write_io(Machine& m, uint16_t addr, uint8_t value); // $0000-$0001, $FD00-$FF3F
void write_watched(Machine& m, uint16_t addr, uint8_t value);

inline uint8_t read_byte(Machine& m, uint16_t addr) {
    MemoryBus& b = m.mem;
    if (addr < 0x8000) {
        if (addr >= 2) return b.ram[addr];
        return read_io(m, addr);
    }
    if (addr < 0xFD00) {
        if (!rom_visible(m)) return b.ram[addr];
        if (addr < 0xC000) return b.rom[b.low_bank * 2][addr - 0x8000];
        if (addr >= 0xFC00) return b.rom[1][addr - 0xC000];  // always the KERNAL
        return b.rom[b.high_bank * 2 + 1][addr - 0xC000];
    }
    if (addr >= 0xFF20) {
        if (!rom_visible(m)) return b.ram[addr];
        return b.rom[b.high_bank * 2 + 1][addr - 0xC000];
    }
    return read_io(m, addr);
}

inline void write_byte(Machine& m, uint16_t addr, uint8_t value) {
    if (m.mem.watch_armed) {
        write_watched(m, addr, value);
        return;
    }
    if (addr >= 2 && addr < 0xFD00) {
        m.mem.ram[addr] = value;
        return;
    }
    write_io(m, addr, value);
}
