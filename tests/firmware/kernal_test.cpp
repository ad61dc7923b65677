// The built-in KERNAL on the emulated machine: reset, interrupt, keyboard
// scan, screen editor, line input, jump table, channels and the character ROM.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/harness.h"

namespace {

using fw::Booted;
using fw::Key;

constexpr uint16_t kChrout = 0xFFD2, kChrin = 0xFFCF, kGetin = 0xFFE4, kPlot = 0xFFF0;
constexpr uint16_t kCint = 0xFF81, kStop = 0xFFE1, kRdtim = 0xFFDE, kOpen = 0xFFC0;
constexpr uint16_t kSetlfs = 0xFFBA, kSetnam = 0xFFBD, kChkout = 0xFFC9, kChkin = 0xFFC6;
constexpr uint16_t kClrchn = 0xFFCC, kClose = 0xFFC3, kLoad = 0xFFD5, kReadst = 0xFFB7;

// A machine after reset with the editor freshly initialised.
struct Editor : ::testing::Test {
    Booted b;
    void SetUp() override { b.call(kCint); }
    Key key(char c) {
        Key k{};
        EXPECT_TRUE(fw::key_of(c, k)) << c;
        return k;
    }
    // Everything the keyboard buffer (and a playing key string) holds.
    std::string drain() {
        std::string s;
        for (int i = 0; i < 40; ++i) {
            uint8_t c = b.call(kGetin).a;
            if (!c) break;
            s += static_cast<char>(c);
        }
        return s;
    }
};

TEST(Boot, SetsUpTedScreenAndSystemVariables) {
    Booted b;
    const uint8_t* r = b.m->ted.reg;
    EXPECT_EQ(r[0x06], 0x1B);                 // text, display on, 25 rows
    EXPECT_EQ(r[0x07] & 0x88, 0x08);          // 40 columns, hardware reverse
    EXPECT_EQ(r[0x0A] & 0x02, 0x02);          // raster interrupt enabled
    EXPECT_EQ(r[0x12] & 0x04, 0x04);          // characters from ROM
    EXPECT_EQ(r[0x13] & 0xFC, 0xD0);          // character set at $D000
    EXPECT_EQ(r[0x14] & 0xF8, 0x08);          // attributes $0800, screen $0C00
    EXPECT_EQ(r[0x15] & 0x7F, 0x71);
    EXPECT_EQ(r[0x19] & 0x7F, 0x6E);
    EXPECT_EQ(b.ram16(0x0314), 0xCE0E);       // CINV
    b.call(0xFF8A);                           // (BASIC may hook ITIME: RESTOR's defaults)
    EXPECT_EQ(b.ram16(0x0312), 0xCE42);       // ITIME
    EXPECT_EQ(b.ram16(0x0533), 0xFD00);       // MEMTOP of a 64 K machine
    EXPECT_EQ(b.ram16(0x0531), 0x1000);       // MEMBOT
    EXPECT_EQ(b.ram(0x0508), 0xA5);           // warm flag
    EXPECT_EQ(b.ram(0x053E), 0x0C);           // screen page
    EXPECT_EQ(b.ram(0x98), 0);                // input: keyboard
    EXPECT_EQ(b.ram(0x99), 3);                // output: screen
    // the reset stub and vectors also sit in the RAM under the ROM
    for (uint16_t a = 0xFFF6; a < 0xFFFE; ++a) EXPECT_EQ(b.ram(a), b.m->mem.rom[1][a - 0xC000]);
}

TEST(Boot, JumpTableEntriesAreJumps) {
    Booted b;
    const uint8_t* k = b.m->mem.rom[1];
    for (uint16_t a = 0xFF81; a <= 0xFFF3; a += 3) {
        uint8_t op = k[a - 0xC000];
        EXPECT_TRUE(op == 0x4C || op == 0x6C) << std::hex << a;
    }
    for (uint16_t a : {0xFF49, 0xFF4C, 0xFF4F, 0xFF52, 0xFCF1, 0xFCF4, 0xFCF7, 0xFCFA, 0xFCFD})
        EXPECT_TRUE(k[a - 0xC000] == 0x4C || k[a - 0xC000] == 0x6C) << std::hex << a;
    EXPECT_EQ(k[0xFF80 - 0xC000], 0x85);
    EXPECT_EQ(k[0xFFFC - 0xC000] | k[0xFFFD - 0xC000] << 8, 0xFFF6);
    EXPECT_EQ(k[0xFFFE - 0xC000] | k[0xFFFF - 0xC000] << 8, 0xFCB3);
}

TEST(Boot, JiffyClockCountsSixtyPerSecondOnPal) {
    Booted b;
    auto t0 = b.call(kRdtim);
    b.run(250);  // five seconds of PAL frames
    auto t1 = b.call(kRdtim);
    auto ticks = [](Booted::Regs r) { return r.a | r.x << 8 | r.y << 16; };
    int elapsed = ticks(t1) - ticks(t0);
    EXPECT_GE(elapsed, 299);
    EXPECT_LE(elapsed, 303);
}

TEST_F(Editor, PrintsTextAtTheCursorInTheCurrentColour) {
    b.print("HELLO, 123");
    EXPECT_EQ(b.line(0), "HELLO, 123");
    EXPECT_EQ(b.screen(0, 0), 0x08);          // 'H' -> screen code 8
    EXPECT_EQ(b.colour(0, 0) & 0x7F, 0x10);   // default colour
    EXPECT_EQ(b.cursor_row(), 0);
    EXPECT_EQ(b.cursor_col(), 10);
}

TEST_F(Editor, StoresScreenCodesForEachPetsciiRange) {
    struct Case {
        uint8_t petscii, screen;
    } cases[] = {{0x20, 0x20}, {0x3F, 0x3F}, {0x40, 0x00}, {0x5F, 0x1F}, {0x60, 0x40},
                 {0x7F, 0x5F}, {0xA0, 0x60}, {0xBF, 0x7F}, {0xC1, 0x41}, {0xDF, 0x5F},
                 {0xE0, 0x60}, {0xFE, 0x7E}, {0xFF, 0x5E}};
    std::string s;
    for (auto c : cases) s += static_cast<char>(c.petscii);
    b.print(s);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(b.screen(0, static_cast<int>(i)), cases[i].screen) << "petscii " << int(cases[i].petscii);
}

TEST_F(Editor, ColourReverseAndFlashCodes) {
    // red, "A", reverse on, "B", yellow, flash on, "C", RETURN turns both off, "D"
    b.print("\x1C" "A" "\x12" "B" "\x9E\x82" "C" "\r" "D");
    EXPECT_EQ(b.colour(0, 0) & 0x7F, 0x32);
    EXPECT_EQ(b.screen(0, 0), 0x01);
    EXPECT_EQ(b.screen(0, 1), 0x82);          // reversed B
    EXPECT_EQ(b.colour(0, 2), 0x77 | 0x80);   // yellow, flashing
    EXPECT_EQ(b.screen(1, 0), 0x04);          // D not reversed
    EXPECT_EQ(b.colour(1, 0), 0x77);          // colour stays, flash is off
}

TEST_F(Editor, CursorMovementHomeAndClear) {
    b.print("ABC\x11\x11\x1D" "X");           // two down, one right
    EXPECT_EQ(b.screen(2, 4), 0x18);
    b.print("\x91\x9D\x9D" "Y");              // up, two left
    EXPECT_EQ(b.screen(1, 3), 0x19);
    b.print("\x13" "Z");                      // home
    EXPECT_EQ(b.line(0), "ZBC");
    b.print("\x93");                          // clear
    EXPECT_EQ(b.text(), std::string(25, '\n'));
    EXPECT_EQ(b.cursor_row(), 0);
    EXPECT_EQ(b.cursor_col(), 0);
    b.print("\x9D");                          // left at the top-left corner: stays
    EXPECT_EQ(b.cursor_col(), 0);
}

TEST_F(Editor, DeleteAndInsertMoveTheRestOfTheLine) {
    b.print("ABCDE\x9D\x9D\x9D\x14");         // back onto C; DEL takes the B
    EXPECT_EQ(b.line(0), "ACDE");
    EXPECT_EQ(b.cursor_col(), 1);
    b.print("\x94\x94" "XY");                 // two inserts, then type into the gap
    EXPECT_EQ(b.line(0), "AXYCDE");
    b.print("\x94" "\x11");                   // a pending insert shows a control code
    EXPECT_EQ(b.screen(0, 3), 0x91);          // cursor down, reversed
    EXPECT_EQ(b.line(0), "AXYQCDE");          // (line() ignores the reverse bit)
    EXPECT_EQ(b.cursor_row(), 0);
    b.print("\x14");                          // DEL still acts without pending inserts
    EXPECT_EQ(b.line(0), "AXYCDE");
}

TEST_F(Editor, QuoteModeShowsControlCodesReversed) {
    b.print("\"\x93\x1C\x11" "\"" "\x93");    // inside quotes: shown; after: acts
    EXPECT_EQ(b.cursor_row(), 0);
    EXPECT_EQ(b.cursor_col(), 0);             // the last CLR cleared the screen
    b.print("\"\x93\x1C\x11");
    EXPECT_EQ(b.screen(0, 1), 0xD3);          // CLR -> reversed heart
    EXPECT_EQ(b.screen(0, 2), 0x9C);          // red -> reversed pound
    EXPECT_EQ(b.screen(0, 3), 0x91);          // down -> reversed Q
    EXPECT_EQ(b.colour(0, 3) & 0x7F, 0x10);   // no colour change
}

TEST_F(Editor, LongLinesLinkTwoRowsAndReturnSkipsTheSecond) {
    std::string s(45, 'A');
    b.print(s);
    EXPECT_EQ(b.line(0), std::string(40, 'A'));
    EXPECT_EQ(b.line(1), std::string(5, 'A'));
    EXPECT_EQ(b.ram(0x07EE) & 0x02, 0x02);    // row 1 continues row 0
    b.print("\r");
    EXPECT_EQ(b.cursor_row(), 2);
    // a full 40-character line also links its (empty) next row
    b.print(std::string(40, 'B') + "\r" + "C");
    EXPECT_EQ(b.line(2), std::string(40, 'B'));
    EXPECT_EQ(b.line(3), "");
    EXPECT_EQ(b.line(4), "C");
}

TEST_F(Editor, TypingPastTheEndOpensARowAboveTheTextBelow) {
    b.print("\x11\x11" "BELOW\x13");          // text on row 2, cursor home
    b.print(std::string(42, 'X'));
    EXPECT_EQ(b.line(1), "XX");
    EXPECT_EQ(b.line(2), "");                 // pushed down, not overwritten
    EXPECT_EQ(b.line(3), "BELOW");
}

TEST_F(Editor, ScrollsAtTheBottom) {
    std::string s;
    for (int i = 0; i < 30; ++i) s += static_cast<char>('A' + i % 26), s += '\r';
    b.print(s.substr(0, 200));
    // 30 lines printed; the last 24 and the empty cursor line remain
    EXPECT_EQ(b.line(0), "G");
    EXPECT_EQ(b.line(23), "D");
    EXPECT_EQ(b.line(24), "");
    EXPECT_EQ(b.cursor_row(), 24);
    // a two-row line keeps its link while it scrolls up
    b.print(std::string(50, 'L') + "\r\r\r");
    auto linked = [&](int row) { return (b.ram(static_cast<uint16_t>(0x07EE + row / 8)) >> (row % 8)) & 1; };
    // (the wrap at the bottom scrolled once, each RETURN once more)
    EXPECT_EQ(b.line(20), std::string(40, 'L'));
    EXPECT_EQ(b.line(21), std::string(10, 'L'));
    EXPECT_EQ(linked(21), 1);
    EXPECT_EQ(linked(20), 0);
    EXPECT_EQ(linked(22), 0);
}

TEST_F(Editor, EscapeSequencesWindowAndLineFunctions) {
    b.print("LINE ONE\rLINE TWO\rLINE THREE\r");
    b.print("\x91\x91\x1B" "D");              // ESC D deletes LINE TWO
    EXPECT_EQ(b.line(1), "LINE THREE");
    b.print("\x1B" "I" "NEW");                // ESC I inserts a row
    EXPECT_EQ(b.line(1), "NEW");
    EXPECT_EQ(b.line(2), "LINE THREE");
    b.print("\x1B" "J");                      // start of line
    EXPECT_EQ(b.cursor_col(), 0);
    b.print("\x1B" "K");                      // after the end
    EXPECT_EQ(b.cursor_col(), 3);
    b.print("\x9D\x9D\x1B" "Q");              // erase to the end
    EXPECT_EQ(b.line(1), "N");
    b.print("\x1B" "R");                      // reduced window, cleared
    EXPECT_EQ(b.ram(0x07E6), 1);
    EXPECT_EQ(b.ram(0x07E7), 1);
    EXPECT_EQ(b.ram(0x07E5), 23);
    EXPECT_EQ(b.ram(0x07E8), 38);
    b.print("W");
    EXPECT_EQ(b.screen(1, 1), 0x17);
    b.print("\x13\x13");                      // HOME twice: full screen again
    EXPECT_EQ(b.ram(0x07E6), 0);
    EXPECT_EQ(b.ram(0x07E8), 39);
}

TEST_F(Editor, AutoInsertAndScrollingOff) {
    b.print("WORLD\x13\x1B" "A" "HELLO \x1B" "C" "X");
    EXPECT_EQ(b.line(0), "HELLO XORLD");      // inserted while on, overwrote after
    b.print("\x93\x1B" "M");                  // scrolling off: the bottom wraps to the top
    b.call(kPlot, 0, 24, 0, false);
    b.print("BOTTOM\r" "TOP");
    EXPECT_EQ(b.line(24), "BOTTOM");
    EXPECT_EQ(b.line(0), "TOP");
    b.print("\x1B" "L");
    b.call(kPlot, 0, 24, 0, false);
    b.print("\r");
    EXPECT_EQ(b.line(23), "BOTTOM");          // scrolls again
}

TEST_F(Editor, CtrlSPausesOutputUntilAnotherKey) {
    b.down(fw::kCtrl);
    b.tap(key('s'));
    b.up(fw::kCtrl);
    b.run(2);
    EXPECT_NE(b.ram(0xF0), 0);
    b.poke_text(0x3200, "GO");
    b.start_program(0x3000, {0x58, 0xA9, 'G', 0x20, 0xD2, 0xFF, 0x4C, 0x06, 0x30});
    b.run(10);
    EXPECT_EQ(b.line(0), "");                 // held back
    b.tap(fw::kSpace);
    b.run(2);
    EXPECT_EQ(b.line(0), "G");
    EXPECT_EQ(drain(), "");                   // the key that ended the pause is not typed
}

TEST_F(Editor, ShiftRunStopTypesTheLoadAndRunLine) {
    b.begin_call(kChrin);
    b.run(2);
    b.tap(fw::kStop, &fw::kShift);
    std::string got;
    for (int i = 0; i < 30 && b.wait_call(20); ++i) {
        got += static_cast<char>(b.result().a);
        if (got.back() == '\r') break;
        b.begin_call(kChrin);
    }
    EXPECT_EQ(got, "D\xCC\"*\r");           // DLOAD"* (D + shifted L)
    EXPECT_EQ(drain(), "RUN\r");              // the rest waits in the buffer
}

TEST_F(Editor, PlotSetsAndReadsTheCursor) {
    auto r = b.call(kPlot, 0, 5, 10, false);
    EXPECT_FALSE(r.carry());
    b.print("X");
    EXPECT_EQ(b.screen(5, 10), 0x18);
    r = b.call(kPlot, 0, 0, 0, true);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 11);
    r = b.call(0xFFED);                       // SCREEN
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.y, 25);
}

