// Shared helpers of the CPU tests: a bare CPU on the flat test bus.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "cpu/flat_bus.h"

namespace cpu_test {

inline std::unique_ptr<FlatBus> flat_cpu() {
    auto b = std::make_unique<FlatBus>();
    flat_power_on(*b);
    return b;
}

// Bytes at addr, PC = addr, at an instruction boundary.
inline void load(FlatBus& b, uint16_t addr, std::initializer_list<uint8_t> bytes) {
    uint16_t a = addr;
    for (uint8_t v : bytes) b.ram[a++] = v;
    b.cpu.PC = addr;
    b.cpu.next_step = kStepFetchOpcode;
}

inline std::string hex(unsigned v, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 0xF];
    return "$" + s;
}

}  // namespace cpu_test
