// The built-in KERNAL's datasette routines on the booted machine, with a CTF
// image on the emulated datasette: SAVE, LOAD and VERIFY from BASIC,
// sequential files, the repair from pass 2, the messages, RUN/STOP, the
// timing environment and the motor housekeeping.
//
// Two oracles that do not come from the KERNAL: what it writes is decoded
// with the image browser's read_tape_byte, and what it reads is built here
// from the format's dipole rules (KernalSignal and Encoder), as a tape
// written by the original firmware would be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "firmware/basic_helpers.h"
#include "host/files.h"
#include "tape/kernal_signal.h"
#include "tape/tape.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kUnit = kShortHalf;  // CTF ticks per bit: one short half-wave

// --- the tape format, written from its rules --------------------------------

struct Encoder : KernalSignal {
    // A byte whose third bit is S S (neither S L nor L S): unreadable.
    void broken_byte(uint8_t v) {
        dipole(kMarkerHalf);
        dipole(kLongHalf);
        for (int i = 0; i < 9; ++i) {
            if (i == 2) {
                dipole(kShortHalf);
                dipole(kShortHalf);
            } else {
                bit((v >> i) & 1);
            }
        }
    }
    // One pass: leader, countdown $89..$81 (pass 2: $09..$01), the bytes,
    // their XOR, one L, 194 S. Bytes whose index is in `broken` are unreadable.
    // (Index bytes.size() is the XOR.)
    void pass(int leader_dipoles, bool first, const Bytes& bytes, const std::vector<size_t>& broken = {}) {
        leader(leader_dipoles);
        for (int c = 9; c >= 1; --c) byte(static_cast<uint8_t>(c | (first ? 0x80 : 0)));
        uint8_t x = 0;
        for (size_t i = 0; i <= bytes.size(); ++i) {
            const uint8_t v = i < bytes.size() ? bytes[i] : x;
            x ^= v;
            if (std::find(broken.begin(), broken.end(), i) != broken.end())
                broken_byte(v);
            else
                byte(v);
        }
        dipole(kLongHalf);
        leader(194);
    }
    Bytes packed() const {
        const std::string s = bits(kUnit);
        Bytes out((s.size() + 7) / 8, 0);
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return out;
    }
};

// Both passes of a block as the original firmware writes them (a shorter
// first leader keeps the tests fast; a reader needs only a few dozen).
Bytes block_bits(const Bytes& bytes, const std::vector<size_t>& broken1 = {},
                 const std::vector<size_t>& broken2 = {}) {
    Encoder e;
    e.pass(600, true, bytes, broken1);
    e.pass(240, false, bytes, broken2);
    return e.packed();
}

// A CTF image: first word 0, current block 1, blocks + 1; each block its
// next offset, its unit and its bits. Another unit plays the same signal
// faster or slower.
Bytes ctf(const std::vector<Bytes>& blocks, uint8_t unit = kUnit) {
    Bytes v = {0, 0, 1, 0, static_cast<uint8_t>(blocks.size() + 1), 0};
    for (const Bytes& b : blocks) {
        const uint32_t next = static_cast<uint32_t>(v.size() + 5 + b.size());
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(next >> (8 * i)));
        v.push_back(unit);
        v.insert(v.end(), b.begin(), b.end());
    }
    return v;
}

// A typed block's bytes: type, then 191 bytes (padded with `fill`).
Bytes typed(uint8_t type, const Bytes& data, uint8_t fill) {
    Bytes v = {type};
    v.insert(v.end(), data.begin(), data.end());
    v.resize(192, fill);
    return v;
}
// A header: type, start, end + 1, the name padded with spaces.
Bytes header(uint8_t type, uint16_t start, uint16_t end, const std::string& name) {
    Bytes d = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(end),
               static_cast<uint8_t>(end >> 8)};
    d.insert(d.end(), name.begin(), name.end());
    return typed(type, d, ' ');
}
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What the decoder should see of a block: both passes' countdowns, bytes
// and XOR.
Bytes decoded(const Bytes& bytes) {
    Bytes v;
    for (bool first : {true, false}) {
        for (int c = 9; c >= 1; --c) v.push_back(static_cast<uint8_t>(c | (first ? 0x80 : 0)));
        uint8_t x = 0;
        for (uint8_t b : bytes) {
            v.push_back(b);
            x ^= b;
        }
        v.push_back(x);
    }
    return v;
}