TEST_F(Editor, PrimmPrintsTheTextAfterTheCall) {
    b.start_program(0x3000, {0x58, 0x20, 0x4F, 0xFF, 'O', 'K', '!', 0x00,
                             0x8D, 0x10, 0x30,          // sta $3010: proves the return
                             0x4C, 0x0B, 0x30});
    b.run(3);
    EXPECT_EQ(b.line(0), "OK!");
    EXPECT_GE(b.m->cpu.PC, 0x300B);
    EXPECT_LE(b.m->cpu.PC, 0x300D);
}

// --- keyboard ---------------------------------------------------------------

TEST_F(Editor, KeysDecodeWithEachModifier) {
    struct Case {
        char key;
        const Key* mod;
        uint8_t code;
    } cases[] = {
        {'a', nullptr, 0x41}, {'a', &fw::kShift, 0xC1}, {'a', &fw::kCbm, 0xB0},
        {'a', &fw::kCtrl, 0x01}, {'3', &fw::kCtrl, 0x1C}, {'1', &fw::kCbm, 0x81},
        {'2', &fw::kShift, 0x22}, {'@', nullptr, 0x40}, {'+', &fw::kCbm, 0xA6},
        {'\n', nullptr, 0x0D}, {'\n', &fw::kShift, 0x8D}, {'9', &fw::kCtrl, 0x12},
    };
    for (auto c : cases) {
        b.tap(key(c.key), c.mod);
        EXPECT_EQ(drain(), std::string(1, static_cast<char>(c.code))) << c.key;
    }
    struct Special {
        Key k;
        const Key* mod;
        uint8_t code;
    } specials[] = {{fw::kDown, nullptr, 0x11}, {fw::kUp, nullptr, 0x91},
                    {fw::kLeft, nullptr, 0x9D}, {fw::kRight, nullptr, 0x1D},
                    {fw::kHome, nullptr, 0x13}, {fw::kHome, &fw::kShift, 0x93},
                    {fw::kDel, nullptr, 0x14}, {fw::kDel, &fw::kShift, 0x94},
                    {fw::kStop, nullptr, 0x03}, {fw::kEsc, nullptr, 0x1B}};
    for (auto s : specials) {
        b.tap(s.k, s.mod);
        EXPECT_EQ(drain(), std::string(1, static_cast<char>(s.code)));
    }
}

