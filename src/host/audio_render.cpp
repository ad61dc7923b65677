#include "host/audio_render.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "sound/sound.h"

namespace {

constexpr double kTickRateHz = kTimerTickHz;
// One output sample in the render's time units: 1 / rate s = 886,724 units.
constexpr int64_t kSampleUnits = kMachineSlotsPerSecond;

// The speaker model. The corner frequencies are chosen by ear: the
// high-pass only removes the held level, the low-pass keeps the tones
// bright but takes the sharpness off the one-bit edges.
constexpr double kHighPassHz = 30.0;
constexpr double kLowPassHz = 5000.0;
// A full-volume square wave swings by +/- half of this.
constexpr double kSpeakerGain = 16000.0;
// One OPL channel at full level peaks near +/- 4,100 on the emulator's
// output; this brings it to the loudness of the speaker.
constexpr int kOplGain = 2;
// TED voices: one level unit (volume 1, one voice high). A voice at volume
// 8 swings by +/- 6,400; both voices at once in D/A mode stay clear of
// clipping with the step's ringing.
constexpr double kTedGain = 1600.0;
constexpr double kTedHighPassHz = 10.0;

constexpr double kPi = 3.14159265358979323846;

int16_t clamp16(double v) {
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// The band-limited step, as the change it makes in each of kStepTaps
// consecutive samples, for kStepPhases + 1 positions of the step between two
// samples. A windowed sinc (Kaiser, beta 7: about -70 dB beyond the
// transition band) with its cut-off at 0.43 of the output rate, so the stop
// band starts near the Nyquist limit; integrated into a step.
constexpr double kStepCutoff = 0.43;
constexpr double kKaiserBeta = 7.0;
constexpr int kStepPhases = AudioRender::kStepPhases;
using StepTable = AudioRender::StepTable;

double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

const StepTable& step_table() {
    static const StepTable table = [] {
        constexpr int kTaps = AudioRender::kStepTaps;
        constexpr int kHalf = kTaps / 2;
        constexpr int kSub = 8;  // integration steps per table position
        // The step S(x) on a grid of 1 / kStepPhases samples over [-kHalf, kHalf].
        const int points = kTaps * kStepPhases;
        std::vector<double> step(points + 1, 0.0);
        double sum = 0;
        const double dx = 1.0 / (kStepPhases * kSub);
        for (int i = 0; i < points; ++i) {
            for (int k = 0; k < kSub; ++k) {
                const double x = -kHalf + (i * kSub + k + 0.5) * dx;
                const double arg = 2 * kPi * kStepCutoff * x;
                const double sinc = arg == 0 ? 1.0 : std::sin(arg) / arg;
                const double r = x / kHalf;
                const double window = bessel_i0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) /
                                      bessel_i0(kKaiserBeta);
                sum += sinc * window * dx;
            }
            step[i + 1] = sum;
        }
        for (double& v : step) v /= sum;
        auto at = [&](int index) { return index < 0 ? 0.0 : index > points ? 1.0 : step[index]; };
        StepTable t{};
        // Tap j of a step a fraction ph / kStepPhases past sample i0 changes
        // sample i0 - kHalf + 1 + j by S(j - kHalf + 1 - frac) - S(j - kHalf - frac).
        for (int ph = 0; ph <= kStepPhases; ++ph)
            for (int j = 0; j < kTaps; ++j)
                t[ph][j] = static_cast<float>(at((j + 1) * kStepPhases - ph) - at(j * kStepPhases - ph));
        return t;
    }();
    return table;
}

}  // namespace

AudioRender::AudioRender(int rate, int batch_ticks)
    : rate_(std::clamp(rate, 8000, kMaxRate)), batch_ticks_(std::clamp(batch_ticks, 1, kMaxBatchTicks)) {
    tick_units_ = static_cast<int64_t>(kSlotsPerTickAtFullSpeed) * rate_;
    until_next_ = 0;
    sample_units_ = kSampleUnits;
    hp_r_ = std::exp(-2.0 * kPi * kHighPassHz / kTickRateHz);
    // Butterworth low-pass biquad (bilinear transform).
    double w0 = 2.0 * kPi * kLowPassHz / kTickRateHz;
    double alpha = std::sin(w0) / std::sqrt(2.0);
    double cw = std::cos(w0);
    double a0 = 1.0 + alpha;
    lp_b0_ = (1.0 - cw) / 2.0 / a0;
    lp_b1_ = (1.0 - cw) / a0;
    lp_b2_ = lp_b0_;
    lp_a1_ = -2.0 * cw / a0;
    lp_a2_ = (1.0 - alpha) / a0;
    ted_hp_r_ = static_cast<float>(std::exp(-2.0 * kPi * kTedHighPassHz / rate_));
    step_table_ = &step_table();  // built by the first render (a few milliseconds)
}

