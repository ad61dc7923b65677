// PC-speaker driver and the host timer tick.
// The speaker model counts in timer ticks; its ticks come at the tick rate
// of the real machine's speed (kTimerTickHz), its rules are the original's.
//
// The speaker is a one-bit line. Each timer tick decides it from two phase
// counters (one per voice) and a volume gate that switches the line off at
// some of 16 tick positions, so a lower volume means a lower average level.
// All divisions happen at register writes; the tick only counts.
#include "core/machine.h"
#include "host/host.h"
#include "sound/sound.h"
#include "sound/sound_regs.h"

namespace {

uint32_t rounded_div(uint32_t num, uint32_t den) {
    uint32_t q = num / den;
    if (2 * (num % den) >= den) ++q;
    return q;
}

// Ticks per second as the period formula uses them: the whole part of the
// tick rate, 36,946.8.
constexpr uint32_t kPeriodTickRate = static_cast<uint32_t>(kTimerTickHz);

void set_voice1_period(Machine& m) {
    SpeakerState& s = m.sound.speaker;
    s.P1 = speaker_period_ticks(voice1_frequency(m));
    s.H1 = s.P1 >> 1;
    s.Q1 = 0;
}

void set_voice2_period(Machine& m) {
    SpeakerState& s = m.sound.speaker;
    s.P2 = speaker_period_ticks(voice2_frequency(m));
    s.T2 = s.P2 >> 1;
    s.Q2 = 0;
}

void speaker_init(Machine& m) { ++m.sound.speaker.speaker_active; }

void speaker_silence(Machine& m) {
    // A silence without a matching init leaves the counter at 0: the speaker
    // must never start sounding because it was silenced once too often.
    if (m.sound.speaker.speaker_active != 0) --m.sound.speaker.speaker_active;
    m.sound.speaker_out = false;
}

void speaker_write_voice1(Machine& m, uint8_t) { set_voice1_period(m); }

void speaker_write_ff0f(Machine& m, uint8_t) {
    set_voice2_period(m);
    SpeakerState& s = m.sound.speaker;
    uint16_t step = static_cast<uint16_t>((s.P2 - s.T2) >> 3);
    s.S2 = step != 0 ? step : 1;
}

// $FF10 changes the period but keeps the noise step of the last $FF0F write.
void speaker_write_ff10(Machine& m, uint8_t) { set_voice2_period(m); }

void speaker_write_ff11(Machine& m, uint8_t v) {
    SpeakerState& s = m.sound.speaker;
    uint8_t volume = v & kSoundVolumeMask;
    s.V = volume > 8 ? 8 : volume;
    if (!(v & kSoundVoice1On)) s.Q1 = 0;
    if (!(v & kSoundVoice2On))
        s.Q2 = 0;
    else
        s.T2 = s.P2 >> 1;
    if (v & kSoundDaMode) {
        s.Q1 = 0;
        s.Q2 = 0;
    }
}

// One voice for one tick: on while the phase is at most the threshold, then
// off until the phase reaches the period, where it starts again: a wave of
// P ticks (at least two, one on and one off). D/A mode holds it on.
//
// The phase restarts on reaching the period rather than on passing it:
// passing it would make every wave one tick longer than its period, about
// 1 % flat in the middle octaves and 5 % high up.
inline bool voice_tick(uint16_t& q, uint16_t threshold, uint16_t period, bool da_mode) {
    if (da_mode || q <= threshold) {
        ++q;
        return true;
    }
    ++q;
    if (q >= period) q = 0;
    return false;
}

}  // namespace

const SoundDriver kSpeakerDriver = {
    speaker_init,         speaker_silence,    speaker_write_voice1, speaker_write_ff0f,
    speaker_write_ff10,   speaker_write_ff11, speaker_write_voice1,
};

// On-positions of the 16-tick volume gate. Volumes 1-7 are always off at 7
// and 15; the patterns give 16, 14, 12, 10, 8, 6, 5, 4 and 0 of 16 positions.
const uint16_t kVolumeGate[9] = {
    0x0000,  // 0: off
    0x1111,  // 1: on at 0, 4, 8, 12
    0x4922,  // 2: on at 1, 5, 8, 11, 14
    0x5252,  // 3: on at 1, 4, 6, 9, 12, 14
    0x5555,  // 4: on at the even positions
    0x5757,  // 5: off at 3, 5, 7, 11, 13, 15
    0x7777,  // 6: off at 3, 7, 11, 15
    0x7F7F,  // 7: off at 7, 15
    0xFFFF,  // 8: the line as the voices set it
};

uint32_t ted_tone_hz(uint16_t f) { return rounded_div(110840, 1024 - (f & 0x3FF)); }

uint16_t speaker_period_ticks(uint16_t f) {
    return static_cast<uint16_t>(rounded_div(kPeriodTickRate, ted_tone_hz(f)));
}

uint16_t voice1_frequency(const Machine& m) {
    return static_cast<uint16_t>((m.ted.reg[kRegVoice1High] & 3) << 8 | m.ted.reg[kRegVoice1Low]);
}

uint16_t voice2_frequency(const Machine& m) {
    return static_cast<uint16_t>((m.ted.reg[kRegVoice2High] & 3) << 8 | m.ted.reg[kRegVoice2Low]);
}

uint64_t timer_ticks_due(uint64_t elapsed, uint64_t counts_per_second) {
    if (counts_per_second == 0) return 0;
    const unsigned __int128 num = static_cast<unsigned __int128>(elapsed) * kMachineSlotsPerSecond;
    return static_cast<uint64_t>(num / (static_cast<unsigned __int128>(counts_per_second) * kSlotsPerTickAtFullSpeed));
}

void timer_tick(Machine& m, Host& host) {
    if (!m.frontend_active) ++m.tick_count;

    SoundState& snd = m.sound;
    SpeakerState& s = snd.speaker;
    bool out = false;
    if (s.speaker_active != 0) {
        const uint8_t ctl = m.ted.reg[kRegSoundControl];
        const bool da_mode = (ctl & kSoundDaMode) != 0;
        if (ctl & kSoundVoice1On) out = voice_tick(s.Q1, s.H1, s.P1, da_mode);
        if (ctl & (kSoundVoice2On | kSoundVoice2Noise)) {
            if (!(ctl & kSoundVoice2On)) {
                // Noise alone: the threshold wanders by the noise step, halved
                // on odd cycle counts, and falls back by shifts once it
                // reaches the period.
                s.T2 = static_cast<uint16_t>(s.T2 + s.S2);
                if (m.cycle_count & 1) s.T2 >>= 1;
                while (s.T2 >= s.P2 && s.T2 != 0) s.T2 >>= 3;
            }
            if (voice_tick(s.Q2, s.T2, s.P2, da_mode)) out = true;
        }
        if (!(kVolumeGate[s.V] >> (snd.tick_phase & 15) & 1)) out = false;
    }
    snd.speaker_out = out;

    // Every tick feeds the budget: there is no host clock to chain to, so
    // 24 slots a tick are the machine's real 886,724 slots a second.
    if (++snd.tick_phase > kTickPhaseWrap) snd.tick_phase = 0;
    if (!m.frontend_active) m.slot_budget = static_cast<uint16_t>(m.slot_budget + m.slots_per_tick);

    // The slots this tick paid for, for the host's render of the TED voices
    // (which runs them up to now when it renders).
    snd.ted.tick_start_slot = snd.ted.tick_end_slot;
    snd.ted.tick_end_slot = m.cycle_count;

    if (snd.fm.queue_count != 0 || snd.fm.queue_overflow) opl_flush(m, host);
}
