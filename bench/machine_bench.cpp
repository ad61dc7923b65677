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
#include <optional>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/loop.h"
#include "core/machine.h"
#include "host/audio_render.h"
#include "host/headless/headless_host.h"
#include "input/input.h"
#include "input/typing.h"
#include "limit_loop.h"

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

// The raster workload.
// $1000 SEI
//       LDA #$3B  STA $FF06   ; bitmap mode, 25 rows, display on
//       LDA #$08  STA $FF07   ; 40 columns, hires
//       LDA $FF12  AND #$C3  ORA #$08  STA $FF12   ; bitmap at $2000
//       LDA #$00  STA $FF0B   ; raster compare line 0
//       LDA #$02  STA $FF0A   ; raster interrupt
//       LDA $FF09 STA $FF09
//       LDA #$58  STA $FF11   ; voice 1 and noise, volume 8
//       CLI
// main: LDX #$00
// m1:   INC $2000,X                  ; the bitmap, a page per pass
//       STX $FF0E                    ; voice 1 frequency
//       TXA  EOR #$55  STA $FF0F     ; voice 2 frequency
//       INX  BNE m1
//       LDA m1+2  CLC  ADC #$01  AND #$1F  ORA #$20  STA m1+2   ; next page of $2000-$3FFF
//       JMP main
const uint8_t kRasterMain[] = {
    0x78,
    0xA9, 0x3B, 0x8D, 0x06, 0xFF,
    0xA9, 0x08, 0x8D, 0x07, 0xFF,
    0xAD, 0x12, 0xFF, 0x29, 0xC3, 0x09, 0x08, 0x8D, 0x12, 0xFF,
    0xA9, 0x00, 0x8D, 0x0B, 0xFF,
    0xA9, 0x02, 0x8D, 0x0A, 0xFF,
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF,
    0xA9, 0x58, 0x8D, 0x11, 0xFF,
    0x58,
    0xA2, 0x00,                          // $102B main
    0xFE, 0x00, 0x20,                    // $102D m1
    0x8E, 0x0E, 0xFF,
    0x8A, 0x49, 0x55, 0x8D, 0x0F, 0xFF,
    0xE8, 0xD0, 0xF1,
    0xAD, 0x2F, 0x10, 0x18, 0x69, 0x01, 0x29, 0x1F, 0x09, 0x20, 0x8D, 0x2F, 0x10,
    0x4C, 0x2B, 0x10,
};

// $1100 irq: PHA
//            LDA $FF09  STA $FF09         ; acknowledge
//            INC $FF15  INC $FF19         ; background and border colours
//            LDA $FF0B  CLC  ADC #$08  STA $FF0B   ; 8 lines further down
//            INC $0400
//            PLA  RTI
const uint8_t kRasterIrq[] = {
    0x48,
    0xAD, 0x09, 0xFF, 0x8D, 0x09, 0xFF,
    0xEE, 0x15, 0xFF, 0xEE, 0x19, 0xFF,
    0xAD, 0x0B, 0xFF, 0x18, 0x69, 0x08, 0x8D, 0x0B, 0xFF,
    0xEE, 0x00, 0x04,
    0x68, 0x40,
};

// Loads a program at $1000 and its interrupt handler at $1100 with RAM
// visible, and resets into it.
void load_program(Machine& m, const uint8_t* main, size_t main_size, const uint8_t* irq, size_t irq_size) {
    std::memcpy(&m.mem.ram[0x1000], main, main_size);
    std::memcpy(&m.mem.ram[0x1100], irq, irq_size);
    write_byte(m, 0xFF3F, 0);  // RAM visible: the vectors below are the program's
    m.mem.ram[0xFFFC] = 0x00;
    m.mem.ram[0xFFFD] = 0x10;
    m.mem.ram[0xFFFE] = 0x00;
    m.mem.ram[0xFFFF] = 0x11;
    machine_reset(m);
}

void load_workload(Machine& m) { load_program(m, kMain, sizeof kMain, kIrq, sizeof kIrq); }
void load_raster(Machine& m) { load_program(m, kRasterMain, sizeof kRasterMain, kRasterIrq, sizeof kRasterIrq); }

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
    const uint32_t target = m.frame_count + frames;
    const auto start = std::chrono::steady_clock::now();
    while (m.frame_count < target) {
        run_frames(m, host, target - m.frame_count);
        m.loop_continuation = LoopContinuation::run_slot;  // nothing here asks for more than the next slot
    }
    const auto stop = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(stop - start).count();
    return static_cast<double>(m.cycle_count - slots0) / seconds;
}

// The BASIC workload: the firmware booted, the program typed in and run.
constexpr char kBasicProgram[] = "10 FOR I=1 TO 30000:POKE 65305,I AND 127:NEXT:GOTO 10\rRUN\r";

