// The drives end to end: tedbox-run boots our firmware, BASIC's LOAD, SAVE
// and LIST go through the KERNAL's TIA routines to the drives, with an image
// attached by --disk8/--disk9 or the PC files of the current directory.
#include "drive_fixture.h"

namespace drive_test {
namespace {

struct RunnerTest : DriveTest {
    // A BASIC program at $1001: 10 PRINT "<text>"
    static Bytes basic_print(const std::string& text) {
        Bytes p = {0x01, 0x10, 0, 0, 10, 0, 0x99, '"'};
        for (char c : text) p.push_back(static_cast<uint8_t>(c));
        p.push_back('"');
        p.push_back(0);
        const uint16_t next = static_cast<uint16_t>(0x1001 + p.size() - 2);
        p[2] = static_cast<uint8_t>(next);
        p[3] = static_cast<uint8_t>(next >> 8);
        p.push_back(0);
        p.push_back(0);
        return p;
    }
    // Runs tedbox-run in the scratch directory; the machine's screen text.
    std::string run(const std::string& args) {
        std::string out;
        EXPECT_TRUE(run_tool("cd '" + dir.path.string() + "' && '" TEDBOX_RUN_PATH "' --frames 700 --screen-text " +
                                 args,
                             &out))
            << out;
        return out;
    }
};

TEST_F(RunnerTest, LoadAndRunFromAnAttachedImage) {
    attach_formatted("GAMES.D64", "N:GAMES,G1");
    ASSERT_EQ(bus.save("HELLO", basic_print("HELLO FROM DISK")), 0);
    drive_detach_image(m, 0);
    const std::string screen = run("--disk8 GAMES.D64 --type 'LOAD \"HELLO\",8\\nRUN\\n'");
    EXPECT_NE(screen.find("SEARCHING FOR HELLO"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nHELLO FROM DISK"), std::string::npos) << screen;
}

TEST_F(RunnerTest, SaveToTheCurrentDirectoryAndListAnImageDirectory) {
    attach_formatted("OTHER.D64", "N:SECOND DRIVE,S2");
    ASSERT_EQ(bus.save("ONE", Bytes(300, 1)), 0);
    drive_detach_image(m, 0);
    const std::string screen =
        run("--disk9 OTHER.D64 --type '10 PRINT\"SAVED\"\\nSAVE \"MYPROG\",8\\nLOAD \"$\",9\\nLIST\\n'");
    Bytes expected = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'M', 'Y', 'P', 'R', 'O', 'G'};
    expected.resize(26, 0);
    const Bytes saved = basic_print("SAVED");
    expected.insert(expected.end(), saved.begin(), saved.end());
    EXPECT_EQ(dir.read("MYPROG.P00"), expected);
    EXPECT_NE(screen.find("0 \"SECOND DRIVE    \" S2 2A"), std::string::npos) << screen;
    EXPECT_NE(screen.find("2    \"ONE\"              PRG"), std::string::npos) << screen;
    EXPECT_NE(screen.find("662 BLOCKS FREE."), std::string::npos) << screen;
}

TEST_F(RunnerTest, AMissingImageIsRefused) {
    std::string out;
    EXPECT_FALSE(run_tool("cd '" + dir.path.string() + "' && '" TEDBOX_RUN_PATH "' --frames 1 --disk8 NONE.D64", &out));
    EXPECT_NE(out.find("cannot attach NONE.D64"), std::string::npos) << out;
}

}  // namespace
}  // namespace drive_test
