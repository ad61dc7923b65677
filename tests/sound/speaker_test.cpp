// The speaker model and the timer tick: periods, voices, noise, volume gate,
// pacing.
#include <cmath>
#include <set>

#include "sound_fixture.h"

namespace {

// Hz and ticks by plain rounding of the real quotients.
long tone_by_division(int f) { return std::lround(110840.0 / (1024 - f)); }
long period_by_division(long hz) { return std::lround(36946.0 / static_cast<double>(hz)); }

TEST(SpeakerPeriod, ToneAndPeriodRounding) {
    struct Case {
        uint16_t f;
        uint32_t hz;
        uint16_t period;
    };
    const Case cases[] = {
        {0, 108, 342},          // lowest tone; 342.09 ticks
        {1023, 110840, 0},      // highest: period 0, toggles every tick
        {512, 216, 171},        // 216.48 Hz; 171.05 ticks
        {752, 408, 91},         // 407.5 Hz exactly: a half rounds up
        {459, 196, 189},        // 188.5 ticks exactly: a half rounds up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ted_tone_hz(c.f), c.hz) << "F=" << c.f;
        EXPECT_EQ(speaker_period_ticks(c.f), c.period) << "F=" << c.f;
    }
    for (int f = 0; f < 1024; ++f) {
        ASSERT_EQ(ted_tone_hz(static_cast<uint16_t>(f)), static_cast<uint32_t>(tone_by_division(f))) << f;
        ASSERT_EQ(speaker_period_ticks(static_cast<uint16_t>(f)), period_by_division(tone_by_division(f))) << f;
    }
}

// The speaker model's tests run in its mode (the machine starts in TED mode).
class SpeakerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        sound_switch_mode(m(), host_, kSoundModeSpeaker);
    }
};

// Runs of equal levels: {level, length}, starting at the first tick.
std::vector<std::pair<bool, int>> runs(const std::vector<bool>& line) {
    std::vector<std::pair<bool, int>> r;
    for (bool b : line) {
        if (r.empty() || r.back().first != b)
            r.push_back({b, 1});
        else
            ++r.back().second;
    }
    return r;
}

TEST_F(SpeakerTest, SquareWaveLastsItsPeriod) {
    // F = 0: period 342 ticks, half 171: on while the phase is 0..171
    // (172 ticks), off for the rest of the period (170 ticks).
    set_voice1(0);
    poke(0x11, 0x18);  // voice 1, volume 8
    auto r = runs(ticks(342 * 3));
    ASSERT_EQ(r.size(), 6u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].first, i % 2 == 0);
        EXPECT_EQ(r[i].second, i % 2 == 0 ? 172 : 170) << "run " << i;
    }
    // Short periods, odd and even: on for half the period plus one tick.
    const struct {
        uint16_t f;
        int on, off;
    } shapes[] = {{1009, 3, 2}, {1006, 4, 2}, {1003, 4, 3}};
    for (const auto& c : shapes) {
        ASSERT_EQ(speaker_period_ticks(c.f), c.on + c.off) << c.f;
        set_voice1(c.f);
        auto w = runs(ticks(6 * (c.on + c.off)));
        for (size_t i = 0; i + 1 < w.size(); ++i)
            EXPECT_EQ(w[i].second, w[i].first ? c.on : c.off) << "F=" << c.f << " run " << i;
    }
}

