// The whole machine: TED slots with the display on and the CPU slices they
// grant, run as the main loop runs them, unthrottled on the headless host's
// virtual clock (which also runs the sound subsystem's timer tick every 24
// slots). The loop is the main loop's own (run_frames). The workload keeps a text screen with bad lines busy and takes a
// raster interrupt twice per frame and a timer interrupt about twice.
// Figures: emulated slots per second and the real-time factor
// (894,886 slots = one emulated second).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bus.h"
#include "core/loop.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"

namespace {

// $1000 SEI
//       LDA #$1B  STA $FF06   ; 25 rows, display on
//       LDA #$08  STA $FF07   ; 40 columns
//       LDA #$00  STA $FF00   ; timer 1: $2000 slots
//       LDA #$20  STA $FF01
//       LDA #50   STA $FF0B   ; raster compare line 50
//       LDA #$0A  STA $FF0A   ; raster and timer 1 interrupts
//       LDA $FF09 STA $FF09
//       CLI
// main: LDX #$00
// m1:   LDA $0C00,X  CLC  ADC #$01  STA $0C00,X   ; change every character
//       INC $0800,X                                ; and every attribute
//       INX  BNE m1
//       JMP main
const uint8_t kMain[] = {
    0x78,
    0xA9, 0x1B, 0x8D, 0x06, 0xFF,
    0xA9, 0x08, 0x8D, 0x07, 0xFF,
    0xA9, 0x00, 0x8D, 0x00, 0xFF,
    0xA9, 0x20, 0x8D, 0x01, 0xFF,
    0xA9, 50, 0x8D, 0x0B, 0xFF,
    0xA9, 0x0A, 0x8D, 0x0A, 0xFF,
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF,
    0x58,
    0xA2, 0x00,                          // $1026 main
    0xBD, 0x00, 0x0C, 0x18, 0x69, 0x01,  // $1028 m1
    0x9D, 0x00, 0x0C, 0xFE, 0x00, 0x08,
    0xE8, 0xD0, 0xF1,
    0x4C, 0x26, 0x10,
};

// $1100 irq: PHA  TXA  PHA
//            LDA $FF09  STA $FF09       ; acknowledge
//            AND #$02  BEQ timer
//            INC $FF19                  ; raster: next border colour
//            LDA $FF0B  EOR #$80  STA $FF0B   ; lines 50 and 178 in turn
//     timer: INC $0400
//            PLA  TAX  PLA  RTI
const uint8_t kIrq[] = {
    0x48, 0x8A, 0x48,
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF,
    0x29, 0x02, 0xF0, 0x0B,
    0xEE, 0x19, 0xFF,
    0xAD, 0x0B, 0xFF, 0x49, 0x80, 0x8D, 0x0B, 0xFF,
    0xEE, 0x00, 0x04,
    0x68, 0xAA, 0x68, 0x40,
};

void load_workload(Machine& m) {
    std::memcpy(&m.mem.ram[0x1000], kMain, sizeof kMain);
    std::memcpy(&m.mem.ram[0x1100], kIrq, sizeof kIrq);
    write_byte(m, 0xFF3F, 0);  // RAM visible: the vectors below are the program's
    m.mem.ram[0xFFFC] = 0x00;
    m.mem.ram[0xFFFD] = 0x10;
    m.mem.ram[0xFFFE] = 0x00;
    m.mem.ram[0xFFFF] = 0x11;
    machine_reset(m);
}

// Runs `frames` frames as the main loop does; returns emulated slots per second.
double measure_frames(Machine& m, HeadlessHost& host, uint32_t frames) {
    const uint32_t slots0 = m.cycle_count;
    const auto start = std::chrono::steady_clock::now();
    run_frames(m, host, frames);
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    return static_cast<double>(m.cycle_count - slots0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    // An optional frame count per measurement (default 1500, 30 emulated
    // seconds): short runs for profilers.
    const uint32_t frames = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1500;
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    load_workload(*m);
    HeadlessHost host;

    measure_frames(*m, host, 200);  // warm up; the program is set up after the first frame
    if (m->mem.ram[0x0400] == 0) {
        std::fprintf(stderr, "machine_bench: the workload's interrupts did not run\n");
        return 1;
    }
    // The best of six: on a shared machine a neighbour's load only ever slows a run down.
    double best = 0;
    for (int i = 0; i < 6; ++i) {
        const double rate = measure_frames(*m, host, frames);
        if (rate > best) best = rate;
    }
    std::printf("machine_slots_per_second %.3e\n", best);
    std::printf("machine_realtime_factor %.1f\n", best / kSlotsPerSecond);
    return 0;
}
