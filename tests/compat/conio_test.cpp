// cc65's console library and runtime on our firmware: conio output lands in
// screen and colour RAM where the program put it, through the editor's
// pointers; keys come through kbhit and cgetc, function-key texts first; the
// function keys are as at power-on after a program ends; main's return code
// is left in ST.
#include <cstdlib>

#include "compat_fixture.h"

namespace compat {
namespace {

// Screen codes of text in the lower-case character set that cc65 programs
// switch to: a-z are 1-26, A-Z 65-90, digits and punctuation themselves.
Bytes screen_codes(const std::string& text) {
    Bytes b;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') b.push_back(static_cast<uint8_t>(c - 'a' + 1));
        else if (c >= 'A' && c <= 'Z') b.push_back(static_cast<uint8_t>(c - 'A' + 65));
        else b.push_back(static_cast<uint8_t>(c));
    }
    return b;
}

struct ConioTest : CompatTest {
    Bytes screen_ram(int r, int c, size_t n) const {
        Bytes b;
        for (size_t i = 0; i < n; ++i) b.push_back(box.screen(r, c + static_cast<int>(i)));
        return b;
    }
    Bytes colour_ram(int r, int c, size_t n) const {
        Bytes b;
        for (size_t i = 0; i < n; ++i) b.push_back(box.colour(r, c + static_cast<int>(i)));
        return b;
    }
};

TEST_F(ConioTest, OutputLandsWhereAndInTheColourTheProgramChose) {
    start("conio");
    ASSERT_TRUE(wait_for("alpha")) << state();
    box.run(5);  // the program now waits in cgetc
    // The cc65 colours: COLOR_RED $42, COLOR_GREEN $75, COLOR_YELLOW $77.
    EXPECT_EQ(screen_ram(3, 5, 5), screen_codes("alpha"));
    EXPECT_EQ(colour_ram(3, 5, 5), Bytes(5, 0x42));
    EXPECT_EQ(screen_ram(20, 30, 5), screen_codes("Omega"));
    EXPECT_EQ(colour_ram(20, 30, 5), Bytes(5, 0x75));
    Bytes reversed = screen_codes("rev");
    for (uint8_t& b : reversed) b |= 0x80;
    EXPECT_EQ(screen_ram(24, 0, 3), reversed);
    EXPECT_EQ(colour_ram(24, 0, 3), Bytes(3, 0x75));
    // chline draws the horizontal line character (screen code 64).
    EXPECT_EQ(screen_ram(12, 10, 4), Bytes(4, 64));
    EXPECT_EQ(colour_ram(12, 10, 4), Bytes(4, 0x77));
    // clrscr blanked everything else, the boot text and RUN included.
    int others = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 40; ++c) others += box.screen(r, c) != 0x20;
    EXPECT_EQ(others, 5 + 5 + 3 + 4) << state();
    // gotoxy(12, 7) through PLOT: column, row and both line pointers.
    EXPECT_EQ(box.cursor_col(), 12);
    EXPECT_EQ(box.cursor_row(), 7);
    EXPECT_EQ(box.ram16(0xC8), 0x0C00 + 7 * 40);  // PNT
    EXPECT_EQ(box.ram16(0xEA), 0x0800 + 7 * 40);  // USER
    EXPECT_EQ(box.ram(0x053B), 0x77);             // COLOR
    type("x");
    EXPECT_TRUE(wait_ready()) << state();
}

// Codes as keys.c prints them: two hex digits, eight to a row.
std::vector<std::string> shown_codes(const CompatTest& t, int first_row, size_t n) {
    std::vector<std::string> codes;
    for (size_t i = 0; i < n; ++i)
        codes.push_back(t.row(first_row + static_cast<int>(i / 8)).substr((i % 8) * 3, 2));
    return codes;
}

