// Recording: write-line edges driven as the KERNAL's tape writer drives them
// become a block at the end of the image, whose bits are the pulses in
// units of the short half-wave; the block plays back and decodes to the
// bytes written.
#include <numeric>

#include "kernal_signal.h"
#include "tape_fixture.h"

namespace {

const Bytes kEmptyTape = {0, 0, 1, 0, 1, 0};

struct RecordTest : TapeTest {
    // PLAY and RECORD, then the motor on; the write line is cleared in the
    // same write, as the KERNAL's motor-on does.
    void start_recording_deck() {
        keys(true, true);
        write_port(static_cast<uint8_t>(port() | kPortWriteLine));  // motor still off: no edge
        write_port(static_cast<uint8_t>(port() & ~(kPortMotorOff | kPortWriteLine)));
    }
    // An edge after each gap.
    void edges(const std::vector<uint32_t>& gaps) {
        for (uint32_t g : gaps) {
            advance(g);
            toggle_write_line();
        }
    }
    // The KERNAL's way: the line set after the motor's run-up, one short
    // half-wave's wait, then a toggle at the start of every half-wave; the
    // motor stops when the last half-wave is over.
    void write_kernal_signal(const KernalSignal& sig) {
        start_recording_deck();
        advance(400000);
        write_port(static_cast<uint8_t>(port() | kPortWriteLine));
        advance(kShortHalf);
        for (uint32_t h : sig.half_waves) {
            toggle_write_line();
            advance(h);
        }
        motor_off();
    }
    // What that leaves on the tape at 212 ticks per bit: the run-up (longer
    // than 1024 ticks: five bits) at 0, the wait at 1, then the signal.
    static std::string kernal_bits(const KernalSignal& sig) { return "00000" "1" + sig.bits(); }