TEST_F(Editor, KeyboardBufferHoldsTenKeys) {
    for (char c : std::string("ABCDEFGHIJKL")) b.tap(key(c));
    EXPECT_EQ(b.ram(0xEF), 10);
    EXPECT_EQ(drain(), "ABCDEFGHIJ");
}

TEST_F(Editor, OverlappingKeysAreAllTyped) {
    for (const char* pair : {"TH", "HT", "AZ"}) {
        Key first = key(pair[0]), second = key(pair[1]);
        b.down(first);
        b.run(3);
        b.down(second);                       // pressed before the first is let go
        b.run(3);
        b.up(first);
        b.run(3);
        b.up(second);
        b.run(3);
        EXPECT_EQ(drain(), pair);
    }
    b.down(key('q'));                         // two keys going down between two scans
    b.down(key('p'));
    b.run(4);
    b.up(key('q'));
    b.up(key('p'));
    b.run(2);
    EXPECT_EQ(drain(), "PQ");                 // both, in the order of the scan
}

TEST_F(Editor, HeldKeyRepeatsAfterTheDelay) {
    b.down(fw::kRight);
    b.run(10);
    EXPECT_EQ(b.ram(0xEF), 1);                // only the press so far
    b.run(26);                                // 16 frames of delay, then every 4
    b.up(fw::kRight);
    b.run(2);
    int n = b.ram(0xEF);
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 7);
    EXPECT_EQ(drain(), std::string(static_cast<size_t>(n), '\x1D'));
}

TEST_F(Editor, FunctionKeyPlaysItsString) {
    b.tap(fw::kF1);
    EXPECT_EQ(drain(), "GRAPHIC");
    b.tap(fw::kF1, &fw::kShift);              // F4
    EXPECT_EQ(drain(), "SCNCLR\r");
}

TEST_F(Editor, DefkeyReplacesAKeyString) {
    b.poke_text(0x3200, "HI");
    b.m->mem.ram[0x22] = 0x00;
    b.m->mem.ram[0x23] = 0x32;
    b.m->mem.ram[0x76] = 0;                   // key 1
    auto r = b.call(0xFF49, 2);
    EXPECT_FALSE(r.carry());
    b.tap(fw::kF1);
    EXPECT_EQ(drain(), "HI");
    b.tap(fw::kF1, &fw::kShift);              // the other strings moved along
    EXPECT_EQ(drain(), "SCNCLR\r");
    b.m->mem.ram[0x76] = 2;                   // key 3 (DIRECTORY) longer by far
    r = b.call(0xFF49, 200);
    EXPECT_TRUE(r.carry());
}

TEST_F(Editor, ShiftCommodoreSwitchesTheCharacterSet) {
    uint8_t before = b.m->ted.reg[0x13] & 0x04;
    b.tap(fw::kCbm, &fw::kShift);
    EXPECT_NE(b.m->ted.reg[0x13] & 0x04, before);
    b.print("\x08");                          // locked
    b.tap(fw::kCbm, &fw::kShift);
    EXPECT_NE(b.m->ted.reg[0x13] & 0x04, before);
    b.print("\x09\x8E");                      // unlocked, upper case set
    EXPECT_EQ(b.m->ted.reg[0x13] & 0x04, 0);
    b.print("\x0E");
    EXPECT_EQ(b.m->ted.reg[0x13] & 0x04, 0x04);
}

TEST_F(Editor, StopKeyIsSeenByStop) {
    EXPECT_FALSE(b.call(kStop).zero());
    b.down(fw::kStop);
    b.run(2);
    EXPECT_EQ(b.ram(0x91), 0x7F);
    EXPECT_TRUE(b.call(kStop).zero());
    b.up(fw::kStop);
    b.run(2);
    EXPECT_FALSE(b.call(kStop).zero());
}

// --- line input -------------------------------------------------------------

struct LineInput : Editor {
    // CHRIN until RETURN, typing `keys` meanwhile.
    std::string input(const std::string& keys) {
        std::string got;
        b.begin_call(kChrin);
        b.run(2);
        b.type(keys);
        for (int i = 0; i < 100; ++i) {
            if (!b.wait_call(20)) break;
            char c = static_cast<char>(b.result().a);
            got += c;
            if (c == '\r') break;
            b.begin_call(kChrin);
        }
        return got;
    }
};

TEST_F(LineInput, ReturnsTheTypedLine) {
    EXPECT_EQ(input("10 PRINT \"HI\"\n"), "10 PRINT \"HI\"\r");
    EXPECT_EQ(b.cursor_row(), 1);
    EXPECT_EQ(b.cursor_col(), 0);
}

TEST_F(LineInput, TypedThroughThePcKeyboard) {
    std::string got;
    b.begin_call(kChrin);
    b.run(2);
    ASSERT_TRUE(b.type_pc("print \"hi\";3*4,x$\n"));
    for (int i = 0; i < 40 && b.wait_call(20); ++i) {
        got += static_cast<char>(b.result().a);
        if (got.back() == '\r') break;
        b.begin_call(kChrin);
    }
    EXPECT_EQ(got, "PRINT \"HI\";3*4,X$\r");
}

TEST_F(LineInput, ReturnsALineOfTwoRowsWithoutTrailingBlanks) {
    std::string s(50, 'Q');
    EXPECT_EQ(input(s + "   \n"), s + "\r");
    EXPECT_EQ(b.cursor_row(), 2);
}

TEST_F(LineInput, SkipsThePromptPrintedBeforeTheInput) {
    b.print("NAME? ");
    EXPECT_EQ(input("BOB\n"), "BOB\r");
}

