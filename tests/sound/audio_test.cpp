// The rendered sound as the hosts play it: the headless capture of the
// speaker model and of the FM chip, measured from the samples; WAV output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/bus.h"
#include "host/headless/headless_host.h"
#include "host/wav.h"
#include "audio_measure.h"
#include "sound_fixture.h"

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ = std::make_unique<Machine>();
        host_.set_audio_capture(true);
        machine_power_on(*m_);
        // These measure the speaker model and the FM chip; the TED's own
        // voices have theirs in ted_sound_test.cpp.
        sound_switch_mode(m(), host_, kSoundModeSpeaker);
    }
    Machine& m() { return *m_; }
    void write(uint16_t addr, uint8_t value) { write_byte(m(), addr, value); }
    void set_voice1(uint16_t f) {
        write(0xFF12, static_cast<uint8_t>(0xCC | f >> 8));
        write(0xFF0E, static_cast<uint8_t>(f & 0xFF));
    }
    void set_voice2(uint16_t f) {
        write(0xFF10, static_cast<uint8_t>(0x7C | f >> 8));
        write(0xFF0F, static_cast<uint8_t>(f & 0xFF));
    }
    // The main loop's budget waits for so many ticks (the headless host runs
    // one tick per wait); returns the samples they added.
    std::vector<int16_t> run_ticks(int n) {
        size_t before = host_.audio().size();
        for (int i = 0; i < n; ++i) host_.wait_for_budget(m());
        return std::vector<int16_t>(host_.audio().begin() + static_cast<long>(before), host_.audio().end());
    }
    std::vector<int16_t> run_seconds(double seconds) { return run_ticks(static_cast<int>(seconds * kTickRateHz)); }

    std::unique_ptr<Machine> m_;
    HeadlessHost host_;
};

TEST_F(AudioTest, OneSecondOfTicksIsOneSecondOfSamples) {
    auto s = run_ticks(36947);
    EXPECT_NEAR(static_cast<double>(s.size()), host_.audio_rate() * 36947 / kTickRateHz, 1.0);
}

TEST_F(AudioTest, SpeakerToneFrequency) {
    // One wave per speaker period.
    const uint16_t tones[] = {0, 512, 900};
    for (uint16_t f : tones) {
        set_voice1(f);
        write(0xFF11, 0x18);
        run_seconds(0.1);
        auto s = run_seconds(1.0);
        double want = kTickRateHz / speaker_period_ticks(f);
        EXPECT_NEAR(zero_crossing_hz(s, host_.audio_rate()) / want, 1.0, 0.01) << "F=" << f;
    }
    // And within 1 % of the TED's own tone, low and in the middle.
    for (uint16_t f : {0, 512}) {
        set_voice1(f);
        run_seconds(0.1);
        EXPECT_NEAR(zero_crossing_hz(run_seconds(1.0), host_.audio_rate()) / (110840.0 / (1024 - f)), 1.0, 0.01);
    }
}

TEST_F(AudioTest, HeldLineFadesToSilence) {
    set_voice1(0);
    write(0xFF11, 0x98);  // D/A mode holds the line on
    auto s = run_seconds(0.5);
    EXPECT_GT(*std::max_element(s.begin(), s.end()), 4000);  // the step is heard
    for (size_t i = s.size() - 1000; i < s.size(); ++i) ASSERT_LT(std::abs(s[i]), 50) << i;
}

TEST_F(AudioTest, GatedVolumeIsAQuieterToneNotAWhine) {
    set_voice1(512);
    write(0xFF11, 0x18);
    run_seconds(0.1);
    auto loud = run_seconds(0.5);
    write(0xFF11, 0x14);
    run_seconds(0.1);
    auto half = run_seconds(0.5);
    // Gate 4 lets 8 of 16 ticks through: half the level, and the fast
    // switching is filtered away.
    double ratio = rms(half) / rms(loud);
    EXPECT_NEAR(ratio, 0.5, 0.05);
    double tone = power_at(half, host_.audio_rate(), kTickRateHz / speaker_period_ticks(512));
    double carrier = power_at(half, host_.audio_rate(), kTickRateHz / 2);
    EXPECT_GT(tone, 100 * carrier);
    write(0xFF11, 0x10);
    run_seconds(0.1);
    auto off = run_seconds(0.2);
    EXPECT_LT(rms(off), 20);
}

TEST_F(AudioTest, FmToneFrequency) {
    next_sound_mode(m(), host_);
    ASSERT_EQ(m().host_config & 3, 1);
    const uint16_t tones[] = {0, 512, 900};
    for (uint16_t f : tones) {
        set_voice1(f);
        write(0xFF11, 0x18);
        run_seconds(0.1);
        auto s = run_seconds(1.0);
        double want = ted_tone_hz(f);
        EXPECT_NEAR(fundamental_hz(s, host_.audio_rate(), 50, 2000) / want, 1.0, 0.01) << "F=" << f;
    }
}

TEST_F(AudioTest, FmNoiseIsBroadband) {
    next_sound_mode(m(), host_);
    set_voice2(800);
    write(0xFF11, 0x48);  // noise alone: the snare drum
    auto s = run_seconds(0.05);
    EXPECT_GT(rms(s), 300);
}

TEST(Wav, HeaderAndSamples) {
    const int16_t samples[] = {0, 1, -1, 32767, -32768};
    std::string path = ::testing::TempDir() + "tone.wav";
    ASSERT_TRUE(write_wav_file(path.c_str(), samples, 5, 48000, 1));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 44u + 10);
    auto u16 = [&](size_t o) { return b[o] | b[o + 1] << 8; };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | u16(o + 2) << 16); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 10);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 1);       // mono
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 96000u);  // bytes per second
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 10u);
    EXPECT_EQ(u16(44 + 6), 0x7FFF);
    EXPECT_EQ(u16(44 + 8), 0x8000);
    EXPECT_FALSE(write_wav_file("/nonexistent-dir/x.wav", samples, 5, 48000, 1));
}

}  // namespace

namespace {

TEST(TedboxRun, WavOption) {
    // 50 frames of the booting machine: a silent stream of 50 frames' length.
    std::string path = ::testing::TempDir() + "run.wav";
    std::remove(path.c_str());
    std::string cmd = std::string(TEDBOX_RUN_PATH) + " --frames 50 --wav " + path + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(b.size(), 44u);
    uint32_t rate = b[24] | b[25] << 8 | b[26] << 16 | static_cast<uint32_t>(b[27]) << 24;
    uint32_t bytes = b[40] | b[41] << 8 | b[42] << 16 | static_cast<uint32_t>(b[43]) << 24;
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(b.size(), 44u + bytes);
    // 312 lines of 57 slots a frame, 886,724 slots a second
    double frames = bytes / 2.0 / 48000 * kRealSlotsPerSecond / (312.0 * 57);
    EXPECT_NEAR(frames, 50, 0.5);
}

}  // namespace
