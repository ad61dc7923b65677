// TED sound driver: the chip's two voices as the chip makes them.
//
// Each voice has a 10-bit counter clocked at a quarter of the slot rate
// (221,681 Hz at real speed). Passing 1023 it reloads from the voice's
// frequency value F and toggles the voice's square output, so a voice
// sounds at 110,840 / (1024 - F) Hz. A frequency write changes only the
// reload value: the running count goes on, with no phase reset. Voice 2's
// overflows also clock the noise generator. $FF11 sets the volume (0-8,
// 9-15 as 8, in linear steps), voice 1 on, voice 2 square, voice 2 noise
// (square first when both are set) and D/A mode, which holds the enabled
// voices high so that volume writes play samples. The two voices add.
//
// Nothing runs per slot: the counters are advanced in whole stretches at
// each register write (up to the slot of the write, which then takes
// effect there) and when the host renders, analytically while the output
// cannot change, overflow by overflow while it can. Every change of the
// output level goes into the step ring with its slot.
#include <array>

#include "core/machine.h"
#include "sound/sound.h"
#include "sound/sound_regs.h"

namespace {

constexpr uint32_t kCounterWrap = 1024;     // a counter passing 1023 overflows
constexpr uint32_t kSlotsPerVoiceClock = 4;
constexpr uint8_t kMaxVolume = 8;
constexpr uint8_t kNoiseStates = 255;

// The noise generator: an 8-bit Fibonacci shift register with the feedback
// taps of x^8 + x^6 + x^5 + x^4 + 1, which runs through all 255 non-zero
// states; the output is its low bit. (The chip's own polynomial is not
// known here; this is a maximal sequence of the same length.)
constexpr std::array<uint8_t, kNoiseStates> kNoiseSequence = [] {
    std::array<uint8_t, kNoiseStates> seq{};
    uint8_t state = 0x01;
    for (int i = 0; i < kNoiseStates; ++i) {
        seq[i] = state & 1;
        const uint8_t feedback = static_cast<uint8_t>((state >> 7 ^ state >> 5 ^ state >> 4 ^ state >> 3) & 1);
        state = static_cast<uint8_t>(state << 1 | feedback);
    }
    return seq;
}();

uint8_t output_level(const TedSoundState& t) {
    const uint8_t ctl = t.control;
    const uint8_t volume = (ctl & kSoundVolumeMask) > kMaxVolume ? kMaxVolume : (ctl & kSoundVolumeMask);
    const bool da = (ctl & kSoundDaMode) != 0;
    uint8_t high = 0;
    if (ctl & kSoundVoice1On) high += da ? 1 : t.square[0];
    if (ctl & kSoundVoice2On)
        high += da ? 1 : t.square[1];
    else if (ctl & kSoundVoice2Noise)
        high += da ? 1 : kNoiseSequence[t.noise_index];
    return static_cast<uint8_t>(t.active ? volume * high : 0);
}

// Record the level from this slot on, if it changed.
void emit_level(TedSoundState& t, uint32_t slot) {
    const uint8_t level = output_level(t);
    if (level == t.level) return;
    t.level = level;
    t.steps[t.steps_written++ & (kTedStepRing - 1)] = {slot, level};
}

// Can a voice clock change the output? Not at volume 0, in D/A mode or with
// no voice enabled.
bool clocks_can_move_output(const TedSoundState& t) {
    const uint8_t ctl = t.control;
    return t.active && (ctl & kSoundVolumeMask) != 0 && !(ctl & kSoundDaMode) &&
           (ctl & (kSoundVoice1On | kSoundVoice2On | kSoundVoice2Noise)) != 0;
}

// `clocks` voice clocks for one counter at once; returns its overflows.
uint32_t count_clocks(uint16_t& count, uint16_t reload, uint32_t clocks) {
    const uint32_t to_overflow = kCounterWrap - count;
    if (clocks < to_overflow) {
        count = static_cast<uint16_t>(count + clocks);
        return 0;
    }
    const uint32_t after = clocks - to_overflow;
    const uint32_t period = kCounterWrap - reload;
    count = static_cast<uint16_t>(reload + after % period);
    return 1 + after / period;
}

void step_noise(TedSoundState& t, uint32_t steps) {
    t.noise_index = static_cast<uint8_t>((t.noise_index + steps % kNoiseStates) % kNoiseStates);
}

// Voice clocks while the output cannot change: only the states move.
void run_quietly(TedSoundState& t, uint32_t clocks) {
    t.square[0] ^= count_clocks(t.count[0], t.reload[0], clocks) & 1;
    const uint32_t overflows = count_clocks(t.count[1], t.reload[1], clocks);
    t.square[1] ^= overflows & 1;
    step_noise(t, overflows);
}

// Voice clocks overflow by overflow; clock_slot is the slot of the first.
void run_audibly(TedSoundState& t, uint32_t clocks, uint32_t clock_slot) {
    while (clocks != 0) {
        const uint32_t to1 = kCounterWrap - t.count[0];
        const uint32_t to2 = kCounterWrap - t.count[1];
        const uint32_t next = to1 < to2 ? to1 : to2;
        if (next > clocks) {
            t.count[0] = static_cast<uint16_t>(t.count[0] + clocks);
            t.count[1] = static_cast<uint16_t>(t.count[1] + clocks);
            return;
        }
        t.count[0] = static_cast<uint16_t>(t.count[0] + next);
        t.count[1] = static_cast<uint16_t>(t.count[1] + next);
        clock_slot += kSlotsPerVoiceClock * (next - 1);
        if (t.count[0] == kCounterWrap) {
            t.count[0] = t.reload[0];
            t.square[0] ^= 1;
        }
        if (t.count[1] == kCounterWrap) {
            t.count[1] = t.reload[1];
            t.square[1] ^= 1;
            step_noise(t, 1);
        }
        emit_level(t, clock_slot);
        clock_slot += kSlotsPerVoiceClock;
        clocks -= next;
    }
}

void ted_init(Machine& m) {
    TedSoundState& t = m.sound.ted;
    // The voices stood still while another set played: they go on from now.
    t.slot = m.cycle_count;
    t.active = true;
    t.reload[0] = voice1_frequency(m);
    t.reload[1] = voice2_frequency(m);
    t.control = m.ted.reg[kRegSoundControl];
    emit_level(t, m.cycle_count);
}

void ted_silence(Machine& m) {
    TedSoundState& t = m.sound.ted;
    ted_sound_advance(m);
    t.active = false;
    emit_level(t, m.cycle_count);
}

void ted_write_voice1(Machine& m, uint8_t) {
    ted_sound_advance(m);
    m.sound.ted.reload[0] = voice1_frequency(m);
}

void ted_write_voice2(Machine& m, uint8_t) {
    ted_sound_advance(m);
    m.sound.ted.reload[1] = voice2_frequency(m);
}

void ted_write_ff11(Machine& m, uint8_t value) {
    TedSoundState& t = m.sound.ted;
    ted_sound_advance(m);
    t.control = value;
    emit_level(t, m.cycle_count);
}

}  // namespace