TEST_F(LineInput, ReturnOnAnEarlierLineReadsThatLine) {
    b.print("FIRST\rSECOND\r");
    // up two rows, edit, RETURN
    EXPECT_EQ(input(std::string("\x01") + "\n"), "\r");  // (warm-up: empty line)
    b.print("\x13");
    std::string got;
    b.begin_call(kChrin);
    b.run(2);
    b.tap(fw::kDown);
    b.tap(fw::kRight);
    b.tap(fw::kDel);                          // SECOND -> ECOND
    b.tap(fw::kReturn);
    for (int i = 0; i < 20 && b.wait_call(20); ++i) {
        got += static_cast<char>(b.result().a);
        if (got.back() == '\r') break;
        b.begin_call(kChrin);
    }
    EXPECT_EQ(got, "ECOND\r");
    EXPECT_EQ(b.cursor_row(), 2);
}

TEST_F(LineInput, ReturnOnTheSecondRowReadsTheWholeLogicalLine) {
    std::string longline = "10 REM " + std::string(50, 'Z');
    b.print(longline + "\r" + "20 END\r");
    std::string got;
    b.begin_call(kChrin);
    b.run(2);
    b.tap(fw::kUp);                           // up onto the second row of line 10
    b.tap(fw::kUp);
    for (int i = 0; i < 5; ++i) b.tap(fw::kRight);
    b.tap(fw::kReturn);
    for (int i = 0; i < 100 && b.wait_call(20); ++i) {
        got += static_cast<char>(b.result().a);
        if (got.back() == '\r') break;
        b.begin_call(kChrin);
    }
    EXPECT_EQ(got, longline + "\r");
    EXPECT_EQ(b.cursor_row(), 2);             // on the next logical line
}

TEST_F(LineInput, ReadsQuotedControlCodesBack) {
    b.print("\"\x93\x1C\"");                  // shown reversed inside the quotes
    b.print("\x13");
    std::string got;
    b.begin_call(kChrin);
    b.run(2);
    b.tap(fw::kReturn);
    for (int i = 0; i < 20 && b.wait_call(20); ++i) {
        got += static_cast<char>(b.result().a);
        if (got.back() == '\r') break;
        b.begin_call(kChrin);
    }
    EXPECT_EQ(got, "\"\x93\x1C\"\r");
}

// --- channels -----------------------------------------------------------------

TEST_F(Editor, ScreenFileTakesOutput) {
    b.call(kSetlfs, 2, 3, 0xFF);
    b.call(kSetnam, 0, 0, 0);
    EXPECT_FALSE(b.call(kOpen).carry());
    EXPECT_FALSE(b.call(kChkout, 0, 2).carry());
    EXPECT_EQ(b.ram(0x99), 3);
    b.print("OUT");
    b.call(kClrchn);
    EXPECT_FALSE(b.call(kClose, 2).carry());
    EXPECT_EQ(b.ram(0x97), 0);
    EXPECT_EQ(b.line(0), "OUT");
}

TEST_F(Editor, ChannelErrors) {
    b.call(kSetnam, 0, 0, 0);
    b.call(kSetlfs, 1, 2, 0);                 // RS-232: not present
    auto r = b.call(kOpen);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 5);
    EXPECT_EQ(b.ram(0x97), 0);                // no file left behind
    b.call(kSetlfs, 1, 4, 0);                 // printer on the serial bus
    r = b.call(kOpen);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 5);
    EXPECT_NE(b.call(kReadst).a & 0x80, 0);
    b.call(kSetlfs, 1, 3, 0);
    EXPECT_FALSE(b.call(kOpen).carry());
    r = b.call(kOpen);                        // the same logical file again
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 2);
    for (uint8_t la = 2; la <= 10; ++la) {
        b.call(kSetlfs, la, 3, 0);
        EXPECT_FALSE(b.call(kOpen).carry());
    }
    b.call(kSetlfs, 11, 3, 0);
    r = b.call(kOpen);                        // the eleventh file
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 1);
    r = b.call(kChkin, 0, 42);                // not open
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 3);
    b.call(0xFFE7);                           // CLALL
    EXPECT_EQ(b.ram(0x97), 0);
    b.call(kSetlfs, 1, 3, 0);
    r = b.call(kLoad, 0, 0x00, 0x10);         // LOAD from the screen
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 9);
    b.call(kSetlfs, 1, 8, 0);
    r = b.call(kLoad, 0, 0x00, 0x10);         // disk LOAD without a name
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 8);
}

// --- character ROM ------------------------------------------------------------

// The glyph drawings of the source files, read here independently of the
// converter: 128 glyphs per set, copies in set 2 resolved against set 1.
std::array<std::array<uint8_t, 8>, 256> read_glyph_sources() {
    std::array<std::array<uint8_t, 8>, 256> g{};
    std::array<bool, 256> seen{};
    for (int set = 0; set < 2; ++set) {
        const auto dir = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "firmware" / "charset";
        std::ifstream in(dir / (set ? "set2.txt" : "set1.txt"));
        EXPECT_TRUE(in.good());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] != '$') continue;
            int first = std::stoi(line.substr(1, 2), nullptr, 16), last = first;
            if (line.size() > 4 && line[3] == '-') last = std::stoi(line.substr(5, 2), nullptr, 16);
            size_t eq = line.find(" = ");
            if (eq != std::string::npos) {
                std::string what = line.substr(eq + 3);
                for (int c = first; c <= last; ++c) {
                    int from = what == "same" ? c : std::stoi(what.substr(1), nullptr, 16);
                    g[128 + c] = g[from];
                    seen[128 + c] = true;
                }
                continue;
            }
            for (int r = 0; r < 8; ++r) {
                std::getline(in, line);
                EXPECT_GE(line.size(), 8u) << "glyph " << first << " row " << r;
                line.resize(8, '.');
                uint8_t v = 0;
                for (int c = 0; c < 8; ++c)
                    if (line[c] == '#') v |= static_cast<uint8_t>(0x80 >> c);
                g[set * 128 + first][r] = v;
            }
            seen[set * 128 + first] = true;
        }
    }
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(seen[i]) << "glyph " << i;
    return g;
}

TEST(CharacterRom, HoldsTheDrawnGlyphsAtD000AndD400) {
    Booted b(1);
    auto g = read_glyph_sources();
    for (int i = 0; i < 256; ++i)
        for (int r = 0; r < 8; ++r)
            ASSERT_EQ(b.m->mem.rom[1][0x1000 + 8 * i + r], g[i][r]) << "glyph " << i << " row " << r;
}

// Box-drawing characters: which cell edges each one's lines leave through.
// A line leaves an edge exactly through the pixels of the centre lines
// (rows 3-4 on the left and right edges, columns 3-4 on the top and bottom).
TEST(CharacterRom, LineGraphicsJoinUpAcrossCells) {
    Booted b(1);
    const uint8_t* set1 = &b.m->mem.rom[1][0x1000];
    enum { L = 1, R = 2, U = 4, D = 8 };
    struct Case {
        uint8_t code;
        int edges;
    } cases[] = {{64, L | R}, {67, L | R}, {66, U | D}, {93, U | D}, {91, L | R | U | D},
                 {112, R | D}, {110, L | D}, {109, U | R}, {125, U | L}, {107, U | D | R},
                 {115, U | D | L}, {113, L | R | U}, {114, L | R | D}, {85, R | D},
                 {73, L | D}, {74, U | R}, {75, U | L}};
    for (auto c : cases) {
        const uint8_t* g = set1 + 8 * c.code;
        auto px = [&](int r, int col) { return (g[r] >> (7 - col)) & 1; };
        auto edge = [&](int side) {
            std::string s;
            for (int i = 0; i < 8; ++i)
                s += static_cast<char>('0' + (side == L ? px(i, 0) : side == R ? px(i, 7)
                                              : side == U ? px(0, i) : px(7, i)));
            return s;
        };
        for (int side : {L, R, U, D})
            EXPECT_EQ(edge(side), (c.edges & side) ? "00011000" : "00000000")
                << "code " << int(c.code) << " side " << side;
    }
    // blocks fill exactly their part of the cell
    auto count = [&](uint8_t code) {
        int n = 0;
        for (int r = 0; r < 8; ++r) n += __builtin_popcount(set1[8 * code + r]);
        return n;
    };
    EXPECT_EQ(count(96), 0);                        // shifted space: blank
    EXPECT_EQ(count(97), 32);                       // left half
    EXPECT_EQ(count(98), 32);                       // lower half
    EXPECT_EQ(count(102), 32);                      // checkerboard
    EXPECT_EQ(count(108) + count(123) + count(124) + count(126), 64);  // the four quadrants
}

