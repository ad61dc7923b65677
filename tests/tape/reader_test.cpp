// read_tape_byte on small images: markers, cells, the mismatch flag, the
// end of a block, and blocks longer than one window.
#include "kernal_signal.h"
#include "tape_fixture.h"

namespace {

const std::string kMarkerBits = "000011110011";

// A cell of the decoding rules: some 1 bits, a 0, the decision bit (1 for a
// data bit 0), four bits that are skipped whatever they are. Without given
// skipped bits the cell is the KERNAL's: 01 0011 for 0, 0011 01 for 1.
std::string cell(int data_bit, const std::string& skipped = "", int leading_ones = 0) {
    const std::string rest = !skipped.empty() ? skipped : data_bit ? "1101" : "0011";
    return std::string(leading_ones, '1') + "0" + (data_bit ? "0" : "1") + rest;
}
std::string byte_bits(uint8_t v, const std::string& skipped = "", int leading_ones = 0) {
    std::string s = kMarkerBits;
    for (int i = 0; i < 8; ++i) s += cell((v >> i) & 1, skipped, leading_ones);
    return s + cell(1, skipped, leading_ones);  // the check bit: ignored
}

struct ReaderTest : TapeTest {
    int file = kNoHandle;
    TapeReader r{};

    // A one-block image whose data are five undecoded bytes and then `bits`,
    // opened as the image browser opens it, decoding from data index 5.
    void open(const std::string& bits) {
        Bytes data(5, 0x00);
        Bytes packed = pack_bits(bits);
        data.insert(data.end(), packed.begin(), packed.end());
        write_file("R.CTF", ctf_image({{212, data}}));
        file = files_open(host_files(), "R.CTF", OpenMode::read_only);
        ASSERT_NE(file, kNoHandle);
        uint8_t unit = 0;
        ASSERT_TRUE(tape_reader_open_block(r, file, 6, static_cast<uint32_t>(read_file("R.CTF").size()), 5, &unit));
        EXPECT_EQ(unit, 212);
    }
    void TearDown() override {
        if (file != kNoHandle) files_close(host_files(), file);
        TapeTest::TearDown();
    }
    // Reads all bytes; mismatches[i] is the flag as byte i arrived (cleared
    // after each byte).
    std::vector<uint8_t> read_all(std::vector<bool>* mismatches = nullptr) {
        std::vector<uint8_t> out;
        uint8_t b;
        r.mismatch = false;
        while (read_tape_byte(m(), r, b)) {
            out.push_back(b);
            if (mismatches) mismatches->push_back(r.mismatch);
            r.mismatch = false;
        }
        return out;
    }
};

TEST_F(ReaderTest, CellsDecideByTheirSecondBitAndSkipTheRest) {
    std::string bits = "1111" + byte_bits(0xA5, "1010", 2) + byte_bits(0x3C, "0000", 0) + byte_bits(0x00, "1111", 5) +
                       byte_bits(0xFF);
    open(bits);
    EXPECT_EQ(read_all(), (std::vector<uint8_t>{0xA5, 0x3C, 0x00, 0xFF}));
}

TEST_F(ReaderTest, MismatchFlagMarksBytesFoundAfterASearch) {
    // A leader of short dipoles (01 01 ...) before the first marker, two
    // bytes back to back, then an end mark (a long dipole and short ones)
    // before the next byte.
    std::string leader;
    for (int i = 0; i < 30; ++i) leader += "01";
    std::string bits = leader + byte_bits(0x11) + byte_bits(0x22) + "0011" + leader + byte_bits(0x33);
    open(bits);
    std::vector<bool> mismatch;
    EXPECT_EQ(read_all(&mismatch), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(mismatch, (std::vector<bool>{true, false, true}));
}

TEST_F(ReaderTest, SearchResumesAfterTheMismatchingBit) {
    // One 0 too many before a marker: the search fails at the marker's fifth
    // bit and goes on from the sixth, so this byte is lost; the next one,
    // after a clean marker, arrives.
    std::string bits = "0" + byte_bits(0x42) + byte_bits(0x43);
    open(bits);
    std::vector<bool> mismatch;
    EXPECT_EQ(read_all(&mismatch), (std::vector<uint8_t>{0x43}));
    EXPECT_EQ(mismatch, (std::vector<bool>{true}));
    // A marker whose ninth bit fails resumes at the tenth: a marker that
    // starts there is found.
    std::string partial = "0000111101";
    open(partial + byte_bits(0x44));
    mismatch.clear();
    EXPECT_EQ(read_all(&mismatch), (std::vector<uint8_t>{0x44}));
    EXPECT_EQ(mismatch, (std::vector<bool>{true}));
}

TEST_F(ReaderTest, EndOfTheBlockLeavesNoByte) {
    struct Case {
        const char* what;
        std::string tail;  // 6 bits more than whole bytes: with the 66-bit byte before it, no padding
        bool mismatch;
    };
    const Case cases[] = {
        {"only 1 bits after the byte", "111111", false},
        {"a marker cut to 10 bits", "1111" + kMarkerBits.substr(0, 10), false},
        {"a byte cut inside its check cell", byte_bits(0x99).substr(0, 12 + 8 * 6 + 2), false},
        {"bits that hold no marker", "01010101010101", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bits = byte_bits(0x77) + c.tail;
        ASSERT_EQ(bits.size() % 8, 0u);
        open(bits);
        uint8_t b = 0;
        ASSERT_TRUE(read_tape_byte(m(), r, b));
        EXPECT_EQ(b, 0x77);
        r.mismatch = false;
        EXPECT_FALSE(read_tape_byte(m(), r, b));
        EXPECT_EQ(r.mismatch, c.mismatch);
        EXPECT_FALSE(read_tape_byte(m(), r, b)) << "and stays at the end";
        files_close(host_files(), file);
        file = kNoHandle;
    }
    // A 0 with fewer bits after it than the rest of a marker starts no
    // search, so it sets no mismatch, wherever it falls in the data bytes.
    for (int after = 0; after < 10; ++after) {
        for (int before = 0; before < 64; ++before) {
            const std::string tail = std::string(before, '1') + "0" + std::string(after, '1');
            if (tail.size() % 8 != 6) continue;
            SCOPED_TRACE(tail);
            open(byte_bits(0x77) + tail);
            uint8_t b = 0;
            ASSERT_TRUE(read_tape_byte(m(), r, b));
            r.mismatch = false;
            EXPECT_FALSE(read_tape_byte(m(), r, b));
            EXPECT_FALSE(r.mismatch);
            files_close(host_files(), file);
            file = kNoHandle;
        }
    }
}

TEST_F(ReaderTest, KernalBlockLongerThanAWindowDecodes) {
    // 2,500 bytes of 66 bits each: the data run over the 8000-byte window
    // twice.
    KernalSignal sig;
    std::vector<uint8_t> data(2500);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    sig.block(100, data);
    std::string bits = sig.bits();
    bits.append((8 - bits.size() % 8) % 8, '1');
    open(bits);
    ASSERT_GT(pack_bits(bits).size(), 2 * kTapeWorkBufferBytes);
    std::vector<uint8_t> expected;
    for (int c = 0x89; c >= 0x81; --c) expected.push_back(static_cast<uint8_t>(c));
    uint8_t check = 0;
    for (uint8_t v : data) {
        expected.push_back(v);
        check ^= v;
    }
    expected.push_back(check);
    EXPECT_EQ(read_all(), expected);
}

// The decoding rules applied bit by bit to a string of bits: the bytes, the
// mismatch flag each one arrived with, and the flag the search that found
// no more bytes left.
bool decode_by_rules(const std::string& bits, std::vector<uint8_t>& bytes, std::vector<bool>& mismatches) {
    size_t p = 0;
    auto skip_to_zero = [&] {
        while (p < bits.size())
            if (bits[p++] == '0') return true;
        return false;
    };
    for (;;) {
        bool mismatch = false;
        for (;;) {
            if (!skip_to_zero() || bits.size() - p < kMarkerBits.size() - 1) return mismatch;
            size_t i = 1;
            while (i < kMarkerBits.size() && bits[p++] == kMarkerBits[i]) ++i;
            if (i == kMarkerBits.size()) break;
            mismatch = true;
        }
        unsigned value = 0;
        for (int c = 0; c < 9; ++c) {
            if (!skip_to_zero() || bits.size() - p < 5) return mismatch;
            if (c < 8 && bits[p] == '0') value |= 1u << c;  // decision bit 0: data bit 1
            p += 5;
        }
        bytes.push_back(static_cast<uint8_t>(value));
        mismatches.push_back(mismatch);
    }
}

TEST_F(ReaderTest, DecodesAsTheRulesDoBitByBit) {
    // Streams of whole bytes, bytes cut short, runs of 1s, leaders and noise,
    // cut off anywhere: markers and cells straddle the data bytes at every
    // offset, and in the long streams the end of the 8000-byte window.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int stream = 0; stream < 200; ++stream) {
        std::string bits;
        const size_t length = stream % 2 ? 8 * (kTapeWorkBufferBytes + 64) : 600;
        while (bits.size() < length) {
            switch (next(5)) {
            case 0: bits += byte_bits(static_cast<uint8_t>(next(256)), "", static_cast<int>(next(3))); break;
            case 1: bits += byte_bits(static_cast<uint8_t>(next(256))).substr(0, next(100)); break;
            case 2: bits.append(next(20), '1'); break;
            case 3:
                for (uint32_t i = next(40); i > 0; --i) bits += "01";  // a leader
                break;
            default:
                for (uint32_t i = next(40); i > 0; --i) bits += next(2) ? '1' : '0';
            }
        }
        bits.resize(bits.size() - next(64));
        while (bits.size() % 8) bits += next(2) ? '1' : '0';
        std::vector<uint8_t> want;
        std::vector<bool> want_mismatches;
        const bool want_last_mismatch = decode_by_rules(bits, want, want_mismatches);
        if (file != kNoHandle) files_close(host_files(), file);
        open(bits);
        std::vector<bool> mismatches;
        EXPECT_EQ(read_all(&mismatches), want) << bits.substr(0, 1000);
        EXPECT_EQ(mismatches, want_mismatches) << bits.substr(0, 1000);
        EXPECT_EQ(r.mismatch, want_last_mismatch) << "after the last byte: " << bits.substr(0, 1000);
        uint8_t b;
        EXPECT_FALSE(read_tape_byte(m(), r, b)) << "and stays at the end";
    }
}

TEST_F(ReaderTest, TheDeckAndTheReaderShareTheWorkBuffer) {
    // The reader's window survives the deck taking the buffer in between.
    std::string bits;
    for (int i = 0; i < 1200; ++i) bits += byte_bits(static_cast<uint8_t>(i));
    open(bits);
    uint8_t b = 0;
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(read_tape_byte(m(), r, b));
    attach("P.CTF", ctf_image({{10, Bytes(100, 0xFF)}}));
    keys(true, false);
    motor_on();
    advance(10);
    read_line();
    advance(10);
    EXPECT_EQ(read_line(), 1);
    for (int i = 600; i < 1200; ++i) {
        ASSERT_TRUE(read_tape_byte(m(), r, b));
        ASSERT_EQ(b, static_cast<uint8_t>(i));
    }
    for (int i = 0; i < 20; ++i) {
        advance(10);
        EXPECT_EQ(read_line(), 1) << "the deck's window survives the reader";
    }
}

}  // namespace