// A small BASIC program as saved at `at`: 10 PRINT"HI" (link, number, text, end).
Bytes tiny_program(uint16_t at) {
    const uint16_t next = static_cast<uint16_t>(at + 10);
    return {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8), 10, 0, 0x99, '"', 'H', 'I', '"', 0, 0, 0};
}

// --- the machine ----------------------------------------------------------------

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
    bool motor_on() const { return !(m->mem.port_latch & kPortMotorOff); }

    // Runs until a screen row shows `text` (false if it did not within max_frames).
    bool wait_for(const std::string& text, uint32_t max_frames) {
        for (uint32_t f = 0; f < max_frames; ++f) {
            for (int r = 0; r < 25; ++r)
                if (line(r) == text) return true;
            run(1);
        }
        return false;
    }

    bool idle() const {
        const int r = cursor_row();
        return r > 0 && line(r - 1) == "READY." && cursor_col() == 0 && line(r).empty();
    }
    // A LOAD or VERIFY command: C= is held from the first "FOUND" on (so
    // that the wait after it ends at once), until BASIC is back.
    std::vector<std::string> load_command(const std::string& command, uint32_t max_frames = 3000) {
        type(command + "\n");
        for (uint32_t f = 0; f < max_frames && !idle(); ++f) {
            bool found = false;
            for (int r = 0; r < 25; ++r) found |= line(r).rfind("FOUND ", 0) == 0;
            if (found) break;
            run(1);
        }
        down(fw::kCbm);
        wait_idle(max_frames);
        up(fw::kCbm);
        return output_of(command);
    }

    // Every block of the image decoded with the image browser's reader.
    std::vector<Bytes> decoded_blocks() {
        std::vector<Bytes> out;
        const Bytes img = image();
        if (img.size() < 6) return out;
        const int file = files_open(host_files(), "T.CTF", OpenMode::read_only);
        EXPECT_NE(file, kNoHandle);
        auto reader_machine = std::make_unique<Machine>();
        uint32_t offset = 6;
        for (uint32_t b = 1; b < static_cast<uint32_t>(img[4] | img[5] << 8); ++b) {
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
    EXPECT_EQ(output_of("SAVE \"HELLO\""),
              (std::vector<std::string>{"", "PRESS PLAY & RECORD ON TAPE", "OK", "SAVING HELLO"}));
    EXPECT_EQ(ram(0x90), 0);

    const std::vector<Bytes> blocks = decoded_blocks();
    ASSERT_EQ(blocks.size(), 2u) << "a header and the program, each a recording of its own";
    EXPECT_EQ(blocks[0], decoded(header(1, 0x1001, end, "HELLO")));
    EXPECT_EQ(blocks[1], decoded(prog));
    EXPECT_EQ(image()[2], 1) << "rewound after recording";
}

TEST_F(TapeKernal, SecondaryAddressOfSaveChoosesTheHeaderTypeAndAnEndOfTapeBlock) {
    put_program(kProgram);
    const Bytes prog = program();
    const uint16_t end = ram16(0x2D);
    attach({0, 0, 1, 0, 1, 0});
    keys(true, true);
    said("SAVE \"M\",1,3", 4000);
    const std::vector<Bytes> blocks = decoded_blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], decoded(header(3, 0x1001, end, "M")));
    EXPECT_EQ(blocks[1], decoded(prog));
    EXPECT_EQ(blocks[2], decoded(typed(5, {}, ' ')));
}