// The rendered frame shows a printed character's glyph pixel by pixel, in the
// character's colour on the background (reversed: the other way round).
TEST_F(Editor, RenderedFrameShowsTheGlyphs) {
    b.print("A\x12" "A");
    b.run(2);
    const uint8_t* frame = b.m->display.frame;
    const uint8_t bg = b.m->ted.reg[0x15] & 0x7F, fg = b.colour(0, 0) & 0x7F;
    // the text area starts at the first frame row that is not border
    int top = 0;
    while (top < kFrameHeight && (frame[top * kFrameWidth + 160] & 0x7F) != bg) ++top;
    ASSERT_LT(top + 200, kFrameHeight + 1);
    const uint8_t* glyph = &b.m->mem.rom[1][0x1000 + 8 * 1];
    for (int cell = 0; cell < 2; ++cell)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                bool on = ((glyph[r] >> (7 - c)) & 1) != (cell == 1);
                EXPECT_EQ(frame[(top + r) * kFrameWidth + cell * 8 + c] & 0x7F, on ? fg : bg)
                    << "cell " << cell << " row " << r << " col " << c;
            }
}

}  // namespace

namespace {

// SYS 64512 shows the function ROM's screen with bank 1 in the low half
// (interrupts keep being served and return to that bank), and comes back
// with bank 0 after a key.
TEST_F(Editor, FunctionRomScreenRunsInBankOneAndReturns) {
    b.begin_call(0xFC00);
    b.run(20);
    EXPECT_EQ(b.line(0), " TEDBOX FUNCTION ROM (BANK 1)");
    EXPECT_EQ(b.m->mem.low_bank, 1);
    EXPECT_EQ(b.m->mem.high_bank, 0);
    EXPECT_EQ(b.ram(0xFB), 1);                // CURBNK
    EXPECT_FALSE(b.wait_call(5));             // waits for a key
    b.tap(fw::kSpace);
    EXPECT_TRUE(b.wait_call(10));
    EXPECT_EQ(b.m->mem.low_bank, 0);
    EXPECT_EQ(b.ram(0xFB), 0);
    EXPECT_EQ(b.line(0), "");                 // screen cleared on the way out
}

}  // namespace

namespace {

// --- monitor ------------------------------------------------------------------

struct Monitor : Editor {
    int find_row(const std::string& prefix) {
        for (int r = 24; r >= 0; --r)
            if (b.line(r).rfind(prefix, 0) == 0) return r;
        return -1;
    }
};

TEST_F(Monitor, DumpsStoresFillsAndCopiesMemory) {
    b.begin_call(0xFF52);
    b.run(5);
    EXPECT_GE(find_row("MONITOR"), 0);
    EXPECT_GE(find_row("   PC  SR AC XR YR SP"), 0);
    b.type("M FFF6 FFFD\n");
    b.run(5);
    int r = find_row(">FFF6 ");
    ASSERT_GE(r, 0);
    EXPECT_EQ(b.line(r).substr(0, 17), ">FFF6 8D 3E FF 4C");  // the reset stub: STA $FF3E
    b.type("> 3400 12 34 56\n");
    b.type("F 3500 350F AA\n");
    b.type("T 3500 3507 3504\n");                           // overlapping, upwards
    b.run(5);
    EXPECT_EQ(b.ram(0x3400), 0x12);
    EXPECT_EQ(b.ram(0x3401), 0x34);
    EXPECT_EQ(b.ram(0x3402), 0x56);
    for (uint16_t a = 0x3500; a <= 0x350F; ++a) EXPECT_EQ(b.ram(a), 0xAA) << std::hex << a;
    b.type("> 3500 01 02 03 04 05 06 07 08\n");
    b.type("T 3500 3507 3502\n");
    b.run(5);
    const uint8_t want[] = {1, 2, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.ram(static_cast<uint16_t>(0x3500 + i)), want[i]) << i;
}

TEST_F(Monitor, DisassemblesEachAddressingMode) {
    const uint8_t code[] = {0xA9, 0x42, 0x8D, 0x00, 0x37, 0xD0, 0xFE, 0x6C, 0x34, 0x12,
                            0xB1, 0xFB, 0x96, 0x10, 0x0A, 0x02};
    for (size_t i = 0; i < sizeof code; ++i) b.m->mem.ram[0x3400 + i] = code[i];
    b.begin_call(0xFF52);
    b.run(5);
    b.type("D 3400 340F\n");
    b.run(5);
    int r = find_row(". 3400");
    ASSERT_GE(r, 0);
    const char* want[] = {
        ". 3400  A9 42     LDA #$42",   ". 3402  8D 00 37  STA $3700", ". 3405  D0 FE     BNE $3405",
        ". 3407  6C 34 12  JMP ($1234)", ". 340A  B1 FB     LDA ($FB),Y", ". 340C  96 10     STX $10,Y",
        ". 340E  0A        ASL A",      ". 340F  02        ???",
    };
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.line(r + i), want[i]);
}

TEST_F(Monitor, AssemblesAndOffersTheNextAddress) {
    b.begin_call(0xFF52);
    b.run(5);
    b.type("A 3400 LDA #$12\n");
    b.run(3);
    b.type("STA $0C00,X\n");                  // typed after the offered "A 3402 "
    b.run(3);
    b.type("BNE $3400\n");
    b.run(3);
    b.type("ROL\n");
    b.run(3);
    b.type("JMP ($0314)\n");
    b.run(3);
    b.type("LDA ($FB),Y\n");
    b.run(3);
    b.type("LDX $12,Y\n");
    b.run(3);
    b.type("LDA $12,Y\n");                    // no zero-page form: absolute
    b.run(3);
    const uint8_t want[] = {0xA9, 0x12, 0x9D, 0x00, 0x0C, 0xD0, 0xF9, 0x2A, 0x6C, 0x14, 0x03,
                            0xB1, 0xFB, 0xB6, 0x12, 0xB9, 0x12, 0x00};
    for (size_t i = 0; i < sizeof want; ++i)
        EXPECT_EQ(b.ram(static_cast<uint16_t>(0x3400 + i)), want[i]) << i;
    EXPECT_GE(find_row(". 3400  A9 12     LDA #$12"), 0);
    EXPECT_GE(find_row("A 3412"), 0);
    b.type("\n");
    // a disassembly line typed again assembles its instruction
    b.type(". 3500  A9 42     LDA #$42\n");
    b.run(3);
    EXPECT_EQ(b.ram(0x3500), 0xA9);
    EXPECT_EQ(b.ram(0x3501), 0x42);
    b.type("\n");
    b.type("A 3600 BNE $3700\n");             // out of reach
    b.run(3);
    EXPECT_NE(b.ram(0x3600), 0xD0);
}

TEST_F(Monitor, ComparesAndHunts) {
    for (int i = 0; i < 16; ++i) {
        b.m->mem.ram[0x3400 + i] = static_cast<uint8_t>(i);
        b.m->mem.ram[0x3500 + i] = static_cast<uint8_t>(i);
    }
    b.m->mem.ram[0x3505] = 0xEE;
    b.m->mem.ram[0x350C] = 0xEE;
    b.m->mem.ram[0x3409] = 0x05;              // 05 06 at $3405 and 05 0A at $3409
    b.begin_call(0xFF52);
    b.run(5);
    b.type("C 3400 340F 3500\n");
    b.run(3);
    EXPECT_GE(find_row("3405 3409 340C"), 0);
    b.type("H 3400 340F 05 06\n");
    b.run(3);
    int r = find_row("3405");
    ASSERT_GE(r, 0);
    EXPECT_EQ(b.line(r), "3405");
}

