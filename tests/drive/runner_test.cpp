// The drives end to end: tedbox-run boots our firmware, BASIC's LOAD, SAVE
// and LIST go through the KERNAL's TIA routines to the drives, with an image
// attached by --disk8/--disk9 or the PC files of the current directory.
#include "drive_fixture.h"
#include "listing.h"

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

// A C program built with cc65 opens files as its runtime does: "w" sends
// "0:NAME,S,W" after a scratch, "a" "0:NAME,A", "r" "0:NAME,R", remove() a
// scratch. It writes, appends, reads back, reads a program file and removes
// one, from a D64 image and from PC files.
TEST_F(RunnerTest, ACProgramsFileFunctionsOnBothStorages) {
    if (!have_tool("cl65")) GTEST_SKIP() << "cl65 is not installed (cc65)";
    dir.write("files.c", bytes_of(R"(#include <stdio.h>

static void show(const char* name) {
    FILE* f = fopen(name, "r");
    int c;
    printf("%s:", name);
    if (!f) {
        puts("none");
        return;
    }
    while ((c = fgetc(f)) != EOF) putchar(c);
    putchar('\n');
    fclose(f);
}

int main(void) {
    FILE* f = fopen("notes", "w");
    if (f) {
        fputs("one", f);
        fclose(f);
    }
    f = fopen("notes", "a");
    if (f) {
        fputs("+two", f);
        fclose(f);
    }
    show("notes");
    show("data");
    show("missing");
    f = fopen("temp", "w");
    if (f) fclose(f);
    printf("remove %d\n", remove("temp"));
    show("temp");
    puts("end");
    return 0;
}
)"));
    std::string log;
    ASSERT_TRUE(run_tool("cd '" + dir.path.string() + "' && cl65 -t plus4 -O -o FILES.PRG files.c", &log)) << log;
    const Bytes prg = dir.read("FILES.PRG");
    const std::string run_it = "--type 'LOAD \"FILES\",8\\nRUN\\n'";
    // The screen shows unshifted PETSCII letters in lower case.
    const std::string reads_back = "\nnotes:one+two ", reads_program = "\ndata:hi ", missing = "\nmissing:none ",
                      removed = "\nremove 0 ", gone = "\ntemp:none ", end = "\nend ";

    dir.write("DATA.PRG", bytes_of("HI"));
    std::string screen = run(run_it);
    for (const std::string& line : {reads_back, reads_program, missing, removed, gone, end})
        EXPECT_NE(screen.find(line), std::string::npos) << "PC files, no \"" << line.substr(1) << "\" in\n" << screen;
    Bytes notes = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'N', 'O', 'T', 'E', 'S'};
    notes.resize(26, 0);
    for (char c : std::string("ONE+TWO")) notes.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(dir.read("NOTES.S00"), notes);
    EXPECT_FALSE(dir.exists("TEMP.S00"));

    // An image takes no appending: the file keeps what "w" wrote.
    attach_formatted("FILES.D64", "N:C FILES,CF");
    ASSERT_EQ(bus.save("FILES", prg), 0);
    ASSERT_EQ(bus.save("DATA", bytes_of("HI")), 0);
    drive_detach_image(m, 0);
    screen = run("--disk8 FILES.D64 " + run_it);
    for (const std::string& line : {std::string("\nnotes:one "), reads_program, missing, removed, gone, end})
        EXPECT_NE(screen.find(line), std::string::npos) << "image, no \"" << line.substr(1) << "\" in\n" << screen;
    ASSERT_TRUE(drive_attach_image(m, 0, "FILES.D64"));
    bus.open(2, "NOTES,S,R");
    EXPECT_EQ(bus.read(2), bytes_of("ONE"));
    const std::vector<ListingLine> lines = list(bus);  // FILES, DATA, NOTES; TEMP is gone
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].text, entry_text(1, "NOTES", "SEQ"));
}

TEST_F(RunnerTest, AMissingImageIsRefused) {
    std::string out;
    EXPECT_FALSE(run_tool("cd '" + dir.path.string() + "' && '" TEDBOX_RUN_PATH "' --frames 1 --disk8 NONE.D64", &out));
    EXPECT_NE(out.find("cannot attach NONE.D64"), std::string::npos) << out;
}

}  // namespace
}  // namespace drive_test
