#include "host/audio_render.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <cmath>

#include "sound/sound.h"

namespace {

constexpr double kTickRateHz = static_cast<double>(kTimerInputHz) / kTimerDivisor;
// One output sample in the render's time units: 1 / rate s = 1,193,182 units.
constexpr int64_t kSampleUnits = kTimerInputHz;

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

constexpr double kPi = 3.14159265358979323846;

int16_t clamp16(double v) {
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

AudioRender::AudioRender(int rate) : rate_(std::clamp(rate, 8000, kMaxRate)) {
    tick_units_ = static_cast<int64_t>(kTimerDivisor) * rate_;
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

int AudioRender::tick(bool speaker_on, int16_t* out) {
    // Speaker model for this tick.
    double x = speaker_on ? 1.0 : 0.0;
    double hp = x - hp_x1_ + hp_r_ * hp_y1_;
    hp_x1_ = x;
    hp_y1_ = hp;
    double lp = lp_b0_ * hp + lp_z1_;
    lp_z1_ = lp_b1_ * hp - lp_a1_ * lp + lp_z2_;
    lp_z2_ = lp_b2_ * hp - lp_a2_ * lp;
    prev_ = cur_;
    cur_ = lp;

    // Output samples within this tick, interpolated between the model's
    // values at its start and its end.
    int n = 0;
    while (until_next_ <= tick_units_ && n < kMaxSamplesPerTick) {
        double frac = static_cast<double>(until_next_) / static_cast<double>(tick_units_);
        double v = (prev_ + (cur_ - prev_) * frac) * kSpeakerGain;
        if (opl_) {
            short pair[2];
            opl_->update(pair, 1);
            v += (pair[0] + pair[1]) * kOplGain / 2;
        }
        out[n++] = clamp16(v);
        until_next_ += sample_units_;
    }
    until_next_ -= tick_units_;
    return n;
}
