// The built-in KERNAL's datasette routines on the booted machine, with a CTF
// image on the emulated datasette: SAVE, LOAD and VERIFY from BASIC,
// sequential files, the messages, RUN/STOP, the timing environment and the
// motor housekeeping.
//
// Two oracles that do not come from the KERNAL: what SAVE wrote is decoded
// with the image browser's read_tape_byte, and blocks built here from the
// format's dipole rules (Encoder) are loaded, as a tape written by the
// original firmware would be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/basic_helpers.h"
#include "host/files.h"
#include "tape/tape.h"

namespace {

using Bytes = std::vector<uint8_t>;

// --- the tape format, written from its rules ---------------------------------

// Half-wave lengths in ticks: a dipole is two equal half-waves, low first.
constexpr uint32_t kS = 212, kL = 424, kW = 850;
constexpr uint32_t kUnit = 212;

struct Encoder {
    std::vector<uint32_t> halves;

    void dipole(uint32_t h) { halves.insert(halves.end(), {h, h}); }
    void bit(int b) {
        dipole(b ? kL : kS);
        dipole(b ? kS : kL);
    }
    // Marker W L, bits 0..7, then the bit that makes the ones odd.
    void byte(uint8_t v) {
        dipole(kW);
        dipole(kL);
        int ones = 0;
        for (int i = 0; i < 8; ++i) {
            bit((v >> i) & 1);
            ones += (v >> i) & 1;
        }
        bit((ones & 1) ? 0 : 1);
    }
    // A byte whose third bit is neither S L nor L S: not readable.
    void broken_byte(uint8_t v) {
        dipole(kW);
        dipole(kL);
        for (int i = 0; i < 9; ++i) {
            if (i == 2) {
                dipole(kS);
                dipole(kS);
            } else {
                bit((v >> i) & 1);
            }
        }
    }
    void shorts(int n) {
        for (int i = 0; i < n; ++i) dipole(kS);
    }
    // One pass: leader, countdown $89..$81 (pass 2: $09..$01), the bytes, their
    // XOR, one L, 194 S. Bytes whose index is in `broken` are written unreadable.
    void pass(int leader, bool first, const Bytes& bytes, const std::vector<size_t>& broken = {}) {
        shorts(leader);
        for (int c = 9; c >= 1; --c) byte(static_cast<uint8_t>(c | (first ? 0x80 : 0)));
        uint8_t x = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            x ^= bytes[i];
            bool bad = false;
            for (size_t k : broken) bad |= k == i;
            if (bad)
                broken_byte(bytes[i]);
            else
                byte(bytes[i]);
        }
        byte(x);
        dipole(kL);
        shorts(194);
    }
    // The CTF bit stream at one bit per short half-wave.
    Bytes bits() const {
        Bytes out;
        uint32_t n = 0;
        for (size_t i = 0; i < halves.size(); ++i) {
            uint32_t units = (halves[i] + kUnit / 2) / kUnit;
            for (uint32_t u = 0; u < units; ++u, ++n) {
                if (n % 8 == 0) out.push_back(0);
                if (i % 2) out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
            }
        }
        return out;
    }
};

// A CTF image: header 0, current block 1, blocks + 1; each block its next
// offset, its unit and its bits.
Bytes ctf(const std::vector<Bytes>& blocks) {
    Bytes v = {0, 0, 1, 0, static_cast<uint8_t>(blocks.size() + 1), 0};
    for (const Bytes& b : blocks) {
        uint32_t next = static_cast<uint32_t>(v.size() + 5 + b.size());
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(next >> (8 * i)));
        v.push_back(kUnit);
        v.insert(v.end(), b.begin(), b.end());
    }
    return v;
}

// A header block's bytes: type, start, end, the name padded with spaces.
Bytes header(uint8_t type, uint16_t start, uint16_t end, const std::string& name) {
    Bytes h = {type, static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(end),
               static_cast<uint8_t>(end >> 8)};
    for (size_t i = 0; i < 187; ++i) h.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : ' ');
    return h;
}

// Both passes of a block as the original firmware writes them (a shorter
// first leader keeps the test fast; the reader needs only a few dozen).
Bytes block_bits(const Bytes& bytes, int leader = 600, const std::vector<size_t>& broken1 = {},
                 const std::vector<size_t>& broken2 = {}) {
    Encoder e;
    e.pass(leader, true, bytes, broken1);
    e.pass(240, false, bytes, broken2);
    return e.bits();
}

