// The KERNAL as programs and users meet it through BASIC and the keyboard:
// the idioms of disk channels, the editor's keys and the jump table's
// services, each checked on the whole machine with its drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_fixture.h"
#include "firmware/basic_helpers.h"

namespace {

using basic_test::Basic;
using Lines = std::vector<std::string>;

// Reading the error channel leaves ST at 64 (end of its line). A channel that
// becomes the input afterwards starts with ST 0, so that the usual loop
// "INPUT#15 to check the OPEN, then GET# until ST<>0" reads the whole file,
// and the error channel can be read again.
TEST(DiskChannels, ErrorChannelFirstThenTheFileUntilStatusIsSet) {
    drive_test::TempDir dir;
    dir.write("F254.PRG", drive_test::bytes_of("AXYZ"));
    Basic b;
    b.enter("10 OPEN15,8,15:OPEN2,8,2,\"F254,P,R\":INPUT#15,E,E$:PRINT E;E$");
    b.enter("20 GET#2,A$:PRINT ASC(A$+CHR$(0));:IF ST=0 THEN 20");
    b.enter("30 PRINT:PRINT ST:INPUT#15,E,E$:PRINT E;E$");
    b.enter("40 OPEN3,8,3,\"NONE,P,R\":INPUT#15,E,E$:PRINT E;E$:CLOSE3:CLOSE2:CLOSE15");
    EXPECT_EQ(b.said("RUN"), (Lines{" 0 OK", " 65  88  89  90", " 64", " 0 OK", " 62 FILE NOT FOUND"}));
}

// A "device not present" left in ST by an earlier call must not make the
// next CHKIN fail or keep CLOSE from closing a file the drive is writing.
TEST(DiskChannels, AnOldDeviceNotPresentInStatusIsForgotten) {
    drive_test::TempDir dir;
    dir.write("IN.PRG", drive_test::bytes_of("Q"));
    Basic b;
    b.enter("10 OPEN2,8,2,\"IN,P,R\":POKE144,128:GET#2,A$:PRINT A$:CLOSE2");
    EXPECT_EQ(b.said("RUN"), Lines{"Q"});
    b.enter("NEW");
    b.enter("10 OPEN3,8,3,\"OUT,S,W\":PRINT#3,\"HI\":POKE144,128:CLOSE3:PRINT ST");
    EXPECT_EQ(b.said("RUN"), Lines{" 128"});  // ST is kept over the CLOSE
    b.enter("10 OPEN4,8,4,\"OUT,S,R\":INPUT#4,B$:PRINT B$:CLOSE4");
    EXPECT_EQ(b.said("RUN"), Lines{"HI"});
}

}  // namespace

namespace {

int row_starting(const fw::Booted& b, const std::string& prefix) {
    for (int r = 24; r >= 0; --r)
        if (b.line(r).rfind(prefix, 0) == 0) return r;
    return -1;
}

// RETURN on the address the monitor offers ends the assembling without an
// error; G puts the program's output on the row below the command, not over
// the command itself.
TEST(MonitorUse, AssembleThenGoPrintsBelowTheCommand) {
    fw::Booted b;
    b.call(0xFF81);                           // CINT
    b.begin_call(0xFF52);                     // MONITOR
    b.run(5);
    for (const char* line : {"A 3400 LDA #$41\n", "JSR $FFD2\n", "BRK\n", "\n"}) {
        b.type(line);
        b.run(3);
    }
    const int offered = row_starting(b, "A 3406");
    ASSERT_GE(offered, 0);
    EXPECT_EQ(b.line(offered + 1), "");       // no "?" after the empty line
    b.type("G 3400\n");
    b.run(5);
    const int go = row_starting(b, "G 3400");
    ASSERT_GE(go, 0);
    EXPECT_EQ(b.line(go + 1), "A");
    EXPECT_EQ(b.line(go + 2), "BREAK");
}

}  // namespace

namespace {

// RESTOR and VECTOR write only where they are asked to: the RAM under the
// ROM (programs keep data there) stays as it was, and VECTOR with C=0 puts
// a table into the vectors without writing to the table.
TEST(Vectors, RestorAndVectorLeaveTheRamUnderTheRomAlone) {
    fw::Booted b;
    for (int a = 0xC000; a < 0xFD00; ++a) b.m->mem.ram[a] = static_cast<uint8_t>(a * 7 + 3);
    b.call(0xFF8D, 0, 0x00, 0x34, true);      // VECTOR: the defaults to $3400
    const uint16_t istop = b.ram16(0x0326);
    b.m->mem.ram[0x3414] = static_cast<uint8_t>(istop + 1);  // ISTOP changed in the copy
    b.call(0xFF8D, 0, 0x00, 0x34, false);     // VECTOR: the copy into the vectors
    EXPECT_EQ(b.ram16(0x0326), istop + 1);
    EXPECT_EQ(b.ram(0x3414), static_cast<uint8_t>(istop + 1));
    b.call(0xFF8A);                           // RESTOR
    EXPECT_EQ(b.ram16(0x0326), istop);
    int changed = 0;
    for (int a = 0xC000; a < 0xFD00; ++a) changed += b.ram(static_cast<uint16_t>(a)) != static_cast<uint8_t>(a * 7 + 3);
    EXPECT_EQ(changed, 0);
}

}  // namespace