// The half-waves that SAVE writes, measured on the write line, and RUN/STOP
// in the middle of the leader.
TEST_F(TapeKernal, HalfWavesHaveTheFormatsLengthsAndStopEndsTheWrite) {
    keys(true, false);  // PLAY alone: the deck records nothing
    type("SAVE \"X\"\n");
    std::map<char, std::vector<uint32_t>> lengths;
    uint8_t last = m->mem.port_latch;
    uint32_t since = m->cycle_count;
    size_t edges = 0;
    bool blank_seen = false, irq_off_seen = false;
    while (edges < 2 * 16382 + 600 && m->frame_count < 2000) {
        ted_slot(*m, host);
        run_cpu_slice(*m);
        const uint8_t now = m->mem.port_latch;
        if ((now ^ last) & kPortWriteLine) {
            const uint32_t len = m->cycle_count - since;
            since = m->cycle_count;
            if (++edges > 2) lengths[len < 318 ? 'S' : len < 637 ? 'L' : 'W'].push_back(len);
            blank_seen |= !(m->ted.reg[0x06] & 0x10);
            irq_off_seen |= (m->ted.reg[0x0A] & 0x02) == 0 && (m->cpu.P & 0x04);
        }
        last = now;
    }
    ASSERT_GE(lengths['W'].size(), 4u) << "the countdown has begun";
    for (auto [kind, nominal] : {std::pair{'S', kShortHalf}, std::pair{'L', kLongHalf}, std::pair{'W', kMarkerHalf}}) {
        double sum = 0;
        for (uint32_t v : lengths[kind]) {
            sum += v;
            EXPECT_NEAR(v, nominal, 8) << kind;
        }
        EXPECT_NEAR(sum / lengths[kind].size(), nominal, 2) << kind;
    }
    EXPECT_TRUE(blank_seen) << "screen blank while the tape runs";
    EXPECT_TRUE(irq_off_seen) << "raster interrupt masked, I set";

    down(fw::kStop);
    ASSERT_TRUE(wait_idle(100));
    up(fw::kStop);
    EXPECT_EQ(output_of("SAVE \"X\"").back(), "BREAK");
    EXPECT_FALSE(motor_on());
    EXPECT_EQ(m->ted.reg[0x06], 0x1B);
    EXPECT_EQ(m->ted.reg[0x0A] & 0x02, 0x02);
}

TEST_F(TapeKernal, LoadsProgramsFromATapeBuiltFromTheFormatsRules) {
    // A BASIC program saved at $2001 (type 1), then a machine-code one at
    // $3000 (type 3), each header followed by its data block.
    const Bytes basic = tiny_program(0x2001);
    const Bytes code = {0xA9, 0x01, 0x8D, 0x00, 0x0C, 0x60};
    attach(ctf({block_bits(header(1, 0x2001, 0x2001 + basic.size(), "PROGRAM")), block_bits(basic),
                block_bits(header(3, 0x3000, 0x3000 + code.size(), "CODE")), block_bits(code)}));
    keys(true, false);

    // A name's beginning is enough; C= goes on after FOUND at once. Type 1
    // with secondary address 0 loads at the start of BASIC (and is linked there).
    EXPECT_EQ(load_command("LOAD \"PRO\""),
              (std::vector<std::string>{"", "SEARCHING FOR PRO", "FOUND PROGRAM", "LOADING"}));
    EXPECT_EQ(memory(0x1001, basic.size()), tiny_program(0x1001));
    EXPECT_EQ(ram16(0x2D), 0x1001 + basic.size());
    EXPECT_EQ(said("LIST"), (std::vector<std::string>{"10 PRINT\"HI\""}));

    // Type 3 loads where it was saved (the tape has moved on to it).
    EXPECT_EQ(load_command("LOAD \"CODE\""),
              (std::vector<std::string>{"", "SEARCHING FOR CODE", "FOUND CODE", "LOADING"}));
    EXPECT_EQ(memory(0x3000, code.size()), code);

    // The tape has wrapped to its first block: type 1 with secondary
    // address 1 loads at its header's address; no name takes the first.
    m->mem.ram[0x2001] = 0;
    EXPECT_EQ(load_command("LOAD \"\",1,1"), (std::vector<std::string>{"", "SEARCHING", "FOUND PROGRAM", "LOADING"}));
    EXPECT_EQ(memory(0x2001, basic.size()), basic);
    EXPECT_EQ(ram(0x90), 0);
}

