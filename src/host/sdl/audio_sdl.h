// AudioSdl: the machine's sound on the SDL audio device.
//
// The emulation thread renders each timer tick (AudioRender) into a ring
// buffer; the device's callback takes from it. The emulation never waits:
// a full ring drops the new samples. The device's clock and the emulation's
// differ a little; the render's speed follows the queue's level, so the
// queue stays near its target without skips. Under-runs
// fade the last level out instead of clicking, and playback fades back in
// once the reserve has built up again; a stall that overfills the queue
// drops its oldest samples.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "host/audio_render.h"

struct Machine;

class AudioSdl {
public:
    AudioSdl();                 // opens the default device; without one it stays silent
    ~AudioSdl();
    AudioSdl(const AudioSdl&) = delete;
    AudioSdl& operator=(const AudioSdl&) = delete;

    bool ok() const { return device_ != 0; }
    // One timer tick: render the sound it left and queue the samples.
    void tick(Machine& m);
    void opl_write(uint8_t reg, uint8_t value);

private:
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void fill(int16_t* out, int count);
    void follow_device_clock(uint32_t queued);

    static constexpr uint32_t kRingSize = 8192;  // a power of two, well above the caps
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<AudioRender> render_;
    int16_t ring_[kRingSize] = {};
    std::atomic<uint32_t> write_pos_{0};  // written by the emulation thread
    std::atomic<uint32_t> read_pos_{0};   // written by the audio thread
    uint32_t reserve_ = 0;      // samples queued before playback (re)starts
    uint32_t target_ = 0;       // the queue level the speed control aims at
    uint32_t hard_cap_ = 0;     // above this the oldest samples are dropped
    // emulation thread only
    double level_ = 0;          // smoothed queue level
    double drift_ = 0;          // learnt speed offset of the device's clock
    uint32_t ticks_ = 0;
    // audio thread only
    bool playing_ = false;
    float last_ = 0;            // the last sample played
    float gain_ = 1;            // rises from 0 after an under-run
};
