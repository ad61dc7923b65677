// The KERNAL's fixed entry points, tables and status rules that programs
// written for the original ROM rely on: the screen clear at $D88B, the key
// fetch at $D8C1, the power-on function keys at $F3D2, and ST cleared by the
// file lookup of OPEN, CHKIN and CHKOUT.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "firmware/harness.h"

namespace {

using fw::Booted;

constexpr uint16_t kClrScr = 0xD88B, kKeyGet = 0xD8C1, kFkeyTable = 0xF3D2;
constexpr uint16_t kCint = 0xFF81, kPlot = 0xFFF0, kSetlfs = 0xFFBA, kSetnam = 0xFFBD;
constexpr uint16_t kOpen = 0xFFC0, kClose = 0xFFC3, kChkin = 0xFFC6, kChkout = 0xFFC9;
constexpr uint16_t kClrchn = 0xFFCC, kReadst = 0xFFB7;
constexpr uint8_t kStatus = 0x90;

uint8_t kernal_rom(const Booted& b, uint16_t addr) { return b.m->mem.rom[1][addr - 0xC000]; }

// The power-on key texts as the original firmware defines them.
std::string power_on_keys() {
    const char* texts[8] = {"GRAPHIC", "DLOAD\"", "DIRECTORY\r", "SCNCLR\r",
                            "DSAVE\"", "RUN\r",   "LIST\r",       "HELP\r"};
    std::string lengths, strings;
    for (const char* t : texts) {
        lengths += static_cast<char>(std::string(t).size());
        strings += t;
    }
    return lengths + strings;
}

struct Entries : ::testing::Test {
    Booted b;
    void SetUp() override { b.call(kCint); }
};

TEST_F(Entries, ClearScreenEntryClearsTheWindowAndHomesTheCursor) {
    // Full screen: everything blank in the current colour, cursor and both
    // line pointers at the top left, so a program can store at (PNT),PNTR.
    for (int row = 0; row < 25; row += 3) {
        b.call(kPlot, 0, static_cast<uint8_t>(row), 7, false);
        b.print("DIRT");
    }
    b.call(kPlot, 0, 17, 30, false);
    b.m->mem.ram[0x053B] = 0x32;              // COLOR
    b.call(kClrScr);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col) {
            ASSERT_EQ(b.screen(row, col), 0x20) << row << "," << col;
            ASSERT_EQ(b.colour(row, col), 0x32) << row << "," << col;
        }
    EXPECT_EQ(b.cursor_row(), 0);
    EXPECT_EQ(b.cursor_col(), 0);
    EXPECT_EQ(b.ram16(0xC8), 0x0C00);         // PNT
    EXPECT_EQ(b.ram16(0xEA), 0x0800);         // USER

    // A window (rows 5-9, columns 3-20): only its cells are cleared and the
    // cursor goes to its top left corner.
    for (int row = 0; row < 25; ++row) {
        b.call(kPlot, 0, static_cast<uint8_t>(row), 0, false);
        b.print(std::string(39, 'X'));
    }
    b.m->mem.ram[0x07E6] = 5;                 // SCTOP
    b.m->mem.ram[0x07E5] = 9;                 // SCBOT
    b.m->mem.ram[0x07E7] = 3;                 // SCLF
    b.m->mem.ram[0x07E8] = 20;                // SCRT
    b.call(kClrScr);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 39; ++col) {
            const bool inside = row >= 5 && row <= 9 && col >= 3 && col <= 20;
            ASSERT_EQ(b.screen(row, col), inside ? 0x20 : 0x18) << row << "," << col;
        }
    EXPECT_EQ(b.cursor_row(), 5);
    EXPECT_EQ(b.cursor_col(), 3);
    EXPECT_EQ(b.ram16(0xC8), 0x0C00 + 5 * 40);
    EXPECT_EQ(b.ram16(0xEA), 0x0800 + 5 * 40);
}