const SoundDriver kTedDriver = {
    ted_init,         ted_silence,    ted_write_voice1, ted_write_voice2,
    ted_write_voice2, ted_write_ff11, ted_write_voice1,
};

uint8_t ted_noise_bit(uint8_t index) { return kNoiseSequence[index % kNoiseStates]; }

void ted_sound_advance(Machine& m) {
    TedSoundState& t = m.sound.ted;
    const uint32_t slots = m.cycle_count - t.slot;
    if (slots == 0) return;
    t.slot = m.cycle_count;
    if (!t.active) return;
    // The next voice clock comes after the slots left of the current one.
    const uint32_t first_clock_slot = m.cycle_count - slots + (kSlotsPerVoiceClock - t.clock_phase);
    const uint32_t clocks = (t.clock_phase + slots) / kSlotsPerVoiceClock;
    t.clock_phase = static_cast<uint8_t>((t.clock_phase + slots) % kSlotsPerVoiceClock);
    if (clocks == 0) return;
    if (clocks_can_move_output(t))
        run_audibly(t, clocks, first_clock_slot);
    else
        run_quietly(t, clocks);
}

void sound_rebase_slots(Machine& m, uint32_t slots) {
    TedSoundState& t = m.sound.ted;
    t.slot -= slots;
    t.tick_start_slot -= slots;
    t.tick_end_slot -= slots;
    for (TedStep& s : t.steps) s.slot -= slots;
}
