// Sound: the TED's two voices and the host timer tick.
//
// The voices are not synthesised sample by sample. Each write of a sound
// register ($FF0E-$FF12) goes to the active SoundDriver, a table of seven
// operations that reprograms a host sound device: the PC-speaker model, an
// OPL2 FM chip, or nothing. The timer tick (1,193,182 / 32 Hz) drives the
// speaker model, counts host time and feeds the slot budget.
//
// In:  register writes from the TED (sound_write), ticks from the host.
// Out: m.sound.speaker_out, the one-bit speaker level of the last tick, which
//      the host reads after each timer_tick; OPL register writes, queued in
//      the Machine and handed to Host::opl_write at the next tick.
// Not emulated: the TED's own waveform generator; the sound is what the PC
// devices make of the register values.
#pragma once
#include <cstdint>

struct Machine;
class Host;

// Ticks of the host timer per second: 1,193,182 / 32.
constexpr uint32_t kTimerInputHz = 1193182;
constexpr uint32_t kTimerDivisor = 32;
// The tick phase runs 0..kTickPhaseWrap; the tick that passes it chains to
// the host clock instead of feeding the budget (every 2,049th tick).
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

struct SoundState {
    uint8_t active_set;         // index of the active SoundDriver set (the sound mode)
    uint16_t tick_phase;        // 0..kTickPhaseWrap, +1 per tick
    bool speaker_out;           // speaker line after the last tick
    SpeakerState speaker;
    FmState fm;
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

// The sets by sound mode: 0 speaker, 1 FM, 2 and 3 none.
extern const SoundDriver kSpeakerDriver;
extern const SoundDriver kFmDriver;
extern const SoundDriver kNoSoundDriver;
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
// F5: the next mode (speaker, FM, none, speaker, ...); then $FF0E-$FF12 are
// read and written back through the MemoryBus so the new set hears them.
void next_sound_mode(Machine& m, Host& host);
// The active set's register operation for reg 0x0E..0x12 (the TED calls it
// after storing the register; the front ends pass 0x11, 0 to mute).
void sound_write(Machine& m, uint8_t reg, uint8_t value);
// The active set's silence (shutdown).
void sound_silence(Machine& m, Host& host);

// One tick of the host timer.
void timer_tick(Machine& m, Host& host);

// Tone of a TED frequency value F (0-1023) in Hz, rounded: 110840 / (1024 - F).
uint32_t ted_tone_hz(uint16_t f);
// Speaker period in ticks of a TED frequency value: 37286 / tone, rounded.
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