    static std::string padded(std::string bits) {
        bits.append((8 - bits.size() % 8) % 8, '0');
        return bits;
    }
    // Data bits of the block whose record is at `offset`.
    static std::string block_bits(const Bytes& image, uint32_t offset) {
        uint32_t next = le32(image, offset);
        return unpack_bits(image, offset + 5, (next - offset - 5) * 8);
    }
};

std::vector<uint32_t> repeat(uint32_t gap, size_t n) { return std::vector<uint32_t>(n, gap); }

TEST_F(RecordTest, KernalBlockIsRecordedDecodedAndPlayedBack) {
    attach("T.CTF", kEmptyTape);
    KernalSignal sig;
    const Bytes data = {0x03, 0x01, 0x10, 0x00, 0x20, 'T', 'E', 'S', 'T', 0x00, 0xFF, 0x5A};
    sig.block(2100, data);  // a leader past the first 4000 pulses
    write_kernal_signal(sig);

    const Bytes image = read_file("T.CTF");
    ASSERT_GT(image.size(), 11u);
    EXPECT_EQ(le16(image, 0), 0u);
    EXPECT_EQ(le16(image, 2), 1u) << "rewound to block 1";
    EXPECT_EQ(le16(image, 4), 2u) << "one block";
    EXPECT_EQ(le32(image, 6), image.size()) << "the block ends the image";
    EXPECT_EQ(image[10], kShortHalf) << "unit: the short half-wave";
    EXPECT_EQ(block_bits(image, 6), padded(kernal_bits(sig)));

    // The image browser's decoding: from data index 5, the countdown, then
    // the data and their check byte.
    int file = files_open(host_files(), "T.CTF", OpenMode::read_only);
    ASSERT_NE(file, kNoHandle);
    TapeReader r;
    uint8_t unit = 0;
    ASSERT_TRUE(tape_reader_open_block(r, file, 6, static_cast<uint32_t>(image.size()), 5, &unit));
    EXPECT_EQ(unit, kShortHalf);
    uint8_t b = 0;
    for (int c = 0x89; c >= 0x81; --c) {
        ASSERT_TRUE(read_tape_byte(m(), r, b));
        EXPECT_EQ(b, c);
    }
    r.mismatch = false;
    uint8_t check = 0;
    for (uint8_t v : data) {
        ASSERT_TRUE(read_tape_byte(m(), r, b));
        EXPECT_EQ(b, v);
        check ^= v;
    }
    ASSERT_TRUE(read_tape_byte(m(), r, b));
    EXPECT_EQ(b, check);
    EXPECT_FALSE(r.mismatch);
    EXPECT_FALSE(read_tape_byte(m(), r, b)) << "the trailer holds no byte";
    EXPECT_TRUE(r.mismatch);
    files_close(host_files(), file);

    // Playback: the read line's pulses are the written half-waves to within
    // the unit's rounding (a marker half-wave of 850 plays as 848).
    keys(true, false);
    motor_on();
    advance(10);
    read_line();
    const uint32_t t0 = m().cycle_count;
    const std::string bits = kernal_bits(sig);
    std::vector<uint32_t> runs;
    int level = read_line();
    uint32_t last_edge = t0;
    for (uint32_t t = t0 + 1; t < t0 + bits.size() * kShortHalf; ++t) {
        at(t);
        int now = read_line();
        if (now != level) {
            runs.push_back(t - last_edge);
            last_edge = t;
            level = now;
        }
    }
    // runs[0] is the run-up, shortened by half a unit at the start; runs[1]
    // the wait; then the signal's half-waves.
    ASSERT_EQ(runs.size(), sig.half_waves.size() + 2);
    for (size_t i = 2; i < runs.size(); ++i) {
        uint32_t written = sig.half_waves[i - 2];
        EXPECT_EQ(runs[i], (written + kShortHalf / 2) / kShortHalf * kShortHalf) << "half-wave " << i - 2;
        EXPECT_LE(runs[i] > written ? runs[i] - written : written - runs[i], 2u) << "half-wave " << i - 2;
    }
}

TEST_F(RecordTest, APauseClosesTheBlockAndTheNextEdgeOpensAnother) {
    attach("T.CTF", kEmptyTape);
    start_recording_deck();
    edges(repeat(kShortHalf, 100));
    advance(2047);
    read_line();
    EXPECT_EQ(le16(read_file("T.CTF"), 4), 1u) << "still recording";
    advance(1);
    read_line();
    Bytes image = read_file("T.CTF");
    ASSERT_GE(image.size(), 12u);
    EXPECT_EQ(le16(image, 4), 2u) << "the first block is closed";
    // 100 short pulses, then the pause recorded as 1024 ticks: five bits.
    std::string first;
    for (int i = 0; i < 100; ++i) first += (i % 2) ? '1' : '0';
    first += "00000";
    EXPECT_EQ(block_bits(image, 6), padded(first));

    advance(300);
    edges(repeat(kShortHalf, 80));
    advance(kShortHalf);
    motor_off();
    image = read_file("T.CTF");
    EXPECT_EQ(le16(image, 4), 3u) << "two blocks";
    const uint32_t second = le32(image, 6);
    EXPECT_EQ(le32(image, second), image.size());
    EXPECT_EQ(second, 6u + 5 + 14) << "block 1: 105 bits, 14 bytes";
}

TEST_F(RecordTest, BlocksOfSevenBytesOrLessAreDropped) {
    // Every pulse 212 ticks: one bit each; the motor stop ends the last one.
    struct Case {
        size_t edges;
        bool kept;
    };
    const Case cases[] = {{3, false}, {15, false}, {16, true}};
    const Bytes before = ctf_image({{212, {0x0F, 0xF0}}}, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edges) + " edges");
        attach("T.CTF", before);
        start_recording_deck();
        edges(repeat(kShortHalf, c.edges));
        advance(kShortHalf);
        motor_off();
        const Bytes after = read_file("T.CTF");
        if (!c.kept) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(after.size(), before.size() + 5 + 3);
        EXPECT_EQ(le16(after, 2), 1u) << "rewound";
        EXPECT_EQ(le16(after, 4), 3u) << "a block more";
    }
}

TEST_F(RecordTest, PulsesBeyondTheLimitsStillCount) {
    attach("T.CTF", kEmptyTape);
    start_recording_deck();
    // A long leader fixes the unit at 212 ticks; then a pulse of 5000 ticks
    // (recorded as 1024: five bits), one of 50 (less than half a unit: one
    // bit), 317 and 318 (either side of one and a half units).
    std::vector<uint32_t> gaps = repeat(kShortHalf, 1000);
    const std::vector<uint32_t> odd = {5000, 50, 317, 318};
    gaps.insert(gaps.end(), odd.begin(), odd.end());
    gaps.push_back(kShortHalf);
    edges(gaps);
    advance(kShortHalf);
    motor_off();
    const Bytes image = read_file("T.CTF");
    ASSERT_GT(image.size(), 11u);
    EXPECT_EQ(image[10], kShortHalf);
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += (i % 2) ? '1' : '0';
    expected += "00000" "1" "0" "11" "0" "1";
    EXPECT_EQ(block_bits(image, 6), padded(expected));
}