// The bytes of one countdown-and-data pass, as the decoder should see them.
Bytes pass_bytes(bool first, const Bytes& bytes) {
    Bytes v;
    for (int c = 9; c >= 1; --c) v.push_back(static_cast<uint8_t>(c | (first ? 0x80 : 0)));
    uint8_t x = 0;
    for (uint8_t b : bytes) {
        v.push_back(b);
        x ^= b;
    }
    v.push_back(x);
    return v;
}

// --- the machine ---------------------------------------------------------------

struct TapeKernal : ::testing::Test, basic_test::Basic {
    std::filesystem::path dir;

    void SetUp() override {
        char tmpl[] = "/tmp/tedbox-ktape-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(files_init(host_files(), dir.c_str()));
    }
    void TearDown() override {
        tape_detach_image(*m);
        files_close_all(host_files());
        std::filesystem::remove_all(dir);
    }

    void attach(const Bytes& image) {
        std::FILE* f = std::fopen((dir / "T.CTF").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
        ASSERT_TRUE(tape_attach_image(*m, "T.CTF"));
    }
    Bytes image() const {
        Bytes v;
        std::FILE* f = std::fopen((dir / "T.CTF").c_str(), "rb");
        if (!f) return v;
        for (int c; (c = std::fgetc(f)) != EOF;) v.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return v;
    }
    void keys(bool play, bool record) {
        m->keyboard.play = play;
        m->keyboard.record = record;
    }
    // The datasette's keys let go, and the interrupt has seen it.
    void keys_up() {
        keys(false, false);
        run(3);
    }

    // Every block of the image decoded with the image browser's reader.
    std::vector<Bytes> decoded_blocks() {
        std::vector<Bytes> out;
        const Bytes img = image();
        int file = files_open(host_files(), "T.CTF", OpenMode::read_only);
        EXPECT_NE(file, kNoHandle);
        auto reader_machine = std::make_unique<Machine>();
        uint32_t offset = 6;
        const uint32_t count = img.size() >= 6 ? img[4] | img[5] << 8 : 0;
        for (uint32_t b = 1; b < count; ++b) {
            TapeReader r{};
            uint8_t unit = 0;
            if (!tape_reader_open_block(r, file, offset, static_cast<uint32_t>(img.size()), 0, &unit)) break;
            EXPECT_NEAR(unit, kUnit, 2) << "block " << b;
            Bytes bytes;
            for (uint8_t v; read_tape_byte(*reader_machine, r, v);) bytes.push_back(v);
            out.push_back(bytes);
            offset = img[offset] | img[offset + 1] << 8 | img[offset + 2] << 16 | img[offset + 3] << 24;
        }
        files_close(host_files(), file);
        return out;
    }

    void put_memory(uint16_t at, const Bytes& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) m->mem.ram[static_cast<uint16_t>(at + i)] = bytes[i];
    }
    Bytes memory(uint16_t at, size_t n) const {
        Bytes v;
        for (size_t i = 0; i < n; ++i) v.push_back(ram(static_cast<uint16_t>(at + i)));
        return v;
    }
    // The program's bytes from TXTTAB to VARTAB.
    Bytes program() const { return memory(0x1001, ram16(0x2D) - 0x1001); }
};

const std::vector<std::pair<uint16_t, std::string>> kProgram = {
    {10, "{PRINT}\"TAPE\""},
    {20, "{FOR}I=1{TO}3:{PRINT}I:{NEXT}"},
};

TEST_F(TapeKernal, SaveWritesHeaderAndDataBlocksInTheTapeFormat) {
    put_program(kProgram);
    const Bytes prog = program();
    const uint16_t end = ram16(0x2D);
    attach({0, 0, 1, 0, 1, 0});
    type("SAVE \"HELLO\"\n");
    run(10);
    EXPECT_EQ(line(cursor_row()), "PRESS PLAY & RECORD ON TAPE");
    keys(true, true);
    ASSERT_TRUE(wait_idle(3000));
    EXPECT_EQ(output_of("SAVE \"HELLO\""), (std::vector<std::string>{"", "PRESS PLAY & RECORD ON TAPE", "OK", "SAVING HELLO"}));

    const std::vector<Bytes> blocks = decoded_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    const Bytes hdr = header(1, 0x1001, end, "HELLO");
    Bytes want = pass_bytes(true, hdr);
    Bytes p2 = pass_bytes(false, hdr);
    want.insert(want.end(), p2.begin(), p2.end());
    EXPECT_EQ(blocks[0], want);
    want = pass_bytes(true, prog);
    p2 = pass_bytes(false, prog);
    want.insert(want.end(), p2.begin(), p2.end());
    EXPECT_EQ(blocks[1], want);
    EXPECT_EQ(ram(0x90), 0);
}

}  // namespace
