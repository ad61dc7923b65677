// cc65's directory functions on our drives: dir.c lists the current drive
// (device 8) with opendir and readdir, a D64 image made by cc1541 (whose own
// listing is the expected one) and the PC files of the current directory.
#include "compat_fixture.h"
#include "drive/listing.h"

namespace compat {
namespace {

struct DirTest : CompatTest {
    // The entries dir.c prints as "[name] type blocks", before its count.
    std::vector<std::string> listing() {
        start("dir");
        EXPECT_TRUE(wait_for(" entries", 300)) << state();
        std::vector<std::string> lines;
        for (const std::string& l : lines_after_run("")) {
            if (l.empty() || l[0] != '[') break;
            lines.push_back(l);
        }
        return lines;
    }
};

TEST_F(DirTest, OfAD64Image) {
    COMPAT_NEED("cc1541");
    make_image("DISK.D64", {{"notes", "SEQ", bytes_of("FIRST NOTE\r")},
                            {"program", "PRG", Bytes(1000, 1)},
                            {"user data", "USR", Bytes(254, 2)},
                            {"two blocks", "SEQ", Bytes(255, 3)}});
    const std::string cc = cc1541_listing("DISK.D64");
    // The header first (its name padded to 16 characters), then each entry
    // of cc1541's listing in its order.
    std::vector<std::string> expected = {"[compat          ] header 0"};
    for (const drive_test::PeerEntry& e : drive_test::parse_cc1541_listing(cc))
        expected.push_back("[" + e.name + "] " + e.type + " " + std::to_string(e.blocks));
    ASSERT_EQ(expected.size(), 5u) << cc;
    EXPECT_EQ(listing(), expected) << state();
}

TEST_F(DirTest, OfThePcFileDrive) {
    COMPAT_NEED("cbmconvert");
    dir.write("notes.seq", bytes_of(std::string(600, 'N')));
    std::string log;
    ASSERT_TRUE(run_tool("cd '" + dir.path.string() + "' && cbmconvert -P -n notes.seq && rm notes.seq", &log)) << log;
    dir.write("GAME.PRG", Bytes(1000, 1));
    dir.write("TINY.PRG", Bytes(1, 1));
    dir.write("README.TXT", Bytes(100, 1));  // not a C64 file
    // A PRG file by its PC name, a header file by the C64 name inside;
    // blocks of 254 bytes (a header file's 26-byte header not counted).
    std::vector<std::string> entries = listing();
    ASSERT_FALSE(entries.empty()) << state();
    EXPECT_EQ(entries.front().substr(entries.front().size() - 8), "header 0") << state();
    std::vector<std::string> files(entries.begin() + 1, entries.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>({"[game] prg 4", "[notes] seq 3", "[tiny] prg 1"})) << state();
}

}  // namespace
}  // namespace compat
