// tedbox-run FILE starts a file by its type, as tedbox FILE and a dropped
// file do. Disk images come from cc1541 and tapes from the firmware's own
// SAVE, so the loads go through the drive and the datasette as a user's do.
#include "app_fixture.h"

namespace {

bool ran(const std::string& out, const std::string& text) {
    // RUN typed, then the program's output on the next line.
    return out.find("RUN \n" + text) != std::string::npos || out.find("RUN" + std::string(37, ' ') + "\n" + text) !=
                                                                 std::string::npos;
}

class Autostart : public AppDir {};

TEST_F(Autostart, ProgramsAtBasicStartRunAndOthersAreOnlyLoaded) {
    write("HELLO.PRG", basic_print_program("HELLO"));
    std::vector<uint8_t> p00 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    p00.resize(26, 0);
    const std::vector<uint8_t> body = basic_print_program("FROMP00");
    p00.insert(p00.end(), body.begin(), body.end());
    write("FROMP00.P00", p00);
    std::vector<uint8_t> data = {0x00, 0x20};  // 16 bytes at $2000
    for (int i = 0; i < 16; ++i) data.push_back(static_cast<uint8_t>(i));
    write("DATA.PRG", data);

    int status = -1;
    std::string out = run("--frames 200 --screen-text HELLO.PRG", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ran(out, "HELLO")) << out;
    out = run("--frames 200 --screen-text FROMP00.P00", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ran(out, "FROMP00")) << out;

    // Loaded, not started: the range is told, nothing is typed.
    out = run("--frames 200 --screen-text --snapshot-out S.C2F DATA.PRG", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("LOADED $2000-$200F, NOT STARTED"), std::string::npos) << out;
    EXPECT_EQ(out.find("RUN"), std::string::npos) << out;
}

TEST_F(Autostart, DiskImagesGoToDriveEightAndTheirFirstProgramLoads) {
    write("HELLO.PRG", basic_print_program("FROMDISK"));
    std::vector<uint8_t> code = {0x00, 0x30, 0x60};  // RTS at $3000
    write("CODE.PRG", code);
    int status = -1;
    shell("cc1541 -q -n TEST -f hello -w HELLO.PRG -f code -w CODE.PRG basic.d64", status);
    ASSERT_EQ(status, 0);
    shell("cc1541 -q -n TEST -f code -w CODE.PRG -f hello -w HELLO.PRG code.d64", status);
    ASSERT_EQ(status, 0);

    std::string out = run("--frames 300 --screen-text basic.d64", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("LOAD\"HELLO\",8 "), std::string::npos) << out;
    EXPECT_TRUE(ran(out, "FROMDISK")) << out;

    out = run("--frames 300 --screen-text code.d64", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("LOAD\"CODE\",8,1"), std::string::npos) << out;
    EXPECT_EQ(out.find("RUN"), std::string::npos) << out;
}

TEST_F(Autostart, FilesAreUsedWhereTheyAreAndTheCurrentDirectoryStays) {
    // A directory far beyond the 67-byte DOS path limit.
    const std::string deep = std::string(40, 'a') + "/" + std::string(40, 'b') + "/" + std::string(30, 'c');
    write(deep + "/HELLO.PRG", basic_print_program("DEEP"));
    int status = -1;
    shell("cc1541 -q -n T -f hello -w " + deep + "/HELLO.PRG " + deep + "/long-named-disk.d64", status);
    ASSERT_EQ(status, 0);
    // The current directory's PC files are still drive 9's (drive 8 has the image).
    write("HERE.PRG", basic_print_program("HERE"));
    std::string out = run("--frames 900 --screen-text --type-at 300 --type 'LOAD\"HERE\",9\\nLIST\\n' " + deep +
                              "/long-named-disk.d64",
                          status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ran(out, "DEEP")) << out;
    EXPECT_NE(out.find("10 PRINT \"HERE\""), std::string::npos) << out;
}

TEST_F(Autostart, TapesGetLoadAndPlayAndRunAfterTheLoad) {
    write("HELLO.PRG", basic_print_program("FROMTAPE"));
    write("T.CTF", {0, 0, 1, 0, 1, 0});
    int status = -1;
    // The firmware saves the program onto the tape (PLAY with RECORD).
    run("--frames 2500 --load HELLO.PRG --tape T.CTF --keys NUMLOCK@110 --type-at 120 --type 'SAVE\"HELLO\"\\n'",
        status);
    ASSERT_EQ(status, 0);
    const std::string out = run("--frames 3000 --screen-text T.CTF", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("FOUND HELLO"), std::string::npos) << out;
    EXPECT_TRUE(ran(out, "FROMTAPE")) << out;
}

TEST_F(Autostart, SnapshotsAreRestored) {
    int status = -1;
    run("--frames 300 --type 'PRINT 6*7\\n' --snapshot-out S.C2F", status);
    ASSERT_EQ(status, 0);
    const std::string out = run("--frames 5 --screen-text S.C2F", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(" 42"), std::string::npos) << out;
}

TEST_F(Autostart, FilesThatCannotBeUsedAreRefusedWithAMessage) {
    write("NOTES.TXT", {'h', 'i'});
    write("SHORT.PRG", {0x01});
    write("BAD.D64", std::vector<uint8_t>(1000, 0));
    write("BAD.C2F", std::vector<uint8_t>(100, 0));
    write("BAD.P00", std::vector<uint8_t>(40, 0));  // no "C64File" header
    struct Case {
        const char* file;
        const char* says;
    } const cases[] = {
        {"NOTES.TXT", "not a file tedbox can start"}, {"SHORT.PRG", "not a program file"},
        {"BAD.D64", "not a D64 disk image"},          {"BAD.C2F", "not a snapshot"},
        {"BAD.P00", "not a program file"},            {"MISSING.PRG", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int status = -1;
        const std::string out = run(std::string("--frames 5 ") + c.file, status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    int status = -1;
    run("--frames 5 A.PRG B.PRG", status);
    EXPECT_EQ(status, 2) << "two files";
}

}  // namespace
