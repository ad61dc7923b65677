// AudioRender: the machine's sound as 16-bit mono PCM, for every host.
//
// In:  per timer tick the machine's sound state after the tick: the speaker
//      level the tick left (speaker_out), the TED voices' level steps with
//      their slots (ted), and the OPL2 register writes that came before it.
// Out: the PCM samples that fall within the tick, or within the last few
//      ticks when the render batches them (at most kMaxSamplesPerCall).
//
// A tick stands for 24 / 886,724 s (the timer's rate at real speed); the
// slots run between two ticks are spread over the tick, so at 100 % the
// TED voices' steps land at 886,724 slots a second.
//
// While the speaker and the FM chip are quiet, a render made with a batch of
// n ticks works once every n ticks (the TED voices' steps keep their times;
// the output comes in bursts, for a device queue); a batch of 1 renders
// every tick (captures).
//
// TED voices: each level step is placed at its exact time as a band-limited
// step (a windowed-sinc step of 32 taps, cut off at 0.43 of the output
// rate), so tones far above the output's Nyquist limit make no alias tones
// and come out silent; then a DC-blocking high-pass (10 Hz), as the output
// stage's coupling capacitor. Speaker: the one-bit stream at the tick rate
// goes through a model of the speaker: a DC-blocking high-pass (a cone
// cannot hold a level, so a line held on is silence and the volume gate's
// fast switching becomes a lower level) and a two-pole low-pass (the cone's
// inertia, which removes the switching carriers), then it is interpolated
// to the output rate. The OPL2 chip is libadplug's Nuked OPL3 emulator,
// created at the first chip write and run one output sample at a time in
// step with the ticks. All three are mixed.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/machine.h"

class CNemuopl;

class AudioRender {
public:
    static constexpr int kDefaultRate = 48000;
    static constexpr int kMaxRate = 96000;
    static constexpr int kMaxBatchTicks = 32;
    static constexpr int kMaxSamplesPerCall = 4 * kMaxBatchTicks;

    explicit AudioRender(int rate = kDefaultRate, int batch_ticks = 1);
    ~AudioRender();
    AudioRender(const AudioRender&) = delete;
    AudioRender& operator=(const AudioRender&) = delete;

    int rate() const { return rate_; }
    // Play faster or slower by a small factor (1.0 = the nominal rate; a
    // factor above 1 yields fewer samples per tick). Lets a host follow an
    // audio device whose clock differs a little from its own.
    void set_speed(double factor);
    // An OPL2 register write; takes effect from the next tick on.
    void opl_write(uint8_t reg, uint8_t value);
    // One timer tick, just after timer_tick: renders the speaker line the
    // tick left and the TED voices' steps (running the voices up to now).
    // Writes the samples that fall within the tick, or the batch it ends,
    // to out and returns how many (0 to kMaxSamplesPerCall).
    int tick(Machine& m, int16_t* out) {
        // The usual tick of a batch: counted, nothing else to do.
        if (ted_started_ && speaker_idle_ && !opl_ && pending_ticks_ + 1 < batch_ticks_ && !m.sound.speaker_out) {
            const int64_t span = static_cast<int32_t>(m.sound.ted.tick_end_slot - m.sound.ted.tick_start_slot);
            if (pending_ticks_ == 0 || span == pending_tick_slots_) {
                pending_tick_slots_ = span;
                pending_slots_ += span;
                ++pending_ticks_;
                return 0;
            }
        }
        return tick_and_render(m, out);
    }

    // Band-limited steps: taps per step and the delay they add (samples).
    static constexpr int kStepTaps = 32;
    static constexpr int kStepDelay = kStepTaps / 2;
    // The step's taps for kStepPhases + 1 positions between two samples.
    static constexpr int kStepPhases = 256;
    using StepTable = std::array<std::array<float, kStepTaps>, kStepPhases + 1>;

private:
    int tick_and_render(Machine& m, int16_t* out);
    void run_speaker_model(bool on);
    int render_pending(Machine& m, uint32_t end_slot, int16_t* out);
    void take_ted_steps(const SoundState& sound, uint32_t end_slot, int64_t span_units);
    void add_ted_step(double position, double delta);
    // The TED voices' next n output samples (n <= kMaxSamplesPerCall).
    void ted_samples(int n, float* out);

    int rate_;
    int batch_ticks_;
    int pending_ticks_ = 0;     // ticks since the last output
    int64_t pending_slots_ = 0; // the slots they paid for
    int64_t pending_tick_slots_ = 0;  // the slots of each of them
    int64_t tick_units_;        // one tick in units of 1 / (886,724 x rate) s
    int64_t until_next_;        // from the start of this tick to the next output sample
    int64_t sample_units_;      // one output sample, nominally 886,724 units
    // TED voices: the steps' derivative ahead of the output, its running
    // sum (the band-limited level), the DC blocker
    // The steps of a tick reach at most kAccAhead samples ahead; the window
    // moves back to the start of the buffer when it nears the end, so that
    // a step is added in one straight run.
    static constexpr int kAccAhead = kMaxSamplesPerCall + 2 * kStepTaps;
    static constexpr int kAccSize = 512;
    float acc_[kAccSize] = {};
    const StepTable* step_table_;  // the step by its phase
    int acc_pos_ = 0;           // the next output sample's place in acc_
    float ted_level_ = 0;       // band-limited level, in level units
    float ted_hp_r_;
    float ted_hp_x1_ = 0, ted_hp_y1_ = 0;
    uint32_t ted_steps_read_ = 0;  // the machine's step ring, read so far
    bool ted_started_ = false;
    uint8_t ted_last_level_ = 0;   // the level after the last step taken
    // speaker model, run at the tick rate
    double hp_r_;               // high-pass pole
    double hp_x1_ = 0, hp_y1_ = 0;
    double lp_b0_, lp_b1_, lp_b2_, lp_a1_, lp_a2_;
    double lp_z1_ = 0, lp_z2_ = 0;
    double prev_ = 0, cur_ = 0; // speaker model output at the last two ticks
    bool speaker_idle_ = true;  // line off and the model at rest: nothing to run
    std::unique_ptr<CNemuopl> opl_;
};