bool type_in(Machine& m, Host& host, const char* text) {
    uint32_t frame = m.frame_count + 1;
    std::vector<TimedCode> codes;
    std::string error;
    if (!type_text(text, frame, codes, error)) return false;
    size_t i = 0;
    while (i < codes.size()) {
        measure_frames(m, host, 1);
        while (i < codes.size() && codes[i].frame <= m.frame_count) keyboard_interrupt(m, codes[i++].code);
    }
    measure_frames(m, host, kTypeGapFrames);
    return true;
}

enum class Workload { bench, raster, basic };

}  // namespace

// A machine running a workload on a host, warmed up.
struct Rig {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    Host& host;
    Workload workload;
    Rig(Host& h, uint8_t sound_mode, bool playing, Workload w = Workload::bench) : host(h), workload(w) {
        machine_power_on(*m);
        sound_switch_mode(*m, host, sound_mode);
        if (w == Workload::basic) {
            machine_reset(*m);
            measure_frames(*m, host, 120);  // the firmware's start-up
            typed = type_in(*m, host, kBasicProgram);
            m->mem.ram[0x0400] = 0;
        } else {
            if (w == Workload::raster) load_raster(*m);
            else load_workload(*m);
            if (playing) play_tone_and_noise(*m);
        }
        measure_frames(*m, host, 200);  // warm up; the program is set up after the first frame
    }
    // Whether the workload does what it is meant to: the interrupts ran, or
    // the BASIC loop writes the border colour.
    bool ran() {
        if (workload != Workload::basic) return m->mem.ram[0x0400] != 0;
        if (!typed) return false;
        const uint8_t before = m->ted.reg[0x19];
        measure_frames(*m, host, 20);
        return m->ted.reg[0x19] != before;
    }
    bool typed = true;
};

int main(int argc, char** argv) {
    // An optional frame count per measurement (default 1500, 30 emulated
    // seconds): short runs for profilers. An optional second argument names
    // one workload to run alone (bench, basic, raster, limit).
    const uint32_t frames = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1500;
    const std::string only = argc > 2 ? argv[2] : "";
    const bool all = only.empty();
    // Only the rigs a run measures are set up (a profile then shows that
    // workload alone).
    const bool want_bench = all || only == "bench";
    const bool want_basic = all || only == "basic";
    const bool want_raster = all || only == "raster";
    HeadlessHost quiet;
    RenderingHost rendering, basic_host, raster_host;
    std::optional<Rig> off_rig, ted_rig, basic_rig, raster_rig;
    if (want_bench) {
        off_rig.emplace(quiet, kSoundModeNone, false);
        ted_rig.emplace(rendering, kSoundModeTed, true);
    }
    if (want_basic) basic_rig.emplace(basic_host, kSoundModeTed, false, Workload::basic);
    if (want_raster) raster_rig.emplace(raster_host, kSoundModeTed, false, Workload::raster);
    if ((off_rig && !off_rig->ran()) || (ted_rig && !ted_rig->ran()) || (raster_rig && !raster_rig->ran())) {
        std::fprintf(stderr, "machine_bench: the workload's interrupts did not run\n");
        return 1;
    }
    if (basic_rig && !basic_rig->ran()) {
        std::fprintf(stderr, "machine_bench: the BASIC program does not run\n");
        return 1;
    }
    auto bare = limit_loop::make_bare();
    // The best of eight runs each, all taking turns: on a shared machine
    // a neighbour's load only ever slows a run down, and all see it alike.
    double off = 0, ted = 0, basic = 0, raster = 0, limit = 0;
    for (int i = 0; i < 8; ++i) {
        if (want_bench) {
            off = std::max(off, measure_frames(*off_rig->m, quiet, frames));
            ted = std::max(ted, measure_frames(*ted_rig->m, rendering, frames));
        }
        if (want_basic) basic = std::max(basic, measure_frames(*basic_rig->m, basic_host, frames));
        if (want_raster) raster = std::max(raster, measure_frames(*raster_rig->m, raster_host, frames));
        if (all || only == "limit") limit = std::max(limit, limit_loop::measure(*bare, frames));
    }
    const double second = kMachineSlotsPerSecond;
    std::printf("machine_slots_per_second %.3e\n", off);
    std::printf("machine_realtime_factor %.1f\n", off / second);
    std::printf("machine_realtime_factor_ted_sound %.1f\n", ted / second);
    std::printf("ted_sound_cost_percent %.1f\n", off > 0 ? 100.0 * (off / ted - 1.0) : 0.0);
    std::printf("machine_realtime_factor_basic %.1f\n", basic / second);
    std::printf("machine_realtime_factor_raster %.1f\n", raster / second);
    std::printf("limit_realtime_factor %.1f\n", limit / second);
    if (limit > 0) {
        std::printf("machine_of_limit %.2f\n", off / limit);
        std::printf("basic_of_limit %.2f\n", basic / limit);
        std::printf("raster_of_limit %.2f\n", raster / limit);
    }
    return 0;
}
