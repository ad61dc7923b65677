// Device 1's association: attaching and detaching CTF images, new empty
// images, a tape started without one, and tedbox-run --tape.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tape_fixture.h"

namespace {

struct ImageTest : TapeTest {
    std::string dos_dir() {
        std::string d;
        EXPECT_TRUE(files_current_directory(host_files(), kDriveC, d));
        return "C:\\" + d;
    }
};

TEST_F(ImageTest, AttachKeepsTheFullPathAndTheSize) {
    write_file("GAME.CTF", ctf_image({{212, Bytes(30, 0x55)}}));
    ASSERT_TRUE(tape_attach_image(m(), "game.ctf"));
    EXPECT_TRUE(tape_image_attached(m()));
    const TapeImage& img = m().tape.image;
    EXPECT_EQ(std::string(img.path), dos_dir() + "\\GAME.CTF");
    EXPECT_STREQ(img.path + img.name_pos, "GAME.CTF");
    EXPECT_EQ(img.size, 6u + 5 + 30);

    // The image stays attached when the current directory changes.
    std::filesystem::create_directory(dir_ / "SUB");
    ASSERT_TRUE(files_change_directory(host_files(), "SUB"));
    keys(true, false);
    motor_on();
    advance(10);
    read_line();
    motor_off();
    EXPECT_TRUE(tape_image_attached(m()));
    EXPECT_EQ(le16(read_file("GAME.CTF"), 2), 1u) << "the only block was played: rewound";
    // A relative path with ".." is stored as the directory it names.
    write_file("B.CTF", ctf_image({}));
    ASSERT_TRUE(tape_attach_image(m(), "..\\B.CTF"));
    EXPECT_STREQ(m().tape.image.path + m().tape.image.name_pos, "B.CTF");
    EXPECT_EQ(std::string(m().tape.image.path, m().tape.image.name_pos), dos_dir().substr(0, dos_dir().size() - 3));
}

TEST_F(ImageTest, AFileThatCannotBeWrittenIsNotAttached) {
    write_file("RO.CTF", ctf_image({}));
    chmod((dir_ / "RO.CTF").c_str(), 0444);
    EXPECT_FALSE(tape_attach_image(m(), "RO.CTF"));
    EXPECT_FALSE(tape_attach_image(m(), "MISSING.CTF"));
    EXPECT_FALSE(tape_image_attached(m()));
    // A failed attach leaves an image attached before in place.
    write_file("OK.CTF", ctf_image({}));
    ASSERT_TRUE(tape_attach_image(m(), "OK.CTF"));
    EXPECT_FALSE(tape_attach_image(m(), "RO.CTF"));
    EXPECT_STREQ(m().tape.image.path + m().tape.image.name_pos, "OK.CTF");
}

TEST_F(ImageTest, AttachReplacesAndDetachCloses) {
    write_file("A.CTF", ctf_image({}));
    write_file("B.CTF", ctf_image({}));
    // More attachments than the host has file handles: each replaced image
    // must have been closed.
    for (int i = 0; i < 3 * kMaxOpenFiles; ++i) ASSERT_TRUE(tape_attach_image(m(), (i % 2) ? "A.CTF" : "B.CTF"));
    EXPECT_STREQ(m().tape.image.path + m().tape.image.name_pos, "A.CTF");
    tape_detach_image(m());
    EXPECT_FALSE(tape_image_attached(m()));
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        int h = files_open(host_files(), "A.CTF", OpenMode::read_only);
        ASSERT_NE(h, kNoHandle) << "handle " << i;
    }
}

