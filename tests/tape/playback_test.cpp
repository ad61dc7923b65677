// Playback: the read line follows the current block's bits in time, playing
// starts only from a read loop that polls the line, and motor stops move the
// head position kept in the image's header.
#include "tape_fixture.h"

namespace {

struct PlaybackTest : TapeTest {
    // Motor on with PLAY, then the read that starts the block; returns the
    // time the block started.
    uint32_t start_block() {
        keys(true, false);
        motor_on();
        advance(10);
        read_line();
        return m().cycle_count;
    }
    // The block's bits as read at the start of each unit.
    std::string play_bits(uint32_t unit, size_t count) {
        uint32_t t0 = start_block();
        std::string s;
        for (size_t i = 0; i < count; ++i) {
            at(t0 + static_cast<uint32_t>(i) * unit);
            s += read_line() ? '1' : '0';
        }
        return s;
    }
    CtfHeader file_header(const std::string& name) {
        Bytes v = read_file(name);
        EXPECT_GE(v.size(), 6u);
        if (v.size() < 6) return {};
        return {static_cast<uint16_t>(le16(v, 0)), static_cast<uint16_t>(le16(v, 2)),
                static_cast<uint16_t>(le16(v, 4))};
    }
};

TEST_F(PlaybackTest, ReadLineFollowsTheBitsRoundedToTheNearestUnit) {
    const Bytes data = {0xA5, 0x3C, 0x0F, 0x81};
    const std::string bits = unpack_bits(data, 0, 32);
    for (uint8_t unit : {1, 4, 5, 212, 255}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        attach("T.CTF", ctf_image({{unit, data}}));
        const uint32_t t0 = start_block();
        const uint32_t below_half = (unit - 1) / 2;    // largest remainder that rounds down
        const uint32_t half_up = unit - unit / 2;      // smallest remainder that rounds up
        for (uint32_t i = 0; i < 32; ++i) {
            at(t0 + i * unit);
            EXPECT_EQ(read_line(), bits[i] - '0') << "bit " << i;
            at(t0 + i * unit + below_half);
            EXPECT_EQ(read_line(), bits[i] - '0') << "bit " << i << " just before its end";
            if (i + 1 < 32) {
                at(t0 + i * unit + half_up);
                EXPECT_EQ(read_line(), bits[i + 1] - '0') << "bit " << i + 1 << " from half a unit before";
            }
        }
        // Past the last bit the line is 0, and the next read starts the
        // block again.
        at(t0 + 31 * unit + half_up);
        EXPECT_EQ(read_line(), 0);
        advance(10);
        read_line();
        const uint32_t t1 = m().cycle_count;
        for (uint32_t i = 0; i < 8; ++i) {
            at(t1 + i * unit);
            EXPECT_EQ(read_line(), bits[i] - '0') << "replayed bit " << i;
        }
        motor_off();
        tape_detach_image(m());
    }
}

TEST_F(PlaybackTest, PlayingStartsOnlyFromAReadSoonAfterTheStartOrAnEarlierRead) {
    struct Case {
        const char* what;
        bool record;
        std::vector<uint32_t> reads;  // gaps before each read, from the motor start
        bool plays;
    };
    const Case cases[] = {
        {"first read 2047 ticks after the motor start", false, {2047}, true},
        {"first read 2048 ticks after the motor start", false, {2048}, false},
        {"a late read, then one 1023 ticks later", false, {3000, 1023}, true},
        {"a late read, then one 1024 ticks later", false, {3000, 1024}, false},
        {"reads every 1000 ticks after a late one", false, {5000, 1000, 1000, 1000}, true},
        {"PLAY with RECORD", true, {10, 10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach("T.CTF", ctf_image({{255, Bytes(4, 0xFF)}}));
        keys(true, c.record);
        motor_on();
        for (uint32_t gap : c.reads) {
            advance(gap);
            read_line();
        }
        // The read line keeps its last level while nothing plays, so the
        // deck's state tells.
        EXPECT_EQ(m().tape.state == TAPE_PLAYING, c.plays);
        motor_off();
        tape_detach_image(m());
    }
}

TEST_F(PlaybackTest, MotorWithoutPlayDoesNothingUntilPlayIsPressed) {
    attach("T.CTF", ctf_image({{100, {0xF0, 0xF0}}}));
    keys(false, false);
    motor_on();
    advance(10);
    read_line();
    advance(100);
    EXPECT_EQ(read_line(), 0);
    // PLAY pressed while the motor runs: the tape starts as at a motor start.
    keys(true, false);
    advance(5000);
    read_line();  // prepares
    advance(10);
    read_line();  // starts the block
    const uint32_t t0 = m().cycle_count;
    std::string s;
    for (uint32_t i = 0; i < 16; ++i) {
        at(t0 + i * 100);
        s += read_line() ? '1' : '0';
    }
    EXPECT_EQ(s, "1111000011110000");
}

TEST_F(PlaybackTest, MotorStopsMoveTheHeadThroughTheBlocksAndWrap) {
    Bytes image = ctf_image({{50, {0x11}}, {50, {0x22}}, {50, {0x33}}});
    image[0] = 0xEF;  // the first word is carried through unchanged
    image[1] = 0xBE;
    attach("T.CTF", image);
    // A motor run that never plays leaves the head where it is.
    keys(true, false);
    motor_on();
    motor_off();
    EXPECT_EQ(file_header("T.CTF").current_block, 1);
    const char* expected[] = {"00010001", "00100010", "00110011", "00010001"};
    const uint16_t after[] = {2, 3, 1, 2};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(play_bits(50, 8), expected[run]);
        motor_off();
        CtfHeader h = file_header("T.CTF");
        EXPECT_EQ(h.current_block, after[run]);
        EXPECT_EQ(h.stored_count, 4);
        EXPECT_EQ(h.first_word, 0xBEEF);
    }
    EXPECT_EQ(read_file("T.CTF").size(), image.size());
}

TEST_F(PlaybackTest, MotorStopWithPlayUpLeavesTheHead) {
    attach("T.CTF", ctf_image({{50, {0x11}}, {50, {0x22}}}));
    EXPECT_EQ(play_bits(50, 8), "00010001");
    keys(false, false);
    motor_off();
    EXPECT_EQ(file_header("T.CTF").current_block, 1);
    EXPECT_EQ(play_bits(50, 8), "00010001");
}

TEST_F(PlaybackTest, HeadPositionWrittenIntoTheImageIsUsedAtTheNextStart) {
    attach("T.CTF", ctf_image({{50, {0x11}}, {50, {0x22}}, {50, {0x33}}}));
    // The image browser sets the head position in the file itself.
    Bytes v = read_file("T.CTF");
    v[2] = 3;
    write_file("T.CTF", v);
    EXPECT_EQ(play_bits(50, 8), "00110011");
}

TEST_F(PlaybackTest, StopInsideALongLastBlockSplitsIt) {
    struct Case {
        const char* what;
        uint8_t unit;
        uint32_t data_bytes;
        uint32_t stop_byte;     // the byte being played at the motor stop
        bool splits;
    };
    const Case cases[] = {
        {"unit 18, in the middle", 18, 10000, 5000, true},
        {"unit 21, 4096 bytes on each side", 21, 8192, 4094, true},
        {"unit 20, 4095 bytes before the split point", 20, 10000, 4093, false},
        {"unit 20, 4095 bytes after the split point", 20, 8191, 4094, false},
        {"unit 22", 22, 10000, 5000, false},
        {"unit 17", 17, 10000, 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data(c.data_bytes);
        for (uint32_t i = 0; i < c.data_bytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
        const Bytes image = ctf_image({{40, {0x55}}, {c.unit, data}}, 2);
        attach("T.CTF", image);
        const uint32_t t0 = start_block();
        at(t0 + c.stop_byte * 8 * c.unit + 3 * c.unit);  // bit 3 of the stop byte
        read_line();
        motor_off();
        const Bytes after = read_file("T.CTF");
        const uint32_t second = 6 + 5 + 1;  // offset of block 2
        if (!c.splits) {
            Bytes rewound = image;
            rewound[2] = 1;  // the last block was played: the tape is rewound
            EXPECT_EQ(after, rewound);
            continue;
        }
        const uint32_t split = c.stop_byte + 2;
        ASSERT_EQ(after.size(), image.size());
        EXPECT_EQ(le16(after, 2), 3u) << "the head is on the new block";
        EXPECT_EQ(le16(after, 4), 4u) << "one block more";
        EXPECT_EQ(le32(after, second), second + split) << "block 2 ends at the split point";
        EXPECT_EQ(le32(after, second + split), le32(image, second)) << "the new block ends where block 2 did";
        EXPECT_EQ(after[second + split + 4], c.unit);
        // The new block plays the data from the split point on.
        const std::string played = play_bits(c.unit, 64);
        EXPECT_EQ(played, unpack_bits(data, split, 64));
        motor_off();
        tape_detach_image(m());
    }
}

TEST_F(PlaybackTest, RestartingTheStatisticsKeepsTheBlockInStep) {
    Bytes data(64);
    for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string bits = unpack_bits(data, 0, 512);
    attach("T.CTF", ctf_image({{7, data}}));
    m().cycle_count = 4'000'000'100u;
    const uint32_t t0 = start_block();
    std::string before, after;
    for (uint32_t i = 0; i < 100; ++i) {
        at(t0 + i * 7);
        before += read_line() ? '1' : '0';
    }
    const uint32_t restart_at = m().cycle_count + 3;
    at(restart_at);
    restart_statistics(m());  // cycle_count goes on at 1
    for (uint32_t i = 100; i < 512; ++i) {
        at(1 + (t0 + i * 7 - restart_at));
        after += read_line() ? '1' : '0';
    }
    EXPECT_EQ(before, bits.substr(0, 100));
    EXPECT_EQ(after, bits.substr(100));
}

TEST_F(PlaybackTest, CutImagePlaysWhatItHolds) {
    Bytes image = ctf_image({{10, {0xFF, 0xFF, 0xFF, 0xFF}}});
    image.resize(image.size() - 2);  // the last two data bytes are missing
    attach("T.CTF", image);
    const uint32_t t0 = start_block();
    at(t0 + 15 * 10);
    EXPECT_EQ(read_line(), 1);
    at(t0 + 16 * 10);
    EXPECT_EQ(read_line(), 0) << "the block ends where the file does";
}

}  // namespace
