// AudioRender: the machine's sound as 16-bit mono PCM, for every host.
//
// In:  per timer tick the speaker level the tick left (m.sound.speaker_out),
//      and the OPL2 register writes that came before that tick.
// Out: the PCM samples that fall within the tick (at most kMaxSamplesPerTick).
//
// The speaker's one-bit stream at 37,286.9 Hz goes through a model of the
// speaker: a DC-blocking high-pass (a cone cannot hold a level, so a line
// held on is silence and the volume gate's fast switching becomes a lower
// level) and a two-pole low-pass (the cone's inertia, which removes the
// switching carriers), then it is interpolated to the output rate. The OPL2
// chip is libadplug's Nuked OPL3 emulator, created at the first chip write
// and run one output sample at a time in step with the ticks. Both are mixed.
#pragma once
#include <cstdint>
#include <memory>

class CNemuopl;

class AudioRender {
public:
    static constexpr int kDefaultRate = 48000;
    static constexpr int kMaxRate = 96000;
    static constexpr int kMaxSamplesPerTick = 4;

    explicit AudioRender(int rate = kDefaultRate);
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
    // One timer tick with the speaker line on or off. Writes the samples that
    // fall within it to out and returns how many (0 to kMaxSamplesPerTick).
    int tick(bool speaker_on, int16_t* out);

private:
    int rate_;
    int64_t tick_units_;        // one tick in units of 1 / (1,193,182 x rate) s
    int64_t until_next_;        // from the start of this tick to the next output sample
    int64_t sample_units_;      // one output sample, nominally 1,193,182 units
    // speaker model, run at the tick rate
    double hp_r_;               // high-pass pole
    double hp_x1_ = 0, hp_y1_ = 0;
    double lp_b0_, lp_b1_, lp_b2_, lp_a1_, lp_a2_;
    double lp_z1_ = 0, lp_z2_ = 0;
    double prev_ = 0, cur_ = 0; // speaker model output at the last two ticks
    std::unique_ptr<CNemuopl> opl_;
};