TEST_F(SpeakerTest, HighestFrequencyTogglesEveryTick) {
    set_voice1(1023);
    poke(0x11, 0x18);
    auto line = ticks(64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(line[i], i % 2 == 0) << i;
}

TEST_F(SpeakerTest, VoiceOffResetsItsPhase) {
    set_voice1(0);
    poke(0x11, 0x18);
    ticks(100);
    poke(0x11, 0x08);  // voice 1 off: phase back to 0
    EXPECT_EQ(m().sound.speaker.Q1, 0);
    poke(0x11, 0x18);
    auto r = runs(ticks(172 + 10));
    EXPECT_EQ(r[0], std::make_pair(true, 172));
}

TEST_F(SpeakerTest, VolumeGatePatterns) {
    // On-positions of the 16-tick gate for V = 0..8.
    const std::set<int> on_at[9] = {
        {},
        {0, 4, 8, 12},
        {1, 5, 8, 11, 14},
        {1, 4, 6, 9, 12, 14},
        {0, 2, 4, 6, 8, 10, 12, 14},
        {0, 1, 2, 4, 6, 8, 9, 10, 12, 14},
        {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14},
        {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    };
    const size_t count[9] = {0, 4, 5, 6, 8, 10, 12, 14, 16};
    set_voice1(0);
    for (int volume = 0; volume <= 15; ++volume) {
        int v = volume > 8 ? 8 : volume;
        ASSERT_EQ(on_at[v].size(), count[v]);
        // D/A mode with voice 1 on holds the line on: only the gate remains.
        poke(0x11, static_cast<uint8_t>(0x90 | volume));
        m().sound.tick_phase = 0x100;  // a position 0
        auto line = ticks(32);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(line[i], on_at[v].count(i % 16) == 1) << "volume " << volume << " position " << i;
    }
}

TEST_F(SpeakerTest, VolumeZeroSilencesRunningVoices) {
    set_voice1(1023);
    set_voice2(1000);
    poke(0x11, 0x30);
    for (bool b : ticks(1000)) ASSERT_FALSE(b);
    uint16_t q = m().sound.speaker.Q2;  // the voices run on
    ticks(1);
    EXPECT_NE(m().sound.speaker.Q2, q);
}

TEST_F(SpeakerTest, DaModeHoldsTheLineOnlyWithAVoiceEnabled) {
    set_voice1(0);
    set_voice2(0);
    const struct {
        uint8_t ff11;
        bool held;
    } cases[] = {{0x98, true}, {0xA8, true}, {0xC8, true}, {0x88, false}};
    for (const auto& c : cases) {
        poke(0x11, c.ff11);
        for (bool b : ticks(2000)) ASSERT_EQ(b, c.held) << std::hex << int(c.ff11);
    }
}

TEST_F(SpeakerTest, Ff10KeepsTheNoiseStepOfTheLastFf0f) {
    SpeakerState& s = m().sound.speaker;
    set_voice2(0);  // period 342, threshold 171
    EXPECT_EQ(s.S2, (342 - 171) >> 3);
    poke(0x10, 0x02);  // F2 = $200: period 171
    EXPECT_EQ(s.P2, 171);
    EXPECT_EQ(s.T2, 85);
    EXPECT_EQ(s.S2, (342 - 171) >> 3);
    poke(0x0F, 0x00);  // a $FF0F write computes it anew
    EXPECT_EQ(s.S2, (171 - 85) >> 3);
    set_voice2(1023);  // period 0: the step is at least 1
    EXPECT_EQ(s.S2, 1);
}

TEST_F(SpeakerTest, NoiseThresholdWalk) {
    SpeakerState& s = m().sound.speaker;
    struct Case {
        uint16_t p2, t2, s2;
        uint32_t cycle_count;
        uint16_t t2_after;
    };
    const Case cases[] = {
        {100, 50, 6, 10, 56},   // even: step added
        {100, 50, 6, 11, 28},   // odd: step added, then halved
        {100, 98, 6, 10, 13},   // 104 reaches the period: shifted by 3
        {10, 9, 600, 10, 9},    // 609 -> 76 -> 9
        {0, 5, 1, 10, 0},       // period 0: shifts stop at 0
    };
    poke(0x11, 0x48);  // noise alone, volume 8
    for (const Case& c : cases) {
        s.P2 = c.p2;
        s.T2 = c.t2;
        s.S2 = c.s2;
        s.Q2 = 0;
        m().cycle_count = c.cycle_count;
        ticks(1);
        EXPECT_EQ(s.T2, c.t2_after) << c.p2 << " " << c.t2 << " " << c.s2;
    }
    // Square voice 2 does not walk the threshold.
    poke(0x11, 0x28);
    s.P2 = 100, s.T2 = 50, s.S2 = 6, s.Q2 = 0;
    ticks(1);
    EXPECT_EQ(s.T2, 50);
}

TEST_F(SpeakerTest, SilenceSwitchesTheLineOffAndKeepsItOff) {
    set_voice1(0);
    poke(0x11, 0x98);
    ticks(1);
    ASSERT_TRUE(m().sound.speaker_out);
    kSpeakerDriver.silence(m());
    EXPECT_FALSE(m().sound.speaker_out);
    for (bool b : ticks(100)) ASSERT_FALSE(b);
    // Silenced again without an init: it stays silent.
    kSpeakerDriver.silence(m());
    for (bool b : ticks(100)) ASSERT_FALSE(b);
    kSpeakerDriver.init(m());
    EXPECT_TRUE(ticks(1)[0]);
}

TEST_F(SpeakerTest, EveryTickFeedsTheBudgetAndTheGatePhaseWraps) {
    // 24 slots a tick at 36,946.8 ticks a second are the machine's 886,724
    // slots a second: the 2,049th tick feeds the budget like the others
    // (no host clock to chain to); the gate's phase still wraps after $800.
    ASSERT_EQ(m().sound.tick_phase, 0);
    ASSERT_EQ(m().slot_budget, 0);
    ASSERT_EQ(m().slots_per_tick, 24);
    ticks(2048);
    EXPECT_EQ(m().slot_budget, 2048 * 24);
    EXPECT_EQ(m().sound.tick_phase, 2048);
    ticks(1);  // the 2,049th
    EXPECT_EQ(m().slot_budget, 2049 * 24);
    EXPECT_EQ(m().sound.tick_phase, 0);
    EXPECT_EQ(m().tick_count, 2049u);
}

TEST_F(SpeakerTest, FrontEndStopsCountingAndFeedingButNotTheGate) {
    m().frontend_active = true;
    ticks(100);
    EXPECT_EQ(m().tick_count, 0u);
    EXPECT_EQ(m().slot_budget, 0);
    EXPECT_EQ(m().sound.tick_phase, 100);
    m().frontend_active = false;
    m().slots_per_tick = 1572;
    ticks(2);
    EXPECT_EQ(m().tick_count, 2u);
    EXPECT_EQ(m().slot_budget, 2 * 1572);
}

}  // namespace
