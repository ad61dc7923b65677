#include "host/sdl/audio_sdl.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDeviceBufferSamples = 512;   // about 11 ms at 48 kHz
constexpr int kRenderBatchTicks = 32;
// Queue levels. Playback (re)starts once the reserve is queued; the speed
// control keeps the level near the target, so the latency is about the
// target plus the device buffer, 41 ms; a stall past the hard cap drops
// samples down to the reserve.
constexpr int kReserveMs = 25;
constexpr int kTargetMs = 30;
constexpr int kHardCapMs = 80;
// Speed control: the level is looked at every 128 ticks (3.4 ms) and
// smoothed. A level off by the whole target changes the speed by 0.5 % at
// once; a lasting offset adds up slowly (the device's true rate is learnt
// within seconds), to at most 5 %.
constexpr uint32_t kControlTicks = 128;
constexpr double kLevelSmoothing = 0.05;
constexpr double kProportional = 0.005;
constexpr double kIntegral = 0.0002;
constexpr double kMaxSpeedChange = 0.05;
// Per-sample decay of the held level after an under-run (about 3 ms), and
// the gain's rise per sample when playback resumes (2 ms).
constexpr float kFadeOut = 0.993f;
constexpr float kFadeIn = 1.0f / 96;

}  // namespace

AudioSdl::AudioSdl() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "tedbox: no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = AudioRender::kDefaultRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBufferSamples;
    want.callback = &AudioSdl::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The rate may differ (the render follows it); format and channels are
    // converted by SDL if the device wants others.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        std::fprintf(stderr, "tedbox: no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if (have.freq > AudioRender::kMaxRate || have.freq < 8000) {
        std::fprintf(stderr, "tedbox: no sound: unusable rate %d Hz\n", have.freq);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Rendered in batches of ticks while only the TED voices play (about
    // 0.9 ms each, well inside the queue's reserve).
    render_ = std::make_unique<AudioRender>(have.freq, kRenderBatchTicks);
    reserve_ = static_cast<uint32_t>(have.freq * kReserveMs / 1000);
    target_ = static_cast<uint32_t>(have.freq * kTargetMs / 1000);
    hard_cap_ = static_cast<uint32_t>(have.freq * kHardCapMs / 1000);
    level_ = target_;
    SDL_PauseAudioDevice(device_, 0);
}

AudioSdl::~AudioSdl() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioSdl::opl_write(uint8_t reg, uint8_t value) {
    if (render_) render_->opl_write(reg, value);
}

void AudioSdl::tick(Machine& m) {
    if (!render_) return;
    int16_t samples[AudioRender::kMaxSamplesPerCall];
    int n = render_->tick(m, samples);
    uint32_t w = write_pos_.load(std::memory_order_relaxed);
    uint32_t r = read_pos_.load(std::memory_order_acquire);
    for (int i = 0; i < n && w - r < kRingSize; ++i) ring_[w++ & (kRingSize - 1)] = samples[i];
    write_pos_.store(w, std::memory_order_release);
    if (++ticks_ % kControlTicks == 0) follow_device_clock(w - r);
}

void AudioSdl::follow_device_clock(uint32_t queued) {
    level_ += kLevelSmoothing * (static_cast<double>(queued) - level_);
    double error = std::clamp((level_ - target_) / target_, -1.0, 1.0);
    // Too much queued: make fewer samples per tick, and more when too little.
    drift_ = std::clamp(drift_ + kIntegral * error, -kMaxSpeedChange, kMaxSpeedChange);
    render_->set_speed(1.0 + std::clamp(drift_ + kProportional * error, -kMaxSpeedChange, kMaxSpeedChange));
}

void AudioSdl::callback(void* self, Uint8* stream, int len) {
    static_cast<AudioSdl*>(self)->fill(reinterpret_cast<int16_t*>(stream), len / 2);
}

void AudioSdl::fill(int16_t* out, int count) {
    uint32_t r = read_pos_.load(std::memory_order_relaxed);
    uint32_t w = write_pos_.load(std::memory_order_acquire);
    uint32_t queued = w - r;
    if (!playing_ && queued >= reserve_) {
        playing_ = true;
        gain_ = 0;
    }
    if (queued > hard_cap_) {
        r = w - reserve_;
        queued = reserve_;
    }
    for (int i = 0; i < count; ++i) {
        if (playing_ && queued != 0) {
            float v = ring_[r++ & (kRingSize - 1)];
            --queued;
            if (gain_ < 1) {
                gain_ = gain_ + kFadeIn < 1 ? gain_ + kFadeIn : 1;
                v *= gain_;
            }
            last_ = v;
        } else {
            // Under-run: wait for a new reserve, and let the level die away.
            playing_ = false;
            last_ *= kFadeOut;
        }
        out[i] = static_cast<int16_t>(last_);
    }
    read_pos_.store(r, std::memory_order_release);
}
