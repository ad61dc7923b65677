#include "host/sdl/audio_sdl.h"

#include <cstdio>

namespace {

constexpr int kDeviceBufferSamples = 512;   // about 11 ms at 48 kHz
constexpr int kReserveMs = 20;
constexpr int kCapMs = 42;                  // with the device buffer: under 60 ms
// Per-sample decay of the held level after an under-run (about 3 ms).
constexpr float kFadeOut = 0.993f;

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
    render_ = std::make_unique<AudioRender>(have.freq);
    reserve_ = static_cast<uint32_t>(have.freq * kReserveMs / 1000);
    cap_ = static_cast<uint32_t>(have.freq * kCapMs / 1000);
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

void AudioSdl::tick(bool speaker_on) {
    if (!render_) return;
    int16_t samples[AudioRender::kMaxSamplesPerTick];
    int n = render_->tick(speaker_on, samples);
    uint32_t w = write_pos_.load(std::memory_order_relaxed);
    uint32_t r = read_pos_.load(std::memory_order_acquire);
    for (int i = 0; i < n && w - r < kRingSize; ++i) ring_[w++ & (kRingSize - 1)] = samples[i];
    write_pos_.store(w, std::memory_order_release);
}

void AudioSdl::callback(void* self, Uint8* stream, int len) {
    static_cast<AudioSdl*>(self)->fill(reinterpret_cast<int16_t*>(stream), len / 2);
}

void AudioSdl::fill(int16_t* out, int count) {
    uint32_t r = read_pos_.load(std::memory_order_relaxed);
    uint32_t w = write_pos_.load(std::memory_order_acquire);
    uint32_t queued = w - r;
    if (!playing_ && queued >= reserve_) playing_ = true;
    if (queued > cap_) {
        r = w - reserve_;
        queued = reserve_;
    }
    for (int i = 0; i < count; ++i) {
        if (playing_ && queued != 0) {
            last_ = ring_[r++ & (kRingSize - 1)];
            --queued;
        } else {
            // Under-run: wait for a new reserve, and let the level die away.
            playing_ = false;
            last_ *= kFadeOut;
        }
        out[i] = static_cast<int16_t>(last_);
    }
    read_pos_.store(r, std::memory_order_release);
}