// A number that runs into another character ("30G0", a fifth digit) or a
// character where a number may stand makes every command answer "?" and do
// nothing: none takes the digits before it for the whole address.
TEST_F(Monitor, NumbersFollowedByOtherCharactersAreRefused) {
    for (int i = 0; i < 16; ++i) b.m->mem.ram[0x3400 + i] = static_cast<uint8_t>(0x40 + i);
    const std::vector<uint8_t> page0(b.m->mem.ram + 0x30, b.m->mem.ram + 0x40);
    b.begin_call(0xFF52);
    b.run(5);
    const uint8_t pc_hi = b.ram(0x0552), pc_lo = b.ram(0x0553);
    const char* refused[] = {
        "M 30G0",           "M 3400 34G0",       "M 34001",           "M 3400 X",
        "D 30G0",           "D 3400 34G0",       "F 3400 340F 1G",    "F 30G0 3400 00",
        "T 3400 3407 35G0", "C 3400 3407 35G0",  "H 3400 340F 0G",    "H 34G0 3500 00",
        "> 34G0 12",        "> 3400 1G",         "A 34G0 NOP",        "A 3400 LDA #1G",
        ". 34G0  EA        NOP", "; 36G0 00 00 00 00 F8", "L \"X\",8G", "S \"X\",8,30G0,3400",
        "G 36G0",           "G Q",
    };
    for (const char* command : refused) {
        b.type(std::string(command) + "\n");
        b.run(5);
        const int r = find_row(command);
        ASSERT_GE(r, 0) << command;
        EXPECT_EQ(b.line(r + 1), "  ?") << command;
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.ram(static_cast<uint16_t>(0x3400 + i)), 0x40 + i) << i;
    EXPECT_EQ(std::vector<uint8_t>(b.m->mem.ram + 0x30, b.m->mem.ram + 0x40), page0);
    EXPECT_EQ(b.ram(0x0552), pc_hi);
    EXPECT_EQ(b.ram(0x0553), pc_lo);
    // commas and "$" still separate the numbers
    b.type("M $3400,$3407\n");
    b.run(5);
    const int r = find_row("M $3400,$3407");
    ASSERT_GE(r, 0);
    EXPECT_EQ(b.line(r + 1).substr(0, 29), ">3400 40 41 42 43 44 45 46 47");
    EXPECT_EQ(b.line(r + 2), "");
}

TEST_F(Monitor, BreakShowsTheRegistersAndGoContinues) {
    // LDA #$42, LDX #$17, BRK, (pad), then INC $3700 and a loop
    b.start_program(0x3600, {0x58, 0xA9, 0x42, 0xA2, 0x17, 0x00, 0xEA,
                             0xEE, 0x00, 0x37, 0x4C, 0x0A, 0x36});
    b.run(5);
    int r = find_row("; ");
    ASSERT_GE(r, 0);
    EXPECT_EQ(b.line(r - 2), "BREAK");
    std::string regs = b.line(r);
    EXPECT_EQ(regs.substr(0, 7), "; 3605 ");
    EXPECT_EQ(regs.substr(10, 6), "42 17 ");
    b.type("G 3607\n");
    b.run(3);
    EXPECT_NE(b.ram(0x3700), 0);
}

}  // namespace

namespace {

// --- banking and modules ------------------------------------------------------

// A module image for a ROM slot: "CBM" header with the given module number;
// its cold start stores a marker at $3700 and counts its calls in $3701,
// then returns, or (as an autostart module does) keeps the machine.
void put_module(Machine& m, int bank, uint8_t module_number, uint8_t marker, bool keep = false) {
    uint8_t* lo = m.mem.rom[bank * 2];
    const uint8_t code[] = {0x4C, 0x10, 0x80, 0x4C, 0x10, 0x80, module_number, 'C', 'B', 'M'};
    std::memcpy(lo, code, sizeof code);
    const uint8_t cold[] = {0xA9, marker, 0x8D, 0x00, 0x37, 0xEE, 0x01, 0x37,
                            static_cast<uint8_t>(keep ? 0x4C : 0x60), 0x18, 0x80};  // jmp * / rts
    std::memcpy(lo + 0x10, cold, sizeof cold);
}

TEST(Banking, ResetStartsAnAutostartModuleAndNotesEveryModule) {
    Booted b(60, [](Machine& m) {
        put_module(m, 2, 1, 0x42, true);      // cartridge 1: autostart, takes over
        put_module(m, 3, 0, 0x43);            // cartridge 2: ordinary module
    });
    EXPECT_EQ(b.ram(0x3700), 0x42);
    EXPECT_EQ(b.ram(0x3701), 1);              // only the autostart module ran
    EXPECT_EQ(b.ram(0x05ED), 0);              // module numbers found per slot
    EXPECT_EQ(b.ram(0x05EE), 1);
    EXPECT_EQ(b.m->mem.low_bank, 2);          // running in its own bank
    EXPECT_EQ(b.ram(0xFB), 2);
    EXPECT_EQ(b.m->cpu.PC & 0xFFF0, 0x8010);
}

TEST(Banking, PhoenixCallsEachModulesColdStart) {
    Booted b(60, [](Machine& m) { put_module(m, 3, 0, 0x43); });
    b.call(kCint);
    b.m->mem.ram[0x3701] = 0;
    b.call(0xFCF4);
    EXPECT_EQ(b.ram(0x3700), 0x43);
    EXPECT_EQ(b.ram(0x3701), 1);              // the function ROM's own cold start stores nothing
    EXPECT_EQ(b.m->mem.low_bank, 0);
}

TEST(Banking, FetchlReadsAnotherBank) {
    Booted b;
    b.m->mem.ram[0xBE] = 0x00;
    b.m->mem.ram[0xBF] = 0x80;
    auto r = b.call(0xFCF7, 0, 0x01, 0x07);  // bank 1 low half, $8000 + 7
    EXPECT_EQ(r.a, 'C');
    EXPECT_EQ(b.m->mem.low_bank, 0);
    b.m->mem.ram[0xBF] = 0xC0;                // bank 1 in both halves: $C000 of the high half
    r = b.call(0xFCF7, 0, 0x05, 0x00);
    EXPECT_EQ(r.a, b.m->mem.rom[3][0]);
    EXPECT_EQ(b.m->mem.high_bank, 0);
}

TEST(Banking, LongCallsARoutineInAnotherBank) {
    Booted b(60, [](Machine& m) {
        // cartridge 1, low half, at $8020: A = the byte at $8007, X + 1, carry set
        const uint8_t code[] = {0xAD, 0x07, 0x80, 0xE8, 0x38, 0x60};  // lda $8007; inx; sec; rts
        std::memcpy(m.mem.rom[4] + 0x20, code, sizeof code);
        m.mem.rom[4][7] = 'C';
    });
    b.m->mem.ram[0x05F0] = 0x20;              // LNGJMP = $8020
    b.m->mem.ram[0x05F1] = 0x80;
    b.m->mem.ram[0x05F2] = 0x00;              // A, X, P passed in
    b.m->mem.ram[0x05F3] = 0x41;
    b.m->mem.ram[0x05F4] = 0x00;
    b.call(0xFCFA, 0, 0x02);                  // from configuration 0 to 2
    EXPECT_EQ(b.ram(0x05F2), 'C');
    EXPECT_EQ(b.ram(0x05F3), 0x42);
    EXPECT_EQ(b.ram(0x05F4) & 0x01, 0x01);    // its carry comes back
    EXPECT_EQ(b.m->mem.low_bank, 0);
    EXPECT_EQ(b.ram(0xFB), 0);
}

TEST(Banking, RunStopAtAWarmResetEntersTheMonitor) {
    Booted b;
    b.down(fw::kStop);
    machine_reset(*b.m);
    b.run(30);
    b.up(fw::kStop);
    b.run(5);
    bool found = false;
    for (int r = 0; r < 25; ++r) found |= b.line(r) == "MONITOR";
    EXPECT_TRUE(found);
    EXPECT_EQ(b.ram(0x0508), 0xA5);
}

}  // namespace

