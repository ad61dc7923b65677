// Driver sets: selection by mode, the F5 cycle with its re-send, the TED's
// register writes reaching the active set.
#include "core/bus.h"
#include "sound_fixture.h"

namespace {

using DriverTest = SoundTest;

TEST_F(DriverTest, PowerOnSelectsTheTedVoices) {
    EXPECT_EQ(m().host_config, 0x4F);  // TED sound; port 2 PORT2, port 1 PORT1
    EXPECT_EQ(&active_sound_driver(m()), &kTedDriver);
    EXPECT_TRUE(m().sound.ted.active);
    EXPECT_EQ(m().sound.speaker.speaker_active, 0);
}

TEST_F(DriverTest, SetsByMode) {
    EXPECT_EQ(&sound_driver_for_mode(0), &kSpeakerDriver);
    EXPECT_EQ(&sound_driver_for_mode(1), &kFmDriver);
    EXPECT_EQ(&sound_driver_for_mode(2), &kNoSoundDriver);
    EXPECT_EQ(&sound_driver_for_mode(3), &kTedDriver);
    const char* const names[] = {"SPEAKER", "FM", "NONE", "TED"};
    for (uint8_t mode = 0; mode < 4; ++mode) EXPECT_STREQ(sound_mode_name(mode), names[mode]);
}

TEST_F(DriverTest, TedRegisterWritesReachTheActiveSet) {
    write_byte(m(), 0xFF12, 0xCD);  // voice 1 F high bits 1
    write_byte(m(), 0xFF0E, 0x23);
    EXPECT_EQ(m().sound.ted.reload[0], 0x123);
    write_byte(m(), 0xFF10, 0x02);
    write_byte(m(), 0xFF0F, 0x45);
    EXPECT_EQ(m().sound.ted.reload[1], 0x245);
    write_byte(m(), 0xFF11, 0x1C);
    EXPECT_EQ(m().sound.ted.control, 0x1C);

    sound_switch_mode(m(), host_, kSoundModeSpeaker);
    write_byte(m(), 0xFF12, 0xCC);  // voice 1 F high bits 0
    write_byte(m(), 0xFF0E, 0x00);
    EXPECT_EQ(m().sound.speaker.P1, 342);
    write_byte(m(), 0xFF10, 0x02);
    write_byte(m(), 0xFF0F, 0x00);
    EXPECT_EQ(m().sound.speaker.P2, 171);
    write_byte(m(), 0xFF11, 0x1C);
    EXPECT_EQ(m().sound.speaker.V, 8);
    write_byte(m(), 0xFF12, 0xCF);  // F1 = $300
    EXPECT_EQ(m().sound.speaker.P1, speaker_period_ticks(0x300));
}

TEST_F(DriverTest, F5CyclesTedSpeakerFmNoneAndResendsTheRegisters) {
    // TED -> speaker: the TED voices fall silent, the speaker starts.
    next_sound_mode(m(), host_);
    EXPECT_EQ(m().host_config, 0x4C);
    EXPECT_FALSE(m().sound.ted.active);
    EXPECT_EQ(m().sound.speaker.speaker_active, 1);
    write_byte(m(), 0xFF12, 0xCC);
    write_byte(m(), 0xFF0E, 0x00);  // F1 = 0
    write_byte(m(), 0xFF10, 0x02);
    write_byte(m(), 0xFF0F, 0x00);  // F2 = $200
    write_byte(m(), 0xFF11, 0x38);

    // Speaker -> FM: the speaker falls silent; the chip is set up, then
    // hears the five registers in order.
    next_sound_mode(m(), host_);
    EXPECT_EQ(m().host_config, 0x4D);
    EXPECT_EQ(m().sound.speaker.speaker_active, 0);
    EXPECT_FALSE(m().sound.speaker_out);
    const std::vector<OplWrite> init = {
        {0x01, 0x00}, {0x08, 0x00}, {0x20, 0x00}, {0x23, 0x00}, {0x31, 0x00}, {0x34, 0x00},
        {0x40, 0x10}, {0x43, 0x00}, {0x51, 0x10}, {0x54, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
        {0x71, 0xF0}, {0x74, 0xF0}, {0x80, 0x1F}, {0x83, 0x1F}, {0x91, 0x1F}, {0x94, 0x1F},
        {0xB0, 0x00}, {0xB7, 0x00}, {0xBD, 0x00}, {0xC0, 0x00}, {0xC7, 0x00},
    };
    std::vector<OplWrite> want = init;
    const std::vector<OplWrite> resend = {
        {0xA0, 0x39}, {0xB0, 0x2A}, {0x20, 1}, {0x23, 1},                 // $FF0E: F1 = 0
        {0xA7, 0x39}, {0xB7, 0x2E}, {0x34, 1}, {0x31, 1},                 // $FF0F: F2 = $200
        {0xA7, 0x39}, {0xB7, 0x2E}, {0x34, 1}, {0x31, 1},                 // $FF10
        {0x43, 0x00}, {0x54, 0x00}, {0xB0, 0x2A}, {0xB7, 0x2E}, {0xBD, 0x00},  // $FF11
        {0xA0, 0x39}, {0xB0, 0x2A}, {0x20, 1}, {0x23, 1},                 // $FF12
    };
    want.insert(want.end(), resend.begin(), resend.end());
    EXPECT_EQ(host_.writes, want);

    // While FM plays, the tone changes; the speaker does not hear it.
    write_byte(m(), 0xFF0E, 0x00);
    write_byte(m(), 0xFF12, 0xCE);  // F1 = $200
    EXPECT_EQ(m().sound.speaker.P1, 342);

    // FM -> none: the chip is silenced with the init list, nothing follows.
    opl_flush(m(), host_);
    host_.writes.clear();
    next_sound_mode(m(), host_);
    EXPECT_EQ(m().host_config, 0x4E);
    EXPECT_EQ(host_.writes, init);

    // None -> TED: the voices hear the tone of now.
    host_.writes.clear();
    next_sound_mode(m(), host_);
    EXPECT_EQ(m().host_config, 0x4F);
    EXPECT_TRUE(host_.writes.empty());
    EXPECT_TRUE(m().sound.ted.active);
    EXPECT_EQ(m().sound.ted.reload[0], 0x200);
    EXPECT_EQ(m().sound.ted.reload[1], 0x200);
    EXPECT_EQ(m().sound.ted.control, 0x38);

    // TED -> speaker: sounding again with the tone of now.
    next_sound_mode(m(), host_);
    EXPECT_EQ(m().host_config, 0x4C);
    EXPECT_TRUE(host_.writes.empty());
    EXPECT_EQ(m().sound.speaker.speaker_active, 1);
    EXPECT_EQ(m().sound.speaker.P1, 171);
    EXPECT_EQ(m().sound.speaker.P2, 171);
    EXPECT_EQ(m().sound.speaker.V, 8);
    int on = 0;
    for (int i = 0; i < 172; ++i) {
        timer_tick(m(), host_);
        on += m().sound.speaker_out;
    }
    EXPECT_GT(on, 0);
}

TEST_F(DriverTest, ModeThreeGoesBackToTheSpeaker) {
    sound_switch_mode(m(), host_, 3);
    EXPECT_EQ(m().host_config, 0x4F);
    next_sound_mode(m(), host_);
    EXPECT_EQ(m().host_config, 0x4C);
    EXPECT_EQ(m().sound.speaker.speaker_active, 1);
}

TEST_F(DriverTest, FrontEndMuteLeavesTheRegister) {
    sound_switch_mode(m(), host_, kSoundModeSpeaker);
    write_byte(m(), 0xFF11, 0x98);
    sound_write(m(), 0x11, 0);
    EXPECT_EQ(m().ted.reg[0x11], 0x98);
    for (int i = 0; i < 50; ++i) {
        timer_tick(m(), host_);
        ASSERT_FALSE(m().sound.speaker_out);
    }
}

}  // namespace
