// MemoryBus: the I/O pages of the decoder and the bank-select page.
#include "core/bus.h"

#include <cstring>

// Leaves the ROM images alone; machine_power_on fills them right afterwards.
void memory_power_on(Machine& m) {
    MemoryBus& b = m.mem;
    std::memset(b.ram, 0, sizeof b.ram);
    b.low_bank = 0;
    b.high_bank = 0;
    b.last_bank_write = 0;
    b.port_ddr = 0x0F;
    b.port_latch = 0xC8;
    b.latch_fd10 = 0xFF;
    b.latch_fd30 = 0xFF;
    b.watch_armed = false;
}

// Bits 0-1 of n pick the low bank and bits 2-3 the high one: n = 6 gives low bank 2 (rom[4]) and
// high bank 1 (rom[3]).
void select_rom_banks(Machine& m, uint8_t n) {
    m.mem.last_bank_write = n & 0x0F;
    m.mem.low_bank = n & 3;
    m.mem.high_bank = (n >> 2) & 3;
    bank_changed(m);
}

namespace {

// A data byte (port A) moving on a drive's port: the frame it moved in, for
// the host's drive light. Returns the unit.
int note_port_byte(Machine& m, int unit, uint16_t addr) {
    if ((addr & 7) == 0) m.run.drive_byte_frame[unit] = m.frame_count;
    return unit;
}

}  // namespace

uint8_t read_io(Machine& m, uint16_t addr) {
    MemoryBus& b = m.mem;
    if (addr == 0x0000) return b.port_ddr & 0xDF;  // bit 5 always reads 0
    if (addr == 0x0001) {
        tape_port_read(m);
        // bits 6 and 7 read 1 where they are inputs; the latch keeps it
        b.port_latch |= static_cast<uint8_t>(~b.port_ddr & 0xC0);
        return b.port_latch;
    }
    switch (addr >> 8) {
    case 0xFD:
        switch (addr & 0xF0) {
        case 0x10:
            // bit 2 is the cassette-sense line: low while PLAY is down
            return m.keyboard.play ? (b.latch_fd10 & 0xFB) : b.latch_fd10;
        case 0x30:
            return b.latch_fd30;
        default:
            return 0xFF;
        }
    case 0xFE:
        if (addr >= 0xFEE0) return tia_read(m, note_port_byte(m, 0, addr), addr & 7);
        if (addr >= 0xFEC0) return tia_read(m, note_port_byte(m, 1, addr), addr & 7);
        return 0xFF;
    case 0xFF:
        return ted_read(m, static_cast<uint8_t>(addr & 0x1F));
    }
    return 0xFF;
}

void write_io(Machine& m, uint16_t addr, uint8_t value) {
    MemoryBus& b = m.mem;
    if (addr == 0x0000) {
        b.port_ddr = value;
        return;
    }
    if (addr == 0x0001) {
        uint8_t old = b.port_latch;
        uint8_t now = static_cast<uint8_t>(old ^ ((value ^ old) & b.port_ddr));
        b.port_latch = now;
        if (now != old) tape_port_write(m, old, static_cast<uint8_t>(now ^ old));
        return;
    }
    if (addr < 0xFD00) {
        b.ram[addr] = value;
        return;
    }
    switch (addr >> 8) {
    case 0xFD:
        switch (addr & 0xF0) {
        case 0x10: b.latch_fd10 = value; break;
        case 0x30: b.latch_fd30 = value; break;
        case 0xD0: select_rom_banks(m, static_cast<uint8_t>(addr & 0x0F)); break;
        default: break;  // unmapped: dropped
        }
        return;
    case 0xFE:
        if (addr >= 0xFEE0) tia_write(m, note_port_byte(m, 0, addr), addr & 7, value);
        else if (addr >= 0xFEC0) tia_write(m, note_port_byte(m, 1, addr), addr & 7, value);
        return;
    default:  // $FFxx
        if (addr < 0xFF20) ted_write(m, static_cast<uint8_t>(addr & 0x1F), value);
        else if (addr == 0xFF3E) set_rom_visible(m, true);
        else if (addr == 0xFF3F) set_rom_visible(m, false);
        else b.ram[addr] = value;
        return;
    }
}

// The Monitor is called before the store, while RAM still holds the old byte. Calling write_byte
// here would recurse as long as watch_armed is set.
void write_watched(Machine& m, uint16_t addr, uint8_t value) {
    monitor_write_watch(m, addr);
    if (addr >= 2 && addr < 0xFD00) m.mem.ram[addr] = value;
    else write_io(m, addr, value);
}