namespace {

TEST_F(Editor, SmallServicesOfTheJumpTable) {
    // MEMTOP / MEMBOT set and read back
    b.call(0xFF99, 0, 0x00, 0x80, false);
    auto r = b.call(0xFF99, 0, 0, 0, true);
    EXPECT_EQ(r.x | r.y << 8, 0x8000);
    b.call(0xFF9C, 0, 0x01, 0x20, false);
    r = b.call(0xFF9C, 0, 0, 0, true);
    EXPECT_EQ(r.x | r.y << 8, 0x2001);
    // SETTIM / RDTIM
    b.call(0xFFDB, 0x56, 0x34, 0x12);
    r = b.call(kRdtim);
    EXPECT_EQ(r.y, 0x12);
    EXPECT_EQ(r.x, 0x34);
    EXPECT_GE(r.a, 0x56);
    EXPECT_LE(r.a, 0x58);
    // IOBASE
    r = b.call(0xFFF3);
    EXPECT_EQ(r.x | r.y << 8, 0xFD00);
    // VECTOR copies the 16 vectors out; RESTOR brings the defaults back
    b.call(0xFF8D, 0, 0x00, 0x34, true);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(b.ram(static_cast<uint16_t>(0x3400 + i)), b.ram(static_cast<uint16_t>(0x0312 + i)));
    b.m->mem.ram[0x0326] = 0x00;              // ISTOP spoiled
    b.call(0xFF8A);
    EXPECT_EQ(b.ram(0x0326), b.ram(0x3400 + 0x14));
    // SETMSG returns ST; READST
    b.m->mem.ram[0x90] = 0x42;
    EXPECT_EQ(b.call(0xFF90, 0x00).a, 0x42);
    EXPECT_EQ(b.call(kReadst).a, 0x42);
}

TEST_F(Editor, ErrorMessagesWhenAskedFor) {
    b.call(0xFF90, 0x40);                     // messages: errors only
    b.call(kSetnam, 0, 0, 0);
    b.call(kSetlfs, 1, 2, 0);                 // RS-232: not present
    auto r = b.call(kOpen);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(b.line(1), "I/O ERROR #5");
    b.call(0xFF90, 0x00);
    b.call(kSetlfs, 1, 3, 0);
    r = b.call(0xFFD8, 0x2B, 0x00, 0x20);     // SAVE to the screen
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.a, 9);
    EXPECT_EQ(b.line(2), "");
}

}  // namespace

#include "cpu/flat_bus.h"

namespace {

// --- the disk bus -------------------------------------------------------------
//
// The KERNAL's disk routines run on the bare CPU with the KERNAL image in RAM
// and a drive's side of the TIA port at $FEF0 answered after every
// instruction, as the protocol of the drives has it: a falling edge of PC
// bit 6 (DAV) raises ACK (bit 7) and hands over the code that PA held before
// the byte; a byte request is PA = $84 with DDRA = 0, answered in PA with
// the status in PB (3 on the last byte); its closing strobe is ignored.

struct FakeDrive {
    std::vector<std::pair<uint8_t, uint8_t>> seen;  // (code, byte); requests as ($84, byte sent)
    std::vector<uint8_t> file;
    bool missing = false;                           // requests fail with status 2
    size_t fail_at = SIZE_MAX;                      // requests from this byte on fail
    size_t pos = 0;
    uint8_t pa = 0, last_code = 0;
    bool dav_high = true, skip = false;