TEST_F(Entries, KeyFetchEntryPlaysAFunctionKeyFirstThenTheBuffer) {
    // Two keys typed, and two characters of a function-key text still to play.
    b.m->mem.ram[0x0527] = 'A';
    b.m->mem.ram[0x0528] = 'B';
    b.m->mem.ram[0xEF] = 2;                   // NDX
    b.m->mem.ram[0x0567 + 10] = 'R';
    b.m->mem.ram[0x0567 + 11] = 'S';
    b.m->mem.ram[0x055E] = 10;                // KEYIDX
    b.m->mem.ram[0x055D] = 2;                 // KYNDX
    b.start_program(0x3000, {
        0x78,                                 // sei: the scan must not add keys
        0xA2, 0x00,                           // ldx #0
        0x20, kKeyGet & 0xFF, kKeyGet >> 8,   // loop: jsr $D8C1
        0x9D, 0x00, 0x31,                     // sta $3100,x
        0xE8, 0xE0, 0x04,                     // inx; cpx #4
        0xD0, 0xF5,                           // bne loop
        0x4C, 0x19, 0x30,                     // jmp trap
    });
    for (uint16_t a = 0x3011; a < 0x3019; ++a) b.m->mem.ram[a] = 0xEA;
    b.m->mem.ram[0x3019] = 0x4C;              // trap: jmp *
    b.m->mem.ram[0x301A] = 0x19;
    b.m->mem.ram[0x301B] = 0x30;
    ASSERT_TRUE(b.wait_call(10));
    EXPECT_EQ(b.ram(0x3100), 'R');
    EXPECT_EQ(b.ram(0x3101), 'S');
    EXPECT_EQ(b.ram(0x3102), 'A');
    EXPECT_EQ(b.ram(0x3103), 'B');
    EXPECT_EQ(b.ram(0xEF), 0);
    EXPECT_EQ(b.ram(0x055D), 0);
}

TEST(FunctionKeyTable, PowerOnKeysSitAtF3D2InTheLayoutOfKeybuf) {
    Booted b;
    const std::string want = power_on_keys();
    ASSERT_EQ(want.size(), 58u);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(kernal_rom(b, static_cast<uint16_t>(kFkeyTable + i)), static_cast<uint8_t>(want[i])) << i;
        EXPECT_EQ(b.ram(static_cast<uint16_t>(0x055F + i)), static_cast<uint8_t>(want[i])) << i;
    }
}

// ST is cleared by the lookup of OPEN, CHKIN and CHKOUT whatever the device,
// and left alone by CLOSE: a program that reads the command channel to its
// end (ST = $40) and then writes to the screen file must see ST = 0.
TEST_F(Entries, FileLookupClearsStatusAndCloseKeepsIt) {
    b.call(kSetnam, 0, 0, 0);
    b.call(kSetlfs, 2, 3, 0xFF);              // the screen
    b.m->mem.ram[kStatus] = 0x40;
    EXPECT_FALSE(b.call(kOpen).carry());
    EXPECT_EQ(b.ram(kStatus), 0);
    b.call(kSetlfs, 4, 0, 0xFF);              // the keyboard
    EXPECT_FALSE(b.call(kOpen).carry());

    struct Case {
        const char* what;
        uint16_t entry;
        uint8_t x;
        bool fails;
    } cases[] = {
        {"CHKOUT to the screen", kChkout, 2, false},
        {"CHKIN from the keyboard", kChkin, 4, false},
        {"CHKIN of a file not open", kChkin, 9, true},
        {"CHKOUT of a file not open", kChkout, 9, true},
    };
    for (const auto& c : cases) {
        b.call(kClrchn);
        b.m->mem.ram[kStatus] = 0x42;
        auto r = b.call(c.entry, 0, c.x);
        EXPECT_EQ(r.carry(), c.fails) << c.what;
        EXPECT_EQ(b.ram(kStatus), 0) << c.what;
    }
    b.call(kClrchn);
    b.m->mem.ram[kStatus] = 0x40;
    EXPECT_FALSE(b.call(kClose, 2).carry());
    EXPECT_EQ(b.call(kReadst).a, 0x40);
    b.m->mem.ram[kStatus] = 0x40;
    b.call(kClose, 7);                        // not open: no error, ST kept
    EXPECT_EQ(b.ram(kStatus), 0x40);
}

}  // namespace