TEST_F(ImageTest, NewEmptyTapeIsSixBytes) {
    write_file("NEW.CTF", Bytes(100, 0xAA));  // an existing file is overwritten
    ASSERT_TRUE(tape_create_empty_image("NEW.CTF"));
    EXPECT_EQ(read_file("NEW.CTF"), (Bytes{0x00, 0x00, 0x01, 0x00, 0x01, 0x00}));
    ASSERT_TRUE(tape_create_empty_image("FRESH.CTF"));
    EXPECT_EQ(read_file("FRESH.CTF").size(), 6u);
    // An empty tape plays nothing.
    ASSERT_TRUE(tape_attach_image(m(), "FRESH.CTF"));
    keys(true, false);
    motor_on();
    for (int i = 0; i < 10; ++i) {
        advance(100);
        EXPECT_EQ(read_line(), 0);
    }
    motor_off();
    EXPECT_EQ(read_file("FRESH.CTF").size(), 6u);
}

TEST_F(ImageTest, TapeStartedWithoutAnImageTurnsEmpty) {
    // No file panel can ask for an image here: the motor runs without a
    // cassette, and an image attached while it runs plays once PLAY is
    // pressed again.
    keys(true, false);
    motor_on();
    advance(10);
    EXPECT_EQ(read_line(), 0);
    write_file("T.CTF", ctf_image({{50, Bytes(4, 0xFF)}}));
    ASSERT_TRUE(tape_attach_image(m(), "T.CTF"));
    advance(10);
    read_line();  // prepares the tape afresh and starts the block
    const uint32_t t0 = m().cycle_count;
    std::string s;
    for (uint32_t i = 0; i < 35; ++i) {
        at(t0 + i * 50);
        s += read_line() ? '1' : '0';
    }
    // Four bytes of 1 bits; the block ends, the next read starts it again.
    EXPECT_EQ(s, std::string(32, '1') + "001");
}

TEST_F(ImageTest, DamagedChainsAndUnitsPlaySafely) {
    struct Case {
        const char* what;
        Bytes image;
    };
    Bytes backwards = ctf_image({{10, {0xFF}}, {10, {0xFF}}}, 2);
    backwards[6] = 2;  // block 1 claims to end before it starts
    backwards[7] = backwards[8] = backwards[9] = 0;
    Bytes zero_unit = ctf_image({{0, Bytes(8, 0xFF)}});
    Bytes huge_next = ctf_image({{10, Bytes(8, 0xFF)}});
    huge_next[9] = 0x7F;
    const Case cases[] = {
        {"a link that points backwards", backwards},
        {"unit 0", zero_unit},
        {"a next offset far beyond the file", huge_next},
        {"a head position beyond the last block", ctf_image({{10, {0xFF}}}, 9)},
        {"head position 0", ctf_image({{10, {0xFF}}}, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach("D.CTF", c.image);
        keys(true, false);
        motor_on();
        for (int i = 0; i < 2000; ++i) {
            advance(37);
            read_line();
        }
        motor_off();
        EXPECT_TRUE(tape_image_attached(m()));
        tape_detach_image(m());
    }
    // Unit 0 plays as 256 ticks per bit.
    attach("Z.CTF", ctf_image({{0, {0x0F}}}));
    keys(true, false);
    motor_on();
    advance(10);
    read_line();
    advance(3 * 256);
    EXPECT_EQ(read_line(), 0);
    advance(256);
    EXPECT_EQ(read_line(), 1);
}

// tedbox-run in a scratch directory; returns the exit status.
int run_runner(const std::filesystem::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && " + TEDBOX_RUN_PATH + " " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST_F(ImageTest, RunnerAttachesATapeByItsHostPath) {
    write_file("My long tape name.ctf", ctf_image({{212, Bytes(8, 0xF0)}}));
    write_file("SHORT.CTF", ctf_image({}));
    EXPECT_EQ(run_runner(dir_, "--frames 3 --tape 'My long tape name.ctf' --keys SCROLLLOCK@1"), 0);
    EXPECT_EQ(run_runner(dir_, "--frames 3 --tape " + (dir_ / "SHORT.CTF").string()), 0);
    EXPECT_EQ(run_runner(dir_, "--frames 3 --tape NONE.CTF"), 1);
    chmod((dir_ / "SHORT.CTF").c_str(), 0444);
    EXPECT_EQ(run_runner(dir_, "--frames 3 --tape SHORT.CTF"), 1) << "a tape must be writable";
}

}  // namespace
