// CPU alone: emulated cycles per second on a mixed instruction workload, the
// CPU driven by run_cpu_slice at double clock as the main loop drives it. No
// TED slots run; the program lives in RAM below $8000.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/machine.h"

namespace {

// A loop of loads, stores and read-modify-writes in several addressing modes,
// arithmetic in binary and decimal mode, stack traffic, a subroutine call and
// taken and not-taken branches.
const uint8_t kProgram[] = {
    0xA2, 0x00,        // $1000 LDX #$00
    0xA0, 0x00,        //       LDY #$00
    0xBD, 0x00, 0x20,  // loop: LDA $2000,X
    0x69, 0x03,        //       ADC #$03
    0x9D, 0x00, 0x21,  //       STA $2100,X
    0xE6, 0x40,        //       INC $40
    0xB1, 0x42,        //       LDA ($42),Y
    0x45, 0x41,        //       EOR $41
    0x0A,              //       ASL A
    0x3E, 0x00, 0x22,  //       ROL $2200,X
    0x48,              //       PHA
    0x20, 0x40, 0x10,  //       JSR sub
    0x68,              //       PLA
    0xC9, 0x80,        //       CMP #$80
    0x90, 0x06,        //       BCC skip
    0xF8,              //       SED
    0xE9, 0x10,        //       SBC #$10
    0xD8,              //       CLD
    0x95, 0x50,        //       STA $50,X
    0xE8,              // skip: INX
    0xD0, 0xDC,        //       BNE loop
    0xC8,              //       INY
    0x4C, 0x04, 0x10,  //       JMP loop
};
const uint8_t kSubroutine[] = {
    0xA4, 0x43,  // $1040 sub: LDY $43
    0x88,        //       DEY
    0x84, 0x43,  //       STY $43
    0x29, 0x0F,  //       AND #$0F
    0xA8,        //       TAY
    0x60,        //       RTS
};

double run_once(Machine& m, uint64_t slots) {
    m.cpu.slot_mode = 2;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < slots; ++i) run_cpu_slice(m);
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    return static_cast<double>(slots * 2) / seconds;
}

}  // namespace

int main() {
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    for (size_t i = 0; i < sizeof kProgram; ++i) m->mem.ram[0x1000 + i] = kProgram[i];
    for (size_t i = 0; i < sizeof kSubroutine; ++i) m->mem.ram[0x1040 + i] = kSubroutine[i];
    for (int i = 0; i < 0x300; ++i) m->mem.ram[0x2000 + i] = static_cast<uint8_t>(i * 7);
    m->mem.ram[0x42] = 0xF0;  // ($42),Y points at $20F0: crosses a page for Y >= $10
    m->mem.ram[0x43] = 0x20;
    m->ted.reg[0x09] = 0;  // no interrupt request
    m->cpu.PC = 0x1000;
    cpu_set_fetch(m->cpu);

    // The best of several runs: the figure is the CPU's speed, not the noise
    // of other processes on the host.
    run_once(*m, 20'000'000);  // warm up
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        const double rate = run_once(*m, 50'000'000);
        if (rate > best) best = rate;
    }
    std::printf("cpu_cycles_per_second %.3e\n", best);
    return 0;
}