TEST_F(ConioTest, KeysThroughKbhitAndCgetcWithFunctionKeyTextFirst) {
    start("keys");
    ASSERT_TRUE(wait_for("keys")) << state();
    box.run(10);
    EXPECT_EQ(row(1).substr(0, 6), "idle 0") << state();
    EXPECT_EQ(row(2).substr(0, 6), "      ") << "kbhit saw a key before one was typed\n" << state();
    // Letters, a digit, a shifted letter, F1 (the program made its text
    // "hello"), F3 (one code, as the runtime set it), RETURN, cursor up, z.
    type("ab1{SHIFT-A}{F1}{F3}\n{UP}z.");
    ASSERT_TRUE(wait_for("13 keys", 60)) << state();
    EXPECT_EQ(row(2).substr(0, 6), "waited");
    const std::vector<std::string> typed = {"41", "42", "31", "c1", "48", "45", "4c",
                                            "4c", "4f", "86", "0d", "91", "5a"};
    EXPECT_EQ(shown_codes(*this, 3, typed.size()), typed) << state();
    // Typed while the program does not read: the function key's text comes
    // before the keys waiting in the keyboard buffer, those in their order.
    ASSERT_TRUE(wait_for("pause", 10)) << state();
    type("x{F2}y.");
    ASSERT_TRUE(wait_for("3 queued", 100)) << state();
    EXPECT_EQ(shown_codes(*this, 8, 3), std::vector<std::string>({"89", "58", "59"})) << state();
    // The repeat mode at $0540: a key held for a second types once with no
    // key repeating, and again and again with all keys repeating.
    // Holds K for a second once the round is announced, then ends it.
    auto hold_k = [this](const char* round, const char* count) {
        fw::Key k;
        ASSERT_TRUE(fw::key_of('k', k));
        ASSERT_TRUE(wait_for(round, 10)) << state();
        box.down(k);
        box.run(50);
        box.up(k);
        type(".");
        ASSERT_TRUE(wait_for(count, 20)) << state();
    };
    ASSERT_NO_FATAL_FAILURE(hold_k("none", "1 single"));
    EXPECT_EQ(shown_codes(*this, 12, 1), std::vector<std::string>({"4b"}));
    ASSERT_NO_FATAL_FAILURE(hold_k("all", " repeated"));
    int repeated = 0;
    for (int r = 17; r < 25; ++r)
        if (row(r).find(" repeated") != std::string::npos) repeated = std::atoi(row(r).c_str());
    EXPECT_GE(repeated, 5) << state();
    EXPECT_EQ(shown_codes(*this, 16, static_cast<size_t>(repeated)),
              std::vector<std::string>(static_cast<size_t>(repeated), "4b"))
        << state();
    EXPECT_TRUE(wait_ready()) << state();
}

TEST_F(ConioTest, FunctionKeysAreThePowerOnOnesAfterAProgramEnds) {
    const Bytes keys = power_on_keys();
    ASSERT_EQ(keys.size(), 58u);
    // A program with cgetc changes the keys while it runs (keys.c more than
    // the runtime) and puts the firmware's power-on table back at its end:
    // a key defined in BASIC before the run is given back as at power-on.
    type("KEY 2,\"X\"\n");
    ASSERT_EQ(box.ram(0x0560), 1) << state();
    start("keys");
    ASSERT_TRUE(wait_for("keys")) << state();
    for (const char* round : {"pause", "none", "all", "ready."}) {
        type(".");
        ASSERT_TRUE(wait_for(round, 100)) << state();
    }
    ASSERT_TRUE(wait_ready()) << state();
    EXPECT_EQ(Bytes(m.mem.ram + 0x055F, m.mem.ram + 0x055F + keys.size()), keys);
    EXPECT_EQ(box.ram(0x055D), 0);  // no key text being played out
    // BASIC lists them, and F1 types its text again.
    type("{CLR}KEY\n");
    ASSERT_TRUE(wait_ready()) << state();
    const std::string s = screen();
    for (const char* line : {"key 1,\"graphic\"", "key 2,\"dload\"+chr$(34)", "key 3,\"directory\"+chr$(13)",
                             "key 4,\"scnclr\"+chr$(13)", "key 5,\"dsave\"+chr$(34)", "key 6,\"run\"+chr$(13)",
                             "key 7,\"list\"+chr$(13)", "key 8,\"help\"+chr$(13)"})
        EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << state();
    type("{F1}");
    EXPECT_TRUE(wait_for("\ngraphic", 20)) << state();
}

// cc65's plus4 start-up code stores main's return value (or exit's
// argument) into ST ($90) on the way back to BASIC, where ST shows it.
TEST_F(ConioTest, ReturnCodeIsLeftInStatus) {
    struct Case {
        uint8_t code;
        bool by_exit;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{42, true}, Case{128, false}, Case{255, true}}) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << (c.by_exit ? " through exit()" : " from main"));
        box.type_pc("{CLR}");
        m.mem.ram[0x0340] = c.code;
        m.mem.ram[0x0341] = c.by_exit;
        start("exitcode");
        ASSERT_TRUE(wait_ready()) << state();
        EXPECT_EQ(box.ram(0x90), c.code) << state();
        type("PRINT ST\n");
        ASSERT_TRUE(wait_ready()) << state();
        EXPECT_EQ(row(box.cursor_row() - 2), " " + std::to_string(c.code) + std::string(39 - std::to_string(c.code).size(), ' '))
            << state();
    }
}

}  // namespace
}  // namespace compat
