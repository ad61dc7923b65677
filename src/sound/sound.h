// Sound: the TED's two voices and the host timer tick.
//
// Four sound modes, chosen by host_config bits 0-1. Mode 3, TED, generates
// the voices as the chip does: two 10-bit counters clocked at a quarter of
// the slot rate, square outputs, a noise generator, volume and D/A mode,
// every register write taking effect at its slot (ted_sound.cpp). Modes 0
// (PC-speaker model) and 1 (OPL2 FM chip) instead reprogram a PC sound
// device at each register write; mode 2 is silent. Each mode is a
// SoundDriver, a table of seven operations.
//
// The timer tick comes kTimerTickHz times a second and feeds the slot budget
// with slots_per_tick slots (24 at 100 %: 886,724 slots a second, a PAL
// machine's single-clock rate); it drives the speaker model and counts host
// time.
//
// In:  register writes from the TED (sound_write), ticks from the host.
// Out: m.sound.speaker_out, the one-bit speaker level of the last tick, which
//      the host reads after each timer_tick; OPL register writes, queued in
//      the Machine and handed to Host::opl_write at the next tick; the TED
//      voices' output level as slot-stamped steps in m.sound.ted, which the
//      host's audio render reads (running the voices up to now first).
// Not emulated: the analogue output stage beyond a DC-blocking high-pass
// (the host's render).
#pragma once
#include <cstdint>

struct Machine;
class Host;

// Real speed: a PAL Plus/4 runs 886,724 single-clock cycles (slots) a
// second; at 100 % a timer tick grants 24 of them, so the ticks come
// 886,724 / 24 = 36,946.8 times a second.
constexpr uint32_t kMachineSlotsPerSecond = 886724;
constexpr uint32_t kSlotsPerTickAtFullSpeed = 24;
constexpr double kTimerTickHz = static_cast<double>(kMachineSlotsPerSecond) / kSlotsPerTickAtFullSpeed;
// The tick phase runs 0..kTickPhaseWrap and places the speaker's volume
// gate (tick_phase AND 15).
constexpr uint16_t kTickPhaseWrap = 0x800;

// PC-speaker model: periods and phases in timer ticks.
struct SpeakerState {
    uint8_t speaker_active;     // init +1, silence -1; sounds only while not 0
    uint16_t P1, H1, Q1;        // voice 1: period, half period, phase
    uint16_t P2, T2, S2, Q2;    // voice 2: period, threshold, noise step, phase
    uint8_t V;                  // gated volume 0-8
};

// OPL2 register writes on their way to the host's chip.
struct OplWrite {
    uint8_t reg;
    uint8_t value;
};
constexpr int kOplQueueSize = 256;

struct FmState {
    uint8_t saved_b0;           // block and F-number high of channel 0, key bit clear
    uint8_t saved_b7;           // the same for channel 7
    uint8_t image[256];         // the last value written to each chip register
    OplWrite queue[kOplQueueSize];
    uint16_t queue_count;
    bool queue_overflow;        // writes were lost: the host gets the whole image
};

// TED voices. Each counter counts up once per voice clock (every fourth
// slot); passing 1023 it reloads from its frequency register and toggles the
// voice's square output. Voice 2's overflows also step the noise generator,
// an 8-bit polynomial counter with a maximal 255-state sequence.
// The output level is volume (0-8) x the number of voices high (0-2).
constexpr int kTedStepRing = 512;           // a power of two
struct TedStep {
    uint32_t slot;              // cycle_count of the slot the level starts at
    uint8_t level;              // 0..16
};
struct TedSoundState {
    bool active;                // the TED set is the active one
    uint8_t clock_phase;        // slots since the last voice clock, 0..3
    uint16_t count[2];          // the voices' counters, below 1024
    uint16_t reload[2];         // F1, F2 in effect
    uint8_t square[2];          // the square outputs, 0 or 1
    uint8_t noise_index;        // place in the noise sequence, 0..254
    uint8_t control;            // $FF11 in effect
    uint8_t level;              // the output level now
    uint32_t slot;              // cycle_count the voices have reached
    uint32_t tick_start_slot;   // cycle_count at the timer tick before the last one
    uint32_t tick_end_slot;     // cycle_count at the last timer tick
    // Every level change, in order; the host reads them after each tick and
    // keeps its own read position (a reader that falls behind by more than
    // the ring takes the level of now).
    TedStep steps[kTedStepRing];
    uint32_t steps_written;
};

struct SoundState {
    uint8_t active_set;         // index of the active SoundDriver set (the sound mode)
    uint16_t tick_phase;        // 0..kTickPhaseWrap, +1 per tick
    bool speaker_out;           // speaker line after the last tick
    SpeakerState speaker;
    FmState fm;
    TedSoundState ted;
};