TEST_F(RecordTest, ResetDuringARecordingLeavesTheImageAsBefore) {
    const Bytes before = ctf_image({{212, Bytes(20, 0x33)}});
    attach("T.CTF", before);
    start_recording_deck();
    edges(repeat(kShortHalf, 4500));  // past the first 4000: bits are already in the file
    ASSERT_GT(read_file("T.CTF").size(), before.size());
    machine_reset(m());
    EXPECT_EQ(read_file("T.CTF"), before);
    EXPECT_TRUE(port() & kPortMotorOff) << "the reset turns the motor off";
    // The deck records again afterwards.
    keys(true, true);
    motor_on();
    edges(repeat(kShortHalf, 100));
    motor_off();
    EXPECT_EQ(le16(read_file("T.CTF"), 4), 3u);
}

TEST_F(RecordTest, OnlyRecordWritesTheTape) {
    // PLAY with RECORD records and plays nothing; PLAY alone plays and
    // records nothing.
    const Bytes before = ctf_image({{212, Bytes(4, 0xFF)}});
    attach("T.CTF", before);
    keys(true, false);
    motor_on();
    edges(repeat(kShortHalf, 200));
    motor_off();
    EXPECT_EQ(read_file("T.CTF"), before);

    keys(true, true);
    motor_on();
    edges(repeat(kShortHalf, 200));
    EXPECT_EQ(read_line(), 0) << "nothing plays";
    motor_off();
    EXPECT_EQ(le16(read_file("T.CTF"), 4), 3u);
}

TEST_F(RecordTest, RestartingTheStatisticsKeepsPulsesWhole) {
    attach("T.CTF", kEmptyTape);
    m().cycle_count = 3'999'990'000u;
    start_recording_deck();
    edges(repeat(kShortHalf, 300));
    advance(100);
    restart_statistics(m());  // in the middle of a pulse
    edges({kShortHalf - 100});
    edges(repeat(kShortHalf, 300));
    advance(kShortHalf);
    motor_off();
    const Bytes image = read_file("T.CTF");
    ASSERT_GT(image.size(), 11u);
    std::string expected;
    for (int i = 0; i < 602; ++i) expected += (i % 2) ? '1' : '0';
    EXPECT_EQ(block_bits(image, 6), padded(expected));
}

TEST_F(RecordTest, AUnitAbove255TicksIsStoredAsAWholeFraction) {
    // Pulses of 600 ticks: stored at 200 ticks per bit, three bits each.
    attach("T.CTF", kEmptyTape);
    start_recording_deck();
    edges(repeat(600, 50));
    advance(600);
    motor_off();
    const Bytes image = read_file("T.CTF");
    ASSERT_GT(image.size(), 11u);
    EXPECT_EQ(image[10], 200);
    std::string expected;
    for (int i = 0; i < 51; ++i) expected += (i % 2) ? "111" : "000";  // and the pulse the stop ends
    EXPECT_EQ(block_bits(image, 6), padded(expected));
}

TEST_F(RecordTest, RecordingCompletesAnImageShorterThanAHeader) {
    attach("T.CTF", {});
    start_recording_deck();
    edges(repeat(kShortHalf, 3));
    motor_off();
    EXPECT_TRUE(read_file("T.CTF").empty()) << "a dropped block leaves the file as it was";
    keys(true, true);
    motor_on();
    edges(repeat(kShortHalf, 63));
    motor_off();  // at once: the last pulse is shorter than half a unit, still one bit
    const Bytes image = read_file("T.CTF");
    ASSERT_EQ(image.size(), 6u + 5 + 8);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), (Bytes{0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(le32(image, 6), image.size());
}

TEST_F(RecordTest, BytesBehindTheLastBlockAreRecordedOver) {
    // A recording cut off without its block record (the program was killed)
    // leaves bytes that belong to no block; the next block must still be
    // reachable through the chain.
    Bytes image = ctf_image({{212, Bytes(10, 0x0F)}});
    const uint32_t chain_end = static_cast<uint32_t>(image.size());
    image.insert(image.end(), 13, 0xEE);
    attach("T.CTF", image);
    start_recording_deck();
    edges(repeat(kShortHalf, 200));
    motor_off();
    const Bytes after = read_file("T.CTF");
    EXPECT_EQ(le16(after, 4), 3u);
    EXPECT_EQ(le32(after, 6), chain_end) << "block 1 is unchanged";
    EXPECT_EQ(le32(after, chain_end), after.size()) << "block 2 follows it";
}

TEST_F(RecordTest, NoImageNoRecording) {
    start_recording_deck();
    edges(repeat(kShortHalf, 100));
    EXPECT_EQ(read_line(), 0);
    motor_off();
    EXPECT_FALSE(tape_image_attached(m()));
    EXPECT_EQ(m().tape.state, TAPE_IDLE);
}

}  // namespace
