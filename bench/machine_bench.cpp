// The whole machine: TED slots with the display on and the CPU slices they
// grant, run as the main loop runs them, unthrottled on the headless host's
// virtual clock (which also runs the sound subsystem's timer tick every 24
// slots). The loop is the main loop's own (run_frames). The workload keeps a text screen with bad lines busy and takes a
// raster interrupt twice per frame and a timer interrupt about twice.
// Figures: emulated slots per second and the real-time factor (886,724
// slots = one emulated second) with the sound off (mode none, nothing
// rendered), and the real-time factor with the TED's voices playing a tone
// and a noise, rendered at 48 kHz as the desktop renders them, and what the
// sound costs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bus.h"
#include "core/loop.h"
#include "core/machine.h"
#include "host/audio_render.h"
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

// The desktop's sound path without a device: every tick rendered, the
// samples dropped.
class RenderingHost : public HeadlessHost {
public:
    void wait_for_budget(Machine& m) override {
        timer_tick(m, *this);
        int16_t samples[AudioRender::kMaxSamplesPerCall];
        render_.tick(m, samples);
    }
    void opl_write(uint8_t reg, uint8_t value) override { render_.opl_write(reg, value); }

private:
    AudioRender render_{AudioRender::kDefaultRate, 32};  // batched as the SDL host renders
};

// Voice 1 at F = 1000 (4,618 Hz), voice 2 noise at F = 900, volume 8.
void play_tone_and_noise(Machine& m) {
    write_byte(m, 0xFF0E, 1000 & 0xFF);
    write_byte(m, 0xFF12, static_cast<uint8_t>((read_byte(m, 0xFF12) & 0xFC) | 1000 >> 8));
    write_byte(m, 0xFF0F, 900 & 0xFF);
    write_byte(m, 0xFF10, static_cast<uint8_t>((read_byte(m, 0xFF10) & 0xFC) | 900 >> 8));
    write_byte(m, 0xFF11, 0x58);
}

// Runs `frames` frames as the main loop does; returns emulated slots per second.
double measure_frames(Machine& m, Host& host, uint32_t frames) {
    const uint32_t slots0 = m.cycle_count;
    const auto start = std::chrono::steady_clock::now();
    run_frames(m, host, frames);
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    return static_cast<double>(m.cycle_count - slots0) / seconds;
}

}  // namespace

// A machine running the workload on a host, warmed up.
struct Rig {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    Host& host;
    Rig(Host& h, uint8_t sound_mode, bool playing) : host(h) {
        machine_power_on(*m);
        sound_switch_mode(*m, host, sound_mode);
        load_workload(*m);
        if (playing) play_tone_and_noise(*m);
        measure_frames(*m, host, 200);  // warm up; the program is set up after the first frame
    }
    bool ran() const { return m->mem.ram[0x0400] != 0; }
};

int main(int argc, char** argv) {
    // An optional frame count per measurement (default 1500, 30 emulated
    // seconds): short runs for profilers.
    const uint32_t frames = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1500;
    HeadlessHost quiet;
    Rig off_rig(quiet, kSoundModeNone, false);
    RenderingHost rendering;
    Rig ted_rig(rendering, kSoundModeTed, true);
    if (!off_rig.ran() || !ted_rig.ran()) {
        std::fprintf(stderr, "machine_bench: the workload's interrupts did not run\n");
        return 1;
    }
    // The best of eight runs each, the two taking turns: on a shared machine
    // a neighbour's load only ever slows a run down, and both see it alike.
    double off = 0, ted = 0;
    for (int i = 0; i < 8; ++i) {
        off = std::max(off, measure_frames(*off_rig.m, quiet, frames));
        ted = std::max(ted, measure_frames(*ted_rig.m, rendering, frames));
    }
    std::printf("machine_slots_per_second %.3e\n", off);
    std::printf("machine_realtime_factor %.1f\n", off / kMachineSlotsPerSecond);
    std::printf("machine_realtime_factor_ted_sound %.1f\n", ted / kMachineSlotsPerSecond);
    std::printf("ted_sound_cost_percent %.1f\n", 100.0 * (off / ted - 1.0));
    return 0;
}