// A SoundDriver: the seven operations in their fixed order. The register
// operations receive the written byte; the TED register image holds it already.
using SoundControlOp = void (*)(Machine&);
using SoundWriteOp = void (*)(Machine&, uint8_t value);
struct SoundDriver {
    SoundControlOp init;
    SoundControlOp silence;
    SoundWriteOp write_ff0e;
    SoundWriteOp write_ff0f;
    SoundWriteOp write_ff10;
    SoundWriteOp write_ff11;
    SoundWriteOp write_ff12;
};

// The sets by sound mode: 0 speaker, 1 FM, 2 none, 3 TED.
constexpr uint8_t kSoundModeSpeaker = 0;
constexpr uint8_t kSoundModeFm = 1;
constexpr uint8_t kSoundModeNone = 2;
constexpr uint8_t kSoundModeTed = 3;
extern const SoundDriver kSpeakerDriver;
extern const SoundDriver kFmDriver;
extern const SoundDriver kNoSoundDriver;
extern const SoundDriver kTedDriver;
// The mode's name as the status shows it: "TED", "SPEAKER", "FM", "NONE".
const char* sound_mode_name(uint8_t mode);
const SoundDriver& sound_driver_for_mode(uint8_t mode);
const SoundDriver& active_sound_driver(const Machine& m);

// Power-on: driver state cleared, the set of host_config's sound mode selected
// and initialised.
void sound_power_on(Machine& m);
// Make the set of the mode (0-3) the active one. Calls nothing.
void select_sound_mode(Machine& m, uint8_t mode);
// Switch to a mode: the active silence, host_config updated, select, the new
// init. The registers are not re-sent (the snapshot restore writes them).
void sound_switch_mode(Machine& m, Host& host, uint8_t mode);
// Switch to a mode as F5 does: then $FF0E-$FF12 are read and written back
// through the MemoryBus so the new set hears them.
void sound_set_mode(Machine& m, Host& host, uint8_t mode);
// F5: the next mode (TED, speaker, FM, none, TED, ...); then $FF0E-$FF12
// are read and written back through the MemoryBus so the new set hears them.
void next_sound_mode(Machine& m, Host& host);
// The active set's register operation for reg 0x0E..0x12 (the TED calls it
// after storing the register; the front ends pass 0x11, 0 to mute).
void sound_write(Machine& m, uint8_t reg, uint8_t value);
// The active set's silence (shutdown).
void sound_silence(Machine& m, Host& host);

// One tick of the host timer.
void timer_tick(Machine& m, Host& host);
// Ticks due after `elapsed` counts of a host clock that counts
// counts_per_second: elapsed x 886,724 / (24 x counts_per_second), rounded
// down. A paced host runs that many ticks since its clock started.
uint64_t timer_ticks_due(uint64_t elapsed, uint64_t counts_per_second);

// TED voices: run them up to the slot now (m.cycle_count), recording level
// changes. The register writes and the host's render call it; the counters
// are advanced in whole stretches, not per slot.
void ted_sound_advance(Machine& m);
// restart_statistics moves cycle_count back by `slots`: the voices' slot
// stamps move with it.
void sound_rebase_slots(Machine& m, uint32_t slots);
// The noise generator's output at a place in its sequence (0 or 1).
uint8_t ted_noise_bit(uint8_t index);

// Tone of a TED frequency value F (0-1023) in Hz, rounded: 110840 / (1024 - F).
uint32_t ted_tone_hz(uint16_t f);
// Speaker period in ticks of a TED frequency value: 36946 / tone, rounded.
uint16_t speaker_period_ticks(uint16_t f);
// Voice frequency values from the register image.
uint16_t voice1_frequency(const Machine& m);
uint16_t voice2_frequency(const Machine& m);

// Volume gate: bit k set when the speaker may be on at tick position k
// (tick_phase AND 15), by gated volume V = 0..8.
extern const uint16_t kVolumeGate[9];

// FM: one chip register write (queued for the host's chip).
void opl_write(Machine& m, uint8_t reg, uint8_t value);
// Hand the queued chip writes to the host, in order.
void opl_flush(Machine& m, Host& host);

// TED frequency value to OPL F-number, block and multiplier.
struct OplFrequency {
    uint16_t fnum;
    uint8_t block;
    uint8_t multiplier;
};
OplFrequency opl_frequency(uint16_t f);
// OPL total level by TED volume ($FF11 bits 0-3).
extern const uint8_t kFmAttenuation[16];