// The sample times are measured on each leader: a tape that runs 10 % fast
// or slow loads.
TEST_F(TapeKernal, LoadsATapeThatRunsFastOrSlow) {
    const Bytes code = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (uint8_t unit : {191, 233}) {
        SCOPED_TRACE(static_cast<int>(unit));
        tape_detach_image(*m);
        attach(ctf({block_bits(header(3, 0x3000, 0x3000 + code.size(), "S")), block_bits(code)}, unit));
        for (size_t i = 0; i < code.size(); ++i) m->mem.ram[0x3000 + i] = 0;
        keys(true, false);
        EXPECT_EQ(load_command("LOAD \"S\"").back(), "LOADING");
        EXPECT_EQ(memory(0x3000, code.size()), code);
    }
}

TEST_F(TapeKernal, SaveThenLoadGivesTheProgramBack) {
    put_program(kProgram);
    const Bytes prog = program();
    attach({0, 0, 1, 0, 1, 0});
    keys(true, true);
    said("SAVE \"ROUND\"", 3000);
    keys(false, false);
    run(3);  // the keys let go: the interrupt releases the motor's hold
    said("NEW");
    keys(true, false);
    EXPECT_EQ(load_command("LOAD \"ROUND\""),
              (std::vector<std::string>{"", "SEARCHING FOR ROUND", "FOUND ROUND", "LOADING"}));
    EXPECT_EQ(program(), prog);
    std::vector<std::string> listing;
    for (const auto& [number, text] : kProgram) listing.push_back(basic_test::line_listing(number, text));
    EXPECT_EQ(said("LIST"), listing);
}

TEST_F(TapeKernal, VerifyComparesWithMemory) {
    const Bytes prog = tiny_program(0x1001);
    const Bytes blocks[2] = {block_bits(header(1, 0x1001, 0x1001 + prog.size(), "V")), block_bits(prog)};
    attach(ctf({blocks[0], blocks[1], blocks[0], blocks[1]}));
    for (size_t i = 0; i < prog.size(); ++i) m->mem.ram[0x1001 + i] = prog[i];
    keys(true, false);
    EXPECT_EQ(load_command("VERIFY \"V\""),
              (std::vector<std::string>{"", "SEARCHING FOR V", "FOUND V", "VERIFYING", "OK"}));
    m->mem.ram[0x1001 + 7] ^= 0x01;
    EXPECT_EQ(load_command("VERIFY \"V\"").back(), "?VERIFY  ERROR");
    EXPECT_EQ(ram(0x90) & 0x10, 0x10);
    EXPECT_EQ(ram(0x1001 + 7), prog[7] ^ 0x01) << "VERIFY changes nothing";
}