AudioRender::~AudioRender() = default;

void AudioRender::set_speed(double factor) {
    factor = std::clamp(factor, 0.9, 1.1);
    sample_units_ = static_cast<int64_t>(std::llround(static_cast<double>(kSampleUnits) * factor));
}

void AudioRender::opl_write(uint8_t reg, uint8_t value) {
    if (!opl_) opl_ = std::make_unique<CNemuopl>(rate_);
    opl_->write(reg, value);
}

void AudioRender::add_ted_step(double position, double delta) {
    // position: in output samples from the next one to come (at least -1).
    const double p = position + kStepDelay;  // at least kStepDelay - 1: truncation is the floor
    const int i0 = static_cast<int>(p);
    const double phase = (p - i0) * kStepPhases;
    const int ph = std::min(static_cast<int>(phase), kStepPhases - 1);
    const float w = static_cast<float>(phase - ph);
    const float* a = (*step_table_)[ph].data();
    const float* b = (*step_table_)[ph + 1].data();
    const float d = static_cast<float>(delta);
    float* dst = acc_ + acc_pos_ + (i0 - kStepDelay + 1);
    // Eight taps at a time (the compiler's vector extension; plain SIMD
    // where the target has it).
    using Taps = float __attribute__((vector_size(32)));
    static_assert(kStepTaps % 8 == 0);
    for (int j = 0; j < kStepTaps; j += 8) {
        Taps va, vb, vd;
        std::memcpy(&va, a + j, sizeof va);
        std::memcpy(&vb, b + j, sizeof vb);
        std::memcpy(&vd, dst + j, sizeof vd);
        vd += d * (va + w * (vb - va));
        std::memcpy(dst + j, &vd, sizeof vd);
    }
}

void AudioRender::take_ted_steps(const SoundState& sound, uint32_t end_slot, int64_t span_units) {
    const TedSoundState& t = sound.ted;
    if (t.steps_written - ted_steps_read_ > static_cast<uint32_t>(kTedStepRing)) {
        // Fallen behind (slots ran without ticks): go to the level of now.
        ted_steps_read_ = t.steps_written;
        add_ted_step(0, t.level - ted_last_level_);
        ted_last_level_ = t.level;
        return;
    }
    // The slots paid for by the pending ticks are spread over their time.
    const int64_t span = std::max<int64_t>(pending_slots_, 0);
    const uint32_t start = end_slot - static_cast<uint32_t>(span);
    for (; ted_steps_read_ != t.steps_written; ++ted_steps_read_) {
        const TedStep& step = t.steps[ted_steps_read_ & (kTedStepRing - 1)];
        // Steps after the span wait for the next render.
        if (static_cast<int32_t>(step.slot - end_slot) > 0) break;
        // The level starts with its slot, the (offset + 1)th of the span.
        int64_t offset = static_cast<int32_t>(step.slot - start) - 1;
        offset = std::clamp<int64_t>(offset, 0, span);
        const double units = span > 0 ? static_cast<double>(offset) * static_cast<double>(span_units) / span : 0.0;
        const double position = (units - static_cast<double>(until_next_)) / static_cast<double>(sample_units_);
        add_ted_step(std::max(position, -1.0), step.level - ted_last_level_);
        ted_last_level_ = step.level;
    }
}

void AudioRender::ted_samples(int n, float* out) {
    float* acc = acc_ + acc_pos_;
    float level = ted_level_, x1 = ted_hp_x1_, y1 = ted_hp_y1_;
    const float r = ted_hp_r_;
    for (int i = 0; i < n; ++i) {
        level += acc[i];
        acc[i] = 0;
        const float y = level - x1 + r * y1;
        x1 = level;
        y1 = y;
        out[i] = y * static_cast<float>(kTedGain);
    }
    ted_level_ = level;
    ted_hp_x1_ = x1;
    ted_hp_y1_ = y1;
    acc_pos_ += n;
    if (acc_pos_ > kAccSize - kAccAhead) {
        std::copy(acc_ + acc_pos_, acc_ + kAccSize, acc_);
        std::fill(acc_ + (kAccSize - acc_pos_), acc_ + kAccSize, 0.0f);
        acc_pos_ = 0;
    }
}

