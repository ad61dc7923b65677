// The cc65 samples, built unchanged for the plus4 target, on our firmware:
// each prints what it should, reads the keys it asks for, works on the
// files of the drives and ends back in BASIC.
#include <cstdlib>
#include <regex>

#include "compat_fixture.h"
#include "drive/listing.h"

namespace compat {
namespace {

struct SamplesTest : CompatTest {
    // The seconds the jiffy clock counts in `frames` frames: 60 ticks in
    // 50 frames (the firmware adds a tick every fifth frame).
    static double jiffy_seconds(uint32_t frames) { return frames / 50.0; }
};

TEST_F(SamplesTest, TutorialHelloPrintsItsText) {
    start("tutorial-hello");
    ASSERT_TRUE(wait_for("\nHello world!", 100)) << state();
    EXPECT_TRUE(wait_ready(10)) << state();
}

// PETSCII graphics as screen codes: $A0-$BF show as $60-$7F, $C0-$DF as $40-$5F.
uint8_t graphic_screen_code(uint8_t petscii) { return static_cast<uint8_t>(petscii - (petscii >= 0xC0 ? 0x80 : 0x40)); }

TEST_F(SamplesTest, HelloFramesTheScreenAndCentresItsGreeting) {
    start("hello");
    ASSERT_TRUE(wait_for("Hello world!", 100)) << state();
    box.run(5);
    // The greeting in the middle of a 40 x 25 screen: row 12, column 14.
    EXPECT_EQ(row(12), "." + std::string(13, ' ') + "Hello world!" + std::string(13, ' ') + ".") << state();
    // cc65's box characters: CH_ULCORNER 176, CH_URCORNER 174, CH_LLCORNER
    // 173, CH_LRCORNER 189, CH_HLINE 192, CH_VLINE 221; all in COLOR_WHITE
    // ($71) on black.
    EXPECT_EQ(box.screen(0, 0), graphic_screen_code(176));
    EXPECT_EQ(box.screen(0, 39), graphic_screen_code(174));
    EXPECT_EQ(box.screen(24, 0), graphic_screen_code(173));
    EXPECT_EQ(box.screen(24, 39), graphic_screen_code(189));
    int wrong = 0;
    for (int c = 1; c < 39; ++c)
        wrong += (box.screen(0, c) != graphic_screen_code(192)) + (box.screen(24, c) != graphic_screen_code(192));
    for (int r = 1; r < 24; ++r)
        wrong += (box.screen(r, 0) != graphic_screen_code(221)) + (box.screen(r, 39) != graphic_screen_code(221));
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 40; ++c)
            if (r == 0 || r == 24 || c == 0 || c == 39 || (r == 12 && c >= 14 && c < 26)) wrong += box.colour(r, c) != 0x71;
    EXPECT_EQ(wrong, 0) << state();
    EXPECT_EQ(m.ted.reg[0x15] & 0x7F, 0);  // background COLOR_BLACK
    EXPECT_EQ(m.ted.reg[0x19] & 0x7F, 0);  // border
    // A key clears the screen and ends the program.
    type(" ");
    ASSERT_TRUE(wait_ready(30)) << state();
    EXPECT_EQ(box.cursor_row(), 1) << state();
}

TEST_F(SamplesTest, AsciiShowsTheCodesOfTypedKeys) {
    start("ascii");
    ASSERT_TRUE(wait_for("'Q' quits:", 100)) << state();
    type("ab1");
    EXPECT_TRUE(wait_for("a=$41 b=$42 1=$31", 30)) << state();
    type("{SHIFT-Q}");
    ASSERT_TRUE(wait_ready(30)) << state();
    EXPECT_TRUE(screen_has("a=$41 b=$42 1=$31 Q=$d1")) << state();
}

// The primes below n, by trial division.
std::vector<int> primes_below(int n) {
    std::vector<int> p;
    for (int k = 2; k < n; ++k) {
        bool prime = true;
        for (int d : p) {
            if (d * d > k) break;
            if (k % d == 0) prime = false;
        }
        if (prime) p.push_back(k);
    }
    return p;
}

TEST_F(SamplesTest, SieveTimesItselfAndListsThePrimes) {
    start("sieve");
    ASSERT_TRUE(wait_for("Please wait patiently", 100)) << state();
    const uint32_t began = m.frame_count;
    ASSERT_TRUE(wait_for(" seconds", 3000)) << state();
    const uint32_t frames = m.frame_count - began;
    std::smatch t;
    const std::string s = screen();
    ASSERT_TRUE(std::regex_search(s, t, std::regex("Time used: ([0-9]+)\\.([0-9]{3}) seconds"))) << state();
    // clock() reads the jiffy clock: the time shown is the run's, which
    // the frames between the two texts hold, with their printing.
    const double shown = std::atoi(t[1].str().c_str()) + std::atoi(t[2].str().c_str()) / 1000.0;
    EXPECT_NEAR(shown, jiffy_seconds(frames), 0.1) << state();
    EXPECT_GT(shown, 1.0);
    // Three pages of 23 primes, each ended by its prompt, then Q.
    ASSERT_TRUE(wait_for("Q to quit, any other key for list", 10)) << state();
    const std::vector<int> primes = primes_below(16384);
    std::vector<int> listed;
    const std::string prompt = "Q to quit, any other key continues";
    std::string last_before;  // the row above the prompt before the key
    for (int page = 0; page < 3; ++page) {
        type(" ");
        // The page is out when its prompt is above the cursor again, with a
        // new prime above it.
        auto page_out = [&] {
            const int r = box.cursor_row();
            return r >= 24 && row(r - 1).rfind(prompt, 0) == 0 && row(r - 2) != last_before;
        };
        for (int f = 0; f < 300 && !page_out(); ++f) box.run(1);
        ASSERT_TRUE(page_out()) << state();
        const int at = box.cursor_row() - 1;
        for (int r = at - 23; r < at; ++r) listed.push_back(std::atoi(row(r).c_str()));
        last_before = row(at - 1);
    }
    EXPECT_EQ(listed, std::vector<int>(primes.begin(), primes.begin() + 69)) << state();
    type("q");
    EXPECT_TRUE(wait_ready(30)) << state();
}

// getfirstdevice and getnextdevice probe the devices: the two drives answer.
// The installed cc65 library names a device below 10 wrongly ("80" for 8,
// see programs/devicestr.s), so the sample cannot open their directories.
TEST_F(SamplesTest, EnumdevdirFindsBothDrives) {
    start("enumdevdir");
    ASSERT_TRUE(wait_ready(600)) << state();
    EXPECT_EQ(lines_after_run("ready."),
              std::vector<std::string>({"Device 8:", "  Dir  80", "Device 9:", "  Dir  90", "ready."}))
        << state();
}

// With a corrected devicestr the sample lists the files of each drive: the
// D64 image on device 8 in cc1541's order, the PC files on device 9.
TEST_F(SamplesTest, EnumdevdirListsTheFilesOfBothDrives) {
    COMPAT_NEED("cc1541");
    make_image("DISK.D64", {{"first", "PRG", Bytes(10, 1)}, {"notes", "SEQ", Bytes(300, 2)},
                            {"last one", "USR", Bytes(5, 3)}});
    dir.write("GAME.PRG", Bytes(100, 4));
    start("enumdevdir-devicestr");
    ASSERT_TRUE(wait_ready(600)) << state();
    std::vector<std::string> expected = {"Device 8:", " Dir 8:"};
    for (const drive_test::PeerEntry& e : drive_test::parse_cc1541_listing(cc1541_listing("DISK.D64")))
        expected.push_back("  File " + e.name);
    ASSERT_EQ(expected.size(), 5u);
    for (const char* l : {"Device 9:", " Dir 9:", "  File game", "ready."}) expected.push_back(l);
    EXPECT_EQ(lines_after_run("ready."), expected) << state();
}

// Bytes that do not compress to nothing: text lines with numbers and every
// byte value, a few thousand in all.
Bytes gunzip_original() {
    Bytes b;
    for (int i = 0; i < 300; ++i) {
        const std::string line = "line " + std::to_string(i * 37 % 1001) + " of the original\n";
        b.insert(b.end(), line.begin(), line.end());
        if (i % 50 == 0)
            for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

TEST_F(SamplesTest, Gunzip65InflatesAFileFromTheDrive) {
    COMPAT_NEED("cc1541");
    COMPAT_NEED("cbmconvert");
    COMPAT_NEED("gzip");
    const Bytes original = gunzip_original();
    dir.write("original.bin", original);
    std::string log;
    ASSERT_TRUE(run_tool("gzip -9 -n -c '" + dir.file("original.bin") + "' > '" + dir.file("data.gz") + "'", &log))
        << log;
    const Bytes gz = dir.read("data.gz");
    ASSERT_GT(gz.size(), 100u);
    ASSERT_LT(gz.size(), original.size() / 2);
    make_image("DISK.D64", {{"data.gz", "PRG", gz}});
    start("gunzip65");
    ASSERT_TRUE(wait_for("GZIP file name:", 100)) << state();
    type("data.gz\n");
    ASSERT_TRUE(wait_for("Uncompressed file name:", 3000)) << state();
    type("out\n");
    ASSERT_TRUE(wait_for("\nOk.", 600)) << state();
    EXPECT_TRUE(wait_ready(30)) << state();
    drive_detach_image(m, 0);
    EXPECT_EQ(file_bytes(extract("DISK.D64") / "out.seq"), original);
}

TEST_F(SamplesTest, PlasmaAnimatesAndReportsItsFrameRate) {
    start("plasma");
    ASSERT_TRUE(wait_for("Making charset", 100)) << state();
    // The charset is made, then the plasma runs in the two screens in turn.
    uint32_t waited = 0;
    while (m.mem.ram[0x3A] != 0xFF && (m.ted.reg[0x14] & 0xF8) == 0x08 && waited++ < 600) box.run(1);
    ASSERT_NE(m.ted.reg[0x14] & 0xF8, 0x08) << "no other screen shown\n" << state();
    const uint32_t began = m.frame_count;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 4; ++i) {
        box.run(25);
        frames.emplace_back(m.display.frame, m.display.frame + sizeof m.display.frame);
    }
    int changes = 0;
    for (size_t i = 1; i < frames.size(); ++i) changes += frames[i] != frames[i - 1];
    EXPECT_EQ(changes, 3) << "the picture stood still";
    // Running the program's code, not the monitor or BASIC.
    EXPECT_NE(m.mem.ram[0x3A], 0xFF) << state();
    type(" ");
    ASSERT_TRUE(wait_for("fps   : ", 60)) << state();
    const uint32_t ran = m.frame_count - began;
    std::smatch t;
    const std::string s = screen();
    ASSERT_TRUE(std::regex_search(
        s, t, std::regex("time  : ([0-9]+)\\.([0-9])s *\nframes: ([0-9]+) *\nfps   : ([0-9]+)\\.([0-9])")))
        << state();
    const double seconds = std::atoi(t[1].str().c_str()) + std::atoi(t[2].str().c_str()) / 10.0;
    const int shown_frames = std::atoi(t[3].str().c_str());
    const double fps = std::atoi(t[4].str().c_str()) + std::atoi(t[5].str().c_str()) / 10.0;
    EXPECT_NEAR(seconds, jiffy_seconds(ran), 0.3) << state();
    EXPECT_GT(shown_frames, 4) << state();
    EXPECT_NEAR(fps, shown_frames / seconds, 0.3) << state();
    EXPECT_TRUE(wait_ready(30)) << state();
}

}  // namespace
}  // namespace compat
