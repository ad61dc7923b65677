// MemoryBus state: RAM, the ROM images and the banking and latch registers.
// The decoder itself is in bus.h.
#pragma once
#include <cstdint>

constexpr uint32_t kRamSize = 0x10000;
constexpr uint32_t kRomHalfSize = 0x4000;
constexpr int kRomBanks = 4;

struct MemoryBus {
    uint8_t ram[kRamSize];
    // index = bank * 2 + half; half 0 is seen at $8000-$BFFF, half 1 at $C000-$FFFF
    uint8_t rom[kRomBanks * 2][kRomHalfSize];
    uint8_t low_bank;           // 0-3: bank seen at $8000-$BFFF
    uint8_t high_bank;          // 0-3: bank seen at $C000-$FFFF (not $FC00-$FCFF)
    uint8_t last_bank_write;    // low nibble of the last $FDD0-$FDDF address written
    uint8_t port_ddr;           // $0000
    uint8_t port_latch;         // $0001
    uint8_t latch_fd10;         // user-port latch
    uint8_t latch_fd30;         // keyboard row-select latch
    bool watch_armed;           // Monitor watchpoints: compare every write with stop_list
};