void AudioRender::run_speaker_model(bool on) {
    const double x = on ? 1.0 : 0.0;
    const double hp = x - hp_x1_ + hp_r_ * hp_y1_;
    hp_x1_ = x;
    hp_y1_ = hp;
    const double lp = lp_b0_ * hp + lp_z1_;
    lp_z1_ = lp_b1_ * hp - lp_a1_ * lp + lp_z2_;
    lp_z2_ = lp_b2_ * hp - lp_a2_ * lp;
    prev_ = cur_;
    cur_ = lp;
    // Off and died away (far below one output step): at rest until the line
    // comes on again.
    constexpr double kRest = 1e-7;
    if (!on && std::abs(hp) < kRest && std::abs(lp) < kRest && std::abs(prev_) < kRest &&
        std::abs(lp_z1_) < kRest && std::abs(lp_z2_) < kRest) {
        hp_x1_ = hp_y1_ = lp_z1_ = lp_z2_ = prev_ = cur_ = 0;
        speaker_idle_ = true;
    }
}

int AudioRender::tick_and_render(Machine& m, int16_t* out) {
    const TedSoundState& ted = m.sound.ted;
    if (!ted_started_) {
        // Start from the level of the voices at the first tick: the steps
        // before it are past.
        ted_sound_advance(m);
        ted_started_ = true;
        ted_steps_read_ = ted.steps_written;
        add_ted_step(0, ted.level);
        ted_last_level_ = ted.level;
    }
    const int64_t span = static_cast<int32_t>(ted.tick_end_slot - ted.tick_start_slot);
    int n = 0;
    // A tick of another length than the pending ones (none while a front end
    // waits, more at a higher speed limit): the pending ones go first, so
    // that each tick's slots keep to its time.
    if (pending_ticks_ > 0 && span != pending_tick_slots_) n = render_pending(m, ted.tick_start_slot, out);
    pending_tick_slots_ = span;
    pending_slots_ += span;
    ++pending_ticks_;
    // The speaker model and the chip run tick by tick; without them the
    // output waits for the batch to fill.
    const bool speaker_runs = m.sound.speaker_out || !speaker_idle_;
    if (!speaker_runs && !opl_ && pending_ticks_ < batch_ticks_) return n;
    if (speaker_runs) {
        // The ticks before this one had the model at rest (level 0).
        speaker_idle_ = false;
        run_speaker_model(m.sound.speaker_out);
    }
    return n + render_pending(m, ted.tick_end_slot, out + n);
}

int AudioRender::render_pending(Machine& m, uint32_t end_slot, int16_t* out) {
    ted_sound_advance(m);
    const int64_t span_units = pending_ticks_ * tick_units_;
    take_ted_steps(m.sound, end_slot, span_units);

    // Output samples within the pending ticks, the speaker interpolated
    // between the model's values at the start and the end of the last.
    const int64_t last_start = span_units - tick_units_;
    int count = 0;
    for (int64_t at = until_next_; at <= span_units && count < kMaxSamplesPerCall; at += sample_units_) ++count;
    float ted[kMaxSamplesPerCall];
    ted_samples(count, ted);
    for (int n = 0; n < count; ++n) {
        double v = ted[n];
        if (!speaker_idle_) {
            const double frac = static_cast<double>(std::max<int64_t>(until_next_ - last_start, 0)) /
                                static_cast<double>(tick_units_);
            v += (prev_ + (cur_ - prev_) * frac) * kSpeakerGain;
        }
        if (opl_) {
            short pair[2];
            opl_->update(pair, 1);
            v += (pair[0] + pair[1]) * kOplGain / 2;
        }
        out[n] = clamp16(v);
        until_next_ += sample_units_;
    }
    until_next_ -= span_units;
    pending_ticks_ = 0;
    pending_slots_ = 0;
    return count;
}