TEST_F(TapeKernal, BytesPass1CouldNotReadComeFromPass2) {
    const Bytes prog = tiny_program(0x1001);
    struct Case {
        const char* what;
        Bytes data;
        std::vector<size_t> broken1, broken2;
        bool loads;
    };
    Bytes long_data(40);
    for (size_t i = 0; i < long_data.size(); ++i) long_data[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<size_t> thirty, thirty_one;
    for (size_t i = 0; i < 30; ++i) thirty.push_back(i);
    for (size_t i = 0; i < 31; ++i) thirty_one.push_back(i);
    const Case cases[] = {
        {"first, middle and last byte repaired", prog, {0, 5, prog.size() - 1}, {}, true},
        {"the checksum repaired", prog, {prog.size()}, {}, true},
        {"30 bytes repaired", long_data, thirty, {}, true},
        {"31 bytes are too many", long_data, thirty_one, {}, false},
        {"a byte bad in both passes", prog, {4}, {4}, false},
        {"pass 2 bad where pass 1 was good", prog, {}, {4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tape_detach_image(*m);
        const uint16_t end = static_cast<uint16_t>(0x2000 + c.data.size());
        attach(ctf({block_bits(header(3, 0x2000, end, "R")), block_bits(c.data, c.broken1, c.broken2)}));
        for (size_t i = 0; i < c.data.size(); ++i) m->mem.ram[0x2000 + i] = 0xEE;
        keys(true, false);
        const auto out = load_command("LOAD \"R\"");
        ASSERT_FALSE(out.empty());
        if (c.loads) {
            EXPECT_EQ(out.back(), "LOADING");
            EXPECT_EQ(memory(0x2000, c.data.size()), c.data);
            EXPECT_EQ(ram(0x90), 0);
        } else {
            EXPECT_EQ(out.back(), "?LOAD  ERROR");
            EXPECT_EQ(ram(0x90) & 0x60, 0x60);
        }
        keys(false, false);
        run(3);
    }
}

TEST_F(TapeKernal, SequentialFileIsWrittenWithPrintHashAndClose) {
    attach({0, 0, 1, 0, 1, 0});
    keys(true, true);
    said("OPEN 1,1,2,\"DATA\"", 3000);
    said("PRINT#1,\"HELLO\":PRINT#1,\"WORLD\"");
    said("CLOSE 1", 4000);
    EXPECT_EQ(ram(0x97), 0) << "no file left open";
    const std::vector<Bytes> blocks = decoded_blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size(), decoded(header(4, 0, 0, "DATA")).size());
    ASSERT_GE(blocks[0].size(), 16u);
    EXPECT_EQ(blocks[0][9], 4) << "a sequential file's header";
    EXPECT_EQ(Bytes(blocks[0].begin() + 14, blocks[0].begin() + 18), text_bytes("DATA"));
    EXPECT_EQ(blocks[1], decoded(typed(2, text_bytes("HELLO\rWORLD\r"), 0)));
    EXPECT_EQ(blocks[2], decoded(typed(5, {}, ' '))) << "secondary address 2: end of tape at CLOSE";
}

TEST_F(TapeKernal, SequentialFileIsReadWithInputHashAndGetHash) {
    // 200 bytes: a full block of 191 and one with the rest and the zero.
    std::string content = "HELLO\rWORLD\r";
    while (content.size() < 200) content += static_cast<char>('A' + content.size() % 26);
    const Bytes data = text_bytes(content);
    const Bytes first(data.begin(), data.begin() + 191), rest(data.begin() + 191, data.end());
    attach(ctf({block_bits(header(4, 0, 0, "DATA")), block_bits(typed(2, first, 'Z')),
                block_bits(typed(2, rest, 0))}));
    keys(true, false);
    EXPECT_EQ(said("OPEN 1,1,0,\"DATA\"", 3000), (std::vector<std::string>{"", "SEARCHING FOR DATA", "FOUND DATA"}));
    said("CLOSE 1");
    // In a program: INPUT# up to each RETURN; then the file again (the search
    // passes the last data block and comes round to the header), byte by
    // byte with GET#. ST shows the end with the last byte.
    enter("10 OPEN 1,1,0,\"DATA\":INPUT#1,A$,B$:PRINT A$;B$;ST:CLOSE 1");
    enter("20 OPEN 2,1,0,\"DATA\":N=0");
    enter("30 GET#2,A$:POKE 8192+N,ASC(A$):N=N+1:IF ST=0 THEN 30");
    enter("40 PRINT N;ST:CLOSE 2");
    EXPECT_EQ(said("RUN", 8000), (std::vector<std::string>{"HELLOWORLD 0", " 200  64"}));
    EXPECT_EQ(memory(0x2000, data.size()), data);
    EXPECT_EQ(ram(0x97), 0);
}

TEST_F(TapeKernal, TapeFilesGoOneWayOnly) {
    attach(ctf({block_bits(header(4, 0, 0, "IN")), block_bits(typed(2, text_bytes("X\r"), 0))}));
    keys(true, true);
    enter("10 OPEN 1,1,1,\"OUT\":INPUT#1,A$");
    EXPECT_EQ(said("RUN", 3000), (std::vector<std::string>{"?NOT INPUT FILE  ERROR IN 10"}));
    said("CLOSE 1", 3000);
    keys(true, false);
    enter("10 OPEN 2,1,0,\"IN\":PRINT#2,\"X\"");
    EXPECT_EQ(said("RUN", 3000), (std::vector<std::string>{"?NOT OUTPUT FILE  ERROR IN 10"}));
    said("CLOSE 2");
    EXPECT_EQ(ram(0x97), 0);
}

TEST_F(TapeKernal, SearchEndsAtAnEndOfTapeBlock) {
    attach(ctf({block_bits(header(4, 0, 0, "SEQ")), block_bits(typed(5, {}, ' '))}));
    keys(true, false);
    EXPECT_EQ(said("LOAD \"NONE\"", 3000),
              (std::vector<std::string>{"", "SEARCHING FOR NONE", "FOUND SEQ", "?FILE NOT FOUND  ERROR"}));
}

TEST_F(TapeKernal, FoundWaitsAboutEightSecondsAndStopEndsIt) {
    const Bytes prog = tiny_program(0x1001);
    const Bytes hdr = block_bits(header(1, 0x1001, 0x1001 + prog.size(), "W"));
    attach(ctf({hdr, block_bits(prog), hdr, block_bits(prog)}));
    keys(true, false);
    type("LOAD \"W\"\n");
    ASSERT_TRUE(wait_for("FOUND W", 2000));
    const uint32_t found = m->frame_count;
    ASSERT_TRUE(wait_for("LOADING", 1000));
    const double seconds = (m->frame_count - found) / 50.3;
    EXPECT_GT(seconds, 7.5);
    EXPECT_LT(seconds, 9.0);
    ASSERT_TRUE(wait_idle(2000));

    said("SCNCLR");
    type("LOAD \"W\"\n");
    ASSERT_TRUE(wait_for("FOUND W", 2000));
    tap(fw::kStop);
    ASSERT_TRUE(wait_idle(50));
    EXPECT_EQ(output_of("LOAD \"W\"").back(), "BREAK");
}

TEST_F(TapeKernal, PressPlayWaitsForTheKeyAndStopEndsIt) {
    attach(ctf({}));
    type("LOAD\n");
    EXPECT_TRUE(wait_for("PRESS PLAY ON TAPE", 20));
    run(100);
    EXPECT_FALSE(motor_on());
    tap(fw::kStop);
    ASSERT_TRUE(wait_idle(50));
    EXPECT_EQ(output_of("LOAD"), (std::vector<std::string>{"", "PRESS PLAY ON TAPE", "BREAK"}));
}

TEST_F(TapeKernal, InterruptRunsTheMotorWhileAKeyIsDownUnlessATapeOperationHoldsIt) {
    attach(ctf({block_bits(typed(5, {}, ' '))}));
    EXPECT_EQ(read_byte(*m, 0x0000), 0x0F) << "the reset left the port's motor and write lines outputs";
    run(3);
    EXPECT_FALSE(motor_on());
    keys(true, false);
    run(3);
    EXPECT_TRUE(motor_on()) << "PLAY down";
    keys(false, false);
    run(3);
    EXPECT_FALSE(motor_on()) << "no key down";
    keys(true, false);
    said("LOAD", 3000);  // finds the end of tape
    run(10);
    EXPECT_FALSE(motor_on()) << "held off after the operation while PLAY stays down";
    keys(false, false);
    run(3);
    keys(true, false);
    run(3);
    EXPECT_TRUE(motor_on()) << "the hold ends when the keys are let go";
}

// The hold of the motor after a tape operation, also when PLAY was pressed
// only at "PRESS PLAY ON TAPE" (while the operation waited for it, the
// interrupt saw no key down).
TEST_F(TapeKernal, MotorStaysOffAfterALoadUntilTheKeysAreLetGo) {
    const Bytes prog = tiny_program(0x1001);
    for (bool play_first : {true, false}) {
        SCOPED_TRACE(play_first ? "PLAY down before LOAD" : "PLAY pressed at the prompt");
        tape_detach_image(*m);
        attach(ctf({block_bits(header(1, 0x1001, 0x1001 + prog.size(), "P")), block_bits(prog)}));
        said("SCNCLR");
        keys(play_first, false);
        type("LOAD \"P\"\n");
        if (!play_first) {
            ASSERT_TRUE(wait_for("PRESS PLAY ON TAPE", 50));
            run(20);
            keys(true, false);
        }
        ASSERT_TRUE(wait_idle(4000));  // with the whole wait after FOUND
        EXPECT_EQ(output_of("LOAD \"P\"").back(), "LOADING");
        EXPECT_EQ(memory(0x1001, prog.size()), prog);
        for (int i = 0; i < 5; ++i) {
            run(10);
            EXPECT_FALSE(motor_on()) << "PLAY still down, " << 10 * i + 10 << " frames after READY.";
        }
        keyboard_interrupt(*m, 0x58);  // F12, pressed and let go: the file manager
        keyboard_interrupt(*m, 0xD8);
        run_frames(*m, host, 2);
        EXPECT_EQ(m->loop_continuation, LoopContinuation::enter_file_manager);
        m->loop_continuation = LoopContinuation::run_slot;
        keys(false, false);
        run(3);
        EXPECT_FALSE(motor_on());
        keys(true, false);
        run(3);
        EXPECT_TRUE(motor_on()) << "housekeeping again once the keys were up";
        keys(false, false);
        run(3);
    }
}

// LOAD, VERIFY and SAVE without a name after a statement that had one (here
// a LOAD from drive 8, which serves the empty test directory): any program,
// no name.
TEST_F(TapeKernal, LoadVerifyAndSaveWithoutANameUseNone) {
    const Bytes prog = tiny_program(0x1001);
    attach(ctf({block_bits(header(1, 0x1001, 0x1001 + prog.size(), "FIRST")), block_bits(prog)}));
    const std::string named = "LOAD \"ZZ\",8";
    EXPECT_EQ(said(named), (std::vector<std::string>{"", "SEARCHING FOR ZZ", "?FILE NOT FOUND  ERROR"}));
    keys(true, false);
    EXPECT_EQ(load_command("LOAD"), (std::vector<std::string>{"", "SEARCHING", "FOUND FIRST", "LOADING"}));
    EXPECT_EQ(memory(0x1001, prog.size()), prog);
    said(named);
    EXPECT_EQ(load_command("VERIFY"), (std::vector<std::string>{"", "SEARCHING", "FOUND FIRST", "VERIFYING", "OK"}));

    tape_detach_image(*m);
    attach({0, 0, 1, 0, 1, 0});
    said(named);
    keys(true, true);
    EXPECT_EQ(said("SAVE", 3000), (std::vector<std::string>{"", "SAVING"}));
    const std::vector<Bytes> blocks = decoded_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], decoded(header(1, 0x1001, ram16(0x2D), "")));
}

}  // namespace
