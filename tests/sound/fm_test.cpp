// The FM driver: frequency mapping and the chip writes of each operation.
#include <cmath>

#include "sound_fixture.h"

namespace {

TEST(FmFrequency, Mapping) {
    struct Case {
        uint16_t f;
        OplFrequency want;
    };
    // Worked by hand: F = 0 is 108 Hz, f = 108 x 675 >> 5 = 2278, two halvings.
    // F = 512 is 216 Hz, f = 4556, three. F = 1010 is 7917 Hz, f = 166999,
    // eight halvings: block 7 and multiplier 2. F = 1020 is 27710 Hz, ten
    // halvings: block 7, multiplier 8. From $3FD on the highest setting.
    const Case cases[] = {
        {0, {569, 2, 1}},      {512, {569, 3, 1}},    {1010, {652, 7, 2}},
        {1020, {570, 7, 8}},   {1021, {0x3FF, 7, 15}}, {1022, {0x3FF, 7, 15}},
        {1023, {0x3FF, 7, 15}},
    };
    for (const Case& c : cases) {
        OplFrequency got = opl_frequency(c.f);
        EXPECT_EQ(got.fnum, c.want.fnum) << "F=" << c.f;
        EXPECT_EQ(got.block, c.want.block) << "F=" << c.f;
        EXPECT_EQ(got.multiplier, c.want.multiplier) << "F=" << c.f;
    }
}

TEST(FmFrequency, ChipPlaysTheTedToneBelowTheTop) {
    // The chip's tone is F-number x multiplier x 49,716 / 2^(20 - block).
    // It may miss the TED's by the rounding to whole Hz (at most 0.5 in
    // 108, 0.47 %) and the halvings of the F-number (at most 1 in 512).
    for (int f = 0; f < 0x3FD; ++f) {
        OplFrequency of = opl_frequency(static_cast<uint16_t>(f));
        ASSERT_LT(of.fnum, 1024);
        ASSERT_GE(of.block, 1);
        ASSERT_LE(of.block, 7);
        double played = of.fnum * of.multiplier * 49716.0 / std::ldexp(1.0, 20 - of.block);
        double ted = 110840.0 / (1024 - f);
        ASSERT_NEAR(played / ted, 1.0, 0.0047 + 1.0 / 512) << "F=" << f;
    }
}

class FmTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        sound_switch_mode(m(), host_, 1);
        host_.writes.clear();
    }
    // The chip writes that reach the host by the next tick.
    std::vector<OplWrite> sent() {
        opl_flush(m(), host_);
        std::vector<OplWrite> w;
        w.swap(host_.writes);
        return w;
    }
};

TEST_F(FmTest, VoiceFrequencyWrites) {
    poke(0x11, 0x20);  // voice 1 off, voice 2 on
    sent();
    set_voice1(0);     // $FF12 then $FF0E: both program channel 0
    std::vector<OplWrite> voice1 = {{0xA0, 0x39}, {0xB0, 0x0A}, {0x20, 1}, {0x23, 1}};
    std::vector<OplWrite> both = voice1;
    both.insert(both.end(), voice1.begin(), voice1.end());
    EXPECT_EQ(sent(), both);
    poke(0x0F, 0x00);  // F2 = 0 ($FF10 bits 0-1 are 0), key on from $FF11 bit 5
    EXPECT_EQ(sent(), (std::vector<OplWrite>{{0xA7, 0x39}, {0xB7, 0x2A}, {0x34, 1}, {0x31, 1}}));
    poke(0x10, 0x02);  // F2 = $200: block 3, key on from $FF11 bit 5
    EXPECT_EQ(sent(), (std::vector<OplWrite>{{0xA7, 0x39}, {0xB7, 0x2E}, {0x34, 1}, {0x31, 1}}));
}

TEST_F(FmTest, Ff11WritesForSquareNoiseAndDaMode) {
    set_voice1(0);      // saved_b0 = block 2, F-number high 2: $0A
    set_voice2(0x200);  // saved_b7 = block 3, F-number high 2: $0E
    sent();
    poke(0x11, 0x38);   // both voices square, volume 8
    EXPECT_EQ(sent(), (std::vector<OplWrite>{{0x43, 0x00}, {0x54, 0x00}, {0xB0, 0x2A}, {0xB7, 0x2E}, {0xBD, 0x00}}));
    poke(0x11, 0x54);   // voice 1 and noise, volume 4: the snare drum in rhythm mode
    EXPECT_EQ(sent(), (std::vector<OplWrite>{{0x43, 0x18}, {0x54, 0x18}, {0xB0, 0x2A}, {0xB7, 0x0E}, {0xBD, 0x28}}));
    poke(0x11, 0xBF);   // D/A mode: both silent whatever the volume
    EXPECT_EQ(sent(), (std::vector<OplWrite>{{0x43, 0x3F}, {0x54, 0x3F}, {0xB0, 0x2A}, {0xB7, 0x2E}, {0xBD, 0x00}}));
    poke(0x11, 0x01);   // voices off, quietest level; no rhythm
    EXPECT_EQ(sent(), (std::vector<OplWrite>{{0x43, 0x2A}, {0x54, 0x2A}, {0xB0, 0x0A}, {0xB7, 0x0E}, {0xBD, 0x00}}));
}

TEST_F(FmTest, VolumeToAttenuation) {
    const uint8_t level[16] = {0x3F, 0x2A, 0x24, 0x1E, 0x18, 0x12, 0x0C, 0x06, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v = 0; v < 16; ++v) {
        poke(0x11, static_cast<uint8_t>(v));
        auto w = sent();
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(w[0], (OplWrite{0x43, level[v]})) << v;
        EXPECT_EQ(w[1], (OplWrite{0x54, level[v]})) << v;
    }
}

TEST_F(FmTest, WritesReachTheHostAtTheNextTickInOrder) {
    poke(0x11, 0x18);
    poke(0x11, 0x08);
    EXPECT_TRUE(host_.writes.empty());
    timer_tick(m(), host_);
    ASSERT_EQ(host_.writes.size(), 10u);
    EXPECT_EQ(host_.writes[2], (OplWrite{0xB0, static_cast<uint8_t>(0x20 | m().sound.fm.saved_b0)}));
    EXPECT_EQ(host_.writes[7], (OplWrite{0xB0, m().sound.fm.saved_b0}));
    host_.writes.clear();
    timer_tick(m(), host_);
    EXPECT_TRUE(host_.writes.empty());
}

TEST_F(FmTest, QueueOverflowSendsTheFinalRegisterState) {
    // More writes than the queue holds without a tick between them.
    for (int i = 0; i < 100; ++i) poke(0x11, static_cast<uint8_t>(i & 1 ? 0x18 : 0x35));
    set_voice1(0x200);
    opl_flush(m(), host_);
    uint8_t chip[256] = {};
    for (const OplWrite& w : host_.writes) chip[w.reg] = w.value;
    EXPECT_EQ(chip[0xA0], 0x39);
    EXPECT_EQ(chip[0xB0], 0x2E);  // block 3, key on (last $FF11 had bit 4)
    EXPECT_EQ(chip[0x43], 0x00);
    EXPECT_EQ(chip[0xBD], 0x00);
    EXPECT_EQ(m().sound.fm.queue_count, 0);
}

TEST_F(FmTest, SpeakerIsSilentInFmMode) {
    set_voice1(0);
    poke(0x11, 0x98);
    for (int i = 0; i < 100; ++i) {
        timer_tick(m(), host_);
        ASSERT_FALSE(m().sound.speaker_out);
    }
}

}  // namespace
