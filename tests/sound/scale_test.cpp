// A machine-code program plays a C major scale on voice 1 and then noise on
// voice 2, run on the whole machine (CPU, TED, main loop) with the headless
// host capturing the sound; each note's pitch is measured from the samples,
// on the speaker and on the FM chip.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

#include "audio_measure.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "host/headless/headless_host.h"
#include "sound/sound.h"

namespace {

// At $1000:
//         sei
//         lda #$00 / sta $FF0A        no TED interrupts
//         lda #$84 / sta $FF0F        voice 2: F = $384
//         lda $FF10 / and #$FC / ora #$03 / sta $FF10
//         lda #$18 / sta $FF11        voice 1 on, volume 8
//         ldx #0
// note:   lda lows,x / sta $FF0E
//         lda $FF12 / and #$FC / ora highs,x / sta $FF12
//         ldy #24 / jsr wait          12 frames
//         inx / cpx #8 / bne note
//         lda #$48 / sta $FF11        noise alone, volume 8
//         ldy #48 / jsr wait          24 frames
//         lda #$00 / sta $FF11        quiet
// done:   jmp done
// wait:   lda $FF1D / bne wait        raster low byte 0: lines 0 and 256
// w2:     lda $FF1D / beq w2
//         dey / bne wait / rts
// lows, highs: F = 600 647 688 707 741 772 800 812 (C4 to C5: 1024 - 110840 / Hz)
const uint8_t kScaleProgram[] = {
    0x78, 0xa9, 0x00, 0x8d, 0x0a, 0xff, 0xa9, 0x84, 0x8d, 0x0f, 0xff, 0xad, 0x10, 0xff, 0x29,
    0xfc, 0x09, 0x03, 0x8d, 0x10, 0xff, 0xa9, 0x18, 0x8d, 0x11, 0xff, 0xa2, 0x00, 0xbd, 0x57,
    0x10, 0x8d, 0x0e, 0xff, 0xad, 0x12, 0xff, 0x29, 0xfc, 0x1d, 0x5f, 0x10, 0x8d, 0x12, 0xff,
    0xa0, 0x18, 0x20, 0x49, 0x10, 0xe8, 0xe0, 0x08, 0xd0, 0xe5, 0xa9, 0x48, 0x8d, 0x11, 0xff,
    0xa0, 0x30, 0x20, 0x49, 0x10, 0xa9, 0x00, 0x8d, 0x11, 0xff, 0x4c, 0x46, 0x10, 0xad, 0x1d,
    0xff, 0xd0, 0xfb, 0xad, 0x1d, 0xff, 0xf0, 0xfb, 0x88, 0xd0, 0xf3, 0x60, 0x58, 0x87, 0xb0,
    0xc3, 0xe5, 0x04, 0x20, 0x2c, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03, 0x03, 0x03,
};
const uint16_t kNotes[8] = {600, 647, 688, 707, 741, 772, 800, 812};
const double kScaleHz[8] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
constexpr int kFramesPerNote = 12;
constexpr int kNoiseFrames = 24;
constexpr int kRunFrames = 8 * kFramesPerNote + kNoiseFrames + 8;

// Ticks per frame: 312 x 57 slots, 24 slots per tick.
constexpr double kTicksPerFrame = 312.0 * 57 / 24;

std::vector<int16_t> play_scale(uint8_t sound_mode, int& rate) {
    auto m = std::make_unique<Machine>();
    HeadlessHost host;
    host.set_audio_capture(true);
    host.set_frame_limit(kRunFrames);
    machine_power_on(*m);
    machine_start(*m, host);
    sound_switch_mode(*m, host, sound_mode);
    std::copy(std::begin(kScaleProgram), std::end(kScaleProgram), m->mem.ram + 0x1000);
    m->cpu.PC = 0x1000;
    cpu_set_fetch(m->cpu);
    machine_run(*m, host);
    rate = host.audio_rate();
    return host.audio();
}

// The samples of frames [from, to).
std::vector<int16_t> frames(const std::vector<int16_t>& s, int rate, double from, double to) {
    double per_frame = kTicksPerFrame * rate / kTickRateHz;
    size_t a = static_cast<size_t>(from * per_frame), b = static_cast<size_t>(to * per_frame);
    b = std::min(b, s.size());
    return std::vector<int16_t>(s.begin() + static_cast<long>(std::min(a, b)), s.begin() + static_cast<long>(b));
}

TEST(ScaleProgram, NotesTheTedAsksFor) {
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(ted_tone_hz(kNotes[i]) / kScaleHz[i], 1.0, 0.005) << i;
}

TEST(ScaleProgram, OnTheSpeaker) {
    int rate = 0;
    auto s = play_scale(0, rate);
    ASSERT_GT(s.size(), static_cast<size_t>(kRunFrames - 2) * 900);
    for (int i = 0; i < 8; ++i) {
        // The middle of the note, clear of its edges.
        auto note = frames(s, rate, i * kFramesPerNote + 3, i * kFramesPerNote + 10);
        double want = kTickRateHz / speaker_period_ticks(kNotes[i]);
        EXPECT_NEAR(zero_crossing_hz(note, rate) / want, 1.0, 0.01) << "note " << i;
        EXPECT_NEAR(zero_crossing_hz(note, rate) / kScaleHz[i], 1.0, 0.01) << "note " << i;
    }
    auto noise = frames(s, rate, 8 * kFramesPerNote + 2, 8 * kFramesPerNote + kNoiseFrames - 2);
    EXPECT_GT(rms(noise), 1000);
    auto quiet = frames(s, rate, kRunFrames - 3, kRunFrames);
    EXPECT_LT(rms(quiet), 50);
}

TEST(ScaleProgram, OnTheFmChip) {
    int rate = 0;
    auto s = play_scale(1, rate);
    for (int i = 0; i < 8; ++i) {
        auto note = frames(s, rate, i * kFramesPerNote + 3, i * kFramesPerNote + 10);
        EXPECT_NEAR(fundamental_hz(note, rate, 100, 1000) / kScaleHz[i], 1.0, 0.01) << "note " << i;
    }
    // The snare drum: loud, and spread over the spectrum rather than a tone.
    auto noise = frames(s, rate, 8 * kFramesPerNote + 1, 8 * kFramesPerNote + 5);
    EXPECT_GT(rms(noise), 300);
    EXPECT_LT(spectral_peak_share(noise, rate), 0.2);
    auto quiet = frames(s, rate, kRunFrames - 3, kRunFrames);
    EXPECT_LT(rms(quiet), 50);
}

}  // namespace

namespace {

TEST(ScaleProgram, OnTheTedVoices) {
    int rate = 0;
    auto s = play_scale(kSoundModeTed, rate);
    for (int i = 0; i < 8; ++i) {
        auto note = frames(s, rate, i * kFramesPerNote + 3, i * kFramesPerNote + 10);
        // The chip's own pitch: 110,840 / (1024 - F), within 0.2 %.
        EXPECT_NEAR(zero_crossing_hz(note, rate) / (110840.0 / (1024 - kNotes[i])), 1.0, 0.002) << "note " << i;
    }
    // Voice 2's noise at F = 900: loud and spread, not a tone.
    auto noise = frames(s, rate, 8 * kFramesPerNote + 2, 8 * kFramesPerNote + kNoiseFrames - 2);
    EXPECT_GT(rms(noise), 1000);
    EXPECT_LT(spectral_peak_share(noise, rate), 0.2);
    auto quiet = frames(s, rate, kRunFrames - 3, kRunFrames);
    EXPECT_LT(rms(quiet), 50);
}

}  // namespace