    void bus_write(FlatBus& b, uint16_t addr, uint8_t value) {
        uint8_t* port = &b.ram[0xFEF0];
        if (addr == 0xFEF0) {
            last_code = pa;
            pa = value;
            port[1] &= 0xFC;
        } else if (addr == 0xFEF2) {
            bool high = value & 0x40;
            if (dav_high && !high) {
                port[2] |= 0x80;
                strobe(port);
            } else if (!dav_high && high) {
                port[2] &= 0x7F;
            }
            dav_high = high;
        }
    }
    void strobe(uint8_t* port) {
        if (port[3] == 0 && pa == 0x84) {
            skip = true;
            if (missing || pos >= file.size() || pos >= fail_at) {
                port[1] |= 2;
                seen.push_back({0x84, 0});
                return;
            }
            port[0] = file[pos++];
            if (pos == file.size()) port[1] |= 3;
            seen.push_back({0x84, port[0]});
        } else if (skip) {
            skip = false;
        } else {
            seen.push_back({last_code, pa});
        }
    }
};

struct DiskBus : ::testing::Test {
    FlatBus bus;
    FakeDrive drive;
    void SetUp() override {
        flat_power_on(bus);
        Booted rom(1);
        std::memcpy(&bus.ram[0xC000], rom.m->mem.rom[1], 0x4000);
        std::memset(&bus.ram[0xFD00], 0xFF, 0x240);
        for (int i = 0; i < 6; ++i) bus.ram[0xFEF0 + i] = 0;
        call(0xFF87);                          // RAMTAS
        call(0xFF8A);                          // RESTOR
        call(0xFF84);                          // IOINIT (the TIA ports)
        for (int i = 0; i < 6; ++i) bus.ram[0xFEF0 + i] &= 0x7F;
    }
    // JSR target from a stub at $3000 with A/X/Y; returns the registers.
    CpuCore call(uint16_t target, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0) {
        const uint8_t stub[] = {0x20, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
                                0x4C, 0x03, 0x30};
        std::memcpy(&bus.ram[0x3000], stub, sizeof stub);
        bus.cpu.PC = 0x3000;
        bus.cpu.A = a;
        bus.cpu.X = x;
        bus.cpu.Y = y;
        bus.cpu.S = 0xFF;
        bus.cpu.P = 0x34;                      // interrupts off: no IRQ source here
        cpu_set_fetch(bus.cpu);
        for (long n = 0; n < 2000000 && bus.cpu.PC != 0x3003; ++n) {
            flat_clear_log(bus);
            flat_run_instruction(bus);
            for (int i = 0; i < bus.log_count && i < FlatBus::kLogCapacity; ++i)
                if (bus.log[i].write && bus.log[i].addr >= 0xFEF0 && bus.log[i].addr <= 0xFEF5)
                    drive.bus_write(bus, bus.log[i].addr, bus.log[i].value);
        }
        EXPECT_EQ(bus.cpu.PC, 0x3003) << "no return from " << std::hex << target;
        return bus.cpu;
    }
    void name(const std::string& n) {
        std::memcpy(&bus.ram[0x3100], n.data(), n.size());
        call(0xFFBD, static_cast<uint8_t>(n.size()), 0x00, 0x31);
    }
    using Seq = std::vector<std::pair<uint8_t, uint8_t>>;
    static Seq with_name(Seq head, const std::string& n, Seq tail) {
        for (char c : n) head.push_back({0x83, static_cast<uint8_t>(c)});
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
};

TEST_F(DiskBus, LoadSendsTheOpenTalkAndCloseSequence) {
    drive.file = {0x00, 0x20, 'A', 'B', 'C'};  // load address $2000 in the file
    name("PROG");
    call(0xFFBA, 1, 8, 0);                     // SA 0: load where LOAD says
    CpuCore r = call(0xFFD5, 0, 0x01, 0x40);   // LOAD to $4001
    EXPECT_FALSE(r.P & 1);
    EXPECT_EQ(r.X | r.Y << 8, 0x4004);
    EXPECT_EQ(bus.ram[0x4001], 'A');
    EXPECT_EQ(bus.ram[0x4003], 'C');
    EXPECT_EQ(bus.ram[0x90] & 0x40, 0x40);     // end of data in ST
    Seq want = with_name({{0x81, 0x20}, {0x82, 0xF0}}, "PROG",
                         {{0x81, 0x3F}, {0x81, 0x40}, {0x82, 0x60},
                          {0x84, 0x00}, {0x84, 0x20}, {0x84, 'A'}, {0x84, 'B'}, {0x84, 'C'},
                          {0x81, 0x5F}, {0x81, 0x20}, {0x82, 0xE0}, {0x81, 0x3F}});
    EXPECT_EQ(drive.seen, want);
    // the port is left as it was set up: PA output, DAV high
    EXPECT_EQ(bus.ram[0xFEF3], 0xFF);
    EXPECT_EQ(bus.ram[0xFEF2] & 0x40, 0x40);
}

TEST_F(DiskBus, LoadWithItsOwnAddressAndAMissingFile) {
    drive.file = {0x00, 0x50, 0x11, 0x22};
    name("P");
    call(0xFFBA, 1, 8, 1);                     // SA 1: the file's own address
    CpuCore r = call(0xFFD5, 0, 0x00, 0x10);
    EXPECT_FALSE(r.P & 1);
    EXPECT_EQ(bus.ram[0x5000], 0x11);
    EXPECT_EQ(bus.ram[0x5001], 0x22);
    EXPECT_EQ(r.X | r.Y << 8, 0x5002);
    drive = FakeDrive{};
    drive.missing = true;
    r = call(0xFFD5, 0, 0x00, 0x10);
    EXPECT_TRUE(r.P & 1);
    EXPECT_EQ(r.A, 4);                         // FILE NOT FOUND
    ASSERT_GE(drive.seen.size(), 3u);
    EXPECT_EQ(drive.seen.back(), std::make_pair(uint8_t{0x81}, uint8_t{0x3F}));  // still closed
}

TEST_F(DiskBus, VerifyComparesWithoutStoring) {
    bus.ram[0x5000] = 0x11;
    bus.ram[0x5001] = 0x99;
    drive.file = {0x00, 0x50, 0x11, 0x22};
    name("V");
    call(0xFFBA, 1, 8, 1);
    CpuCore r = call(0xFFD5, 1, 0x00, 0x10);   // VERIFY
    EXPECT_FALSE(r.P & 1);
    EXPECT_EQ(bus.ram[0x90] & 0x10, 0x10);     // mismatch reported in ST
    EXPECT_EQ(bus.ram[0x5001], 0x99);          // memory untouched
    drive = FakeDrive{};
    drive.file = {0x00, 0x50, 0x11, 0x99};
    call(0xFFD5, 1, 0x00, 0x10);
    EXPECT_EQ(bus.ram[0x90] & 0x10, 0);
}

// A drive whose channel failed refuses every further request: the LOAD
// ends with LOAD ERROR (29) and closes the file, instead of asking forever.
TEST_F(DiskBus, LoadEndsWhenTheDriveFailsInTheMiddle) {
    drive.file = {0x00, 0x50, 1, 2, 3, 4};
    drive.fail_at = 4;
    name("BAD");
    call(0xFFBA, 1, 8, 1);
    CpuCore r = call(0xFFD5, 0, 0x00, 0x10);
    EXPECT_TRUE(r.P & 1);
    EXPECT_EQ(r.A, 29);
    EXPECT_EQ(bus.ram[0x5001], 2);
    EXPECT_EQ(drive.seen.back(), std::make_pair(uint8_t{0x81}, uint8_t{0x3F}));
}

// With error messages asked for (SETMSG bit 6), the two-digit code of a
// LOAD ERROR is printed as a number.
TEST_F(DiskBus, LoadErrorMessageShowsBothDigits) {
    call(0xFF81);                              // CINT: screen at $0C00
    call(0xFF90, 0x40);
    drive.file = {0x00, 0x50, 1, 2, 3};
    drive.fail_at = 3;
    name("BAD");
    call(0xFFBA, 1, 8, 1);
    CpuCore r = call(0xFFD5, 0, 0x00, 0x10);
    EXPECT_EQ(r.A, 29);
    const char* want = "I/O ERROR #29";
    for (int i = 0; want[i]; ++i)             // screen codes: letters 1-26, the rest as ASCII
        EXPECT_EQ(bus.ram[0x0C28 + i], want[i] >= 'A' ? want[i] - 'A' + 1 : want[i]) << i;
    EXPECT_EQ(bus.ram[0x0C28 + 13], ' ');
}

TEST_F(DiskBus, SaveSendsAddressAndData) {
    bus.ram[0x6000] = 0xAA;
    bus.ram[0x6001] = 0xBB;
    bus.ram[0xFB] = 0x00;                      // start pointer in zero page
    bus.ram[0xFC] = 0x60;
    name("S");
    call(0xFFBA, 1, 8, 0);
    CpuCore r = call(0xFFD8, 0xFB, 0x02, 0x60);  // end $6002 (exclusive)
    EXPECT_FALSE(r.P & 1);
    Seq want = with_name({{0x81, 0x20}, {0x82, 0xF1}}, "S",
                         {{0x81, 0x3F}, {0x81, 0x20}, {0x82, 0x61},
                          {0x83, 0x00}, {0x83, 0x60}, {0x83, 0xAA}, {0x83, 0xBB},
                          {0x81, 0x3F}, {0x81, 0x20}, {0x82, 0xE1}, {0x81, 0x3F}});
    EXPECT_EQ(drive.seen, want);
}

TEST_F(DiskBus, ChannelsReadAndWriteThroughOpenFiles) {
    drive.file = {'7', '3', ',', 0x0D};
    name("I0");
    call(0xFFBA, 15, 8, 15);                   // OPEN 15,8,15,"I0"
    EXPECT_FALSE(call(0xFFC0).P & 1);
    EXPECT_FALSE(call(0xFFC6, 0, 15).P & 1);   // CHKIN 15
    std::string got;
    for (int i = 0; i < 6; ++i) got += static_cast<char>(call(0xFFCF).A);
    EXPECT_EQ(got, "73,\r\r\r");               // after the end only RETURN
    call(0xFFCC);                              // CLRCHN: UNTALK
    EXPECT_FALSE(call(0xFFC9, 0, 15).P & 1);   // CHKOUT 15
    call(0xFFD2, 'X');
    call(0xFFCC);                              // UNLISTEN
    call(0xFFC3, 15);                          // CLOSE 15
    Seq want = with_name({{0x81, 0x20}, {0x82, 0xFF}}, "I0",
                         {{0x81, 0x3F}, {0x81, 0x40}, {0x82, 0x6F},
                          {0x84, '7'}, {0x84, '3'}, {0x84, ','}, {0x84, 0x0D},
                          {0x81, 0x5F}, {0x81, 0x20}, {0x82, 0x6F}, {0x83, 'X'}, {0x81, 0x3F},
                          {0x81, 0x20}, {0x82, 0xEF}, {0x81, 0x3F}});
    EXPECT_EQ(drive.seen, want);
}

}  // namespace

namespace {

// With BASIC's split-screen mode in GRAPHM, the interrupt shows a bitmap above
// raster line $A1 and text below it, every frame; without it, it leaves the
// mode registers alone.
TEST_F(Editor, SplitScreenInterruptSwitchesModesAtLineA1) {
    b.m->mem.ram[0x83] = 0x60;                // split screen, hires
    b.run(3);
    auto run_to_line = [&](int line) {
        for (int i = 0; i < kSlotsPerFrame * 2 && b.m->ted.RASTER != line; ++i) {
            ted_slot(*b.m, b.host);
            run_cpu_slice(*b.m);
        }
    };
    for (int frame = 0; frame < 2; ++frame) {
        run_to_line(0x60);
        EXPECT_EQ(b.m->ted.reg[0x06] & 0x20, 0x20);   // bitmap at the top
        EXPECT_EQ(b.m->ted.reg[0x12] & 0x3C, 0x08);   // from RAM at $2000
        EXPECT_EQ(b.m->ted.reg[0x14] & 0xF8, 0x18);
        run_to_line(0xB8);
        EXPECT_EQ(b.m->ted.reg[0x06] & 0x20, 0);      // text below
        EXPECT_EQ(b.m->ted.reg[0x12] & 0x04, 0x04);
        EXPECT_EQ(b.m->ted.reg[0x14] & 0xF8, 0x08);
    }
    b.m->mem.ram[0x83] = 0;                   // back to text: nothing switches any more
    b.run(3);
    run_to_line(0x60);
    EXPECT_EQ(b.m->ted.reg[0x06] & 0x20, 0);
    EXPECT_EQ(b.m->ted.reg[0x0B], 0xCC);
}

}  // namespace
