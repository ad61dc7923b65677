// Dialogs, boxes and the speed line: the name field's input rules, the media,
// joystick and delete dialogs, and the speed limit with its display.
#include "filemanager/fm_internal.h"
#include "fm_fixture.h"

namespace {

using DialogTest = FileManagerTest;

// A script that ends inside the dialog leaves the field on screen, so its text and cursor can be
// read after run() returns. The next run() enters the file manager afresh, and the new {F2} starts
// with an empty field.
class NameFieldTest : public FileManagerTest {
protected:
    // Both column bounds are inclusive and trailing blanks are kept, so expected texts must be
    // padded to exactly eight characters.
    std::string field() const { return cells(6, 28, 35); }
};

TEST_F(NameFieldTest, TakesDigitRowAndLetterKeysUpToEightCharacters) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"QWERTYUIOP", "QWERTYUI"},          // a ninth character is ignored
        {"qwe", "QWE     "},                 // letters are always upper case
        {"*!=a b", "8!AB    "},              // Shift+8 gives 8; "=" and space are ignored
        {"1234567890-", "12345678"},
        {"90-()_", "90-()_  "},
        {"@#$%^&", "@#$%^&  "},
        {"AB{BACKSPACE}C", "AC      "},
        {"{BACKSPACE}X", "X       "},        // Backspace in an empty field: nothing
        {"A.,/;'[]`\\{KP5}{TAB}{F1}", "A       "},  // punctuation, keypad and other keys
    };
    for (const auto& c : cases) {
        host.type(std::string("{F2}") + c.typed);
        EXPECT_FALSE(run());
        EXPECT_EQ(cells(4, 25, 38), "ENTER FILENAME");
        EXPECT_EQ(field(), c.shown) << c.typed;
        // The cursor stands just after the last character: "AC" gives length 2 and column 30,
        // while a full field puts it at column 36, one cell past the field.
        const int length = static_cast<int>(std::string(c.shown).find_last_not_of(' ') + 1);
        EXPECT_TRUE(host.text.cursor_visible);
        EXPECT_EQ(host.text.cursor_row, 6);
        EXPECT_EQ(host.text.cursor_col, 28 + length) << c.typed;
    }
    host.type("{F2}X{ESC}");
    EXPECT_FALSE(run());
    EXPECT_FALSE(host.text.cursor_visible);
}

TEST_F(NameFieldTest, EnterCreatesTheFileEscAndTheRightButtonCancel) {
    host.type("{F2}save1\n");
    host.type("{F2}save2{ESC}");
    // No {ESC} here: the right-button click that follows must close the field, otherwise the next
    // {F2} and "save4" would still go to this one.
    host.type("{F2}save3");
    host.click(6, 30, 2);
    host.type("{F2}save4");
    host.click(6, 30, 1);                    // the left button does nothing in the field
    host.type("\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(exists("SAVE1.PRG"));
    EXPECT_FALSE(exists("SAVE2.PRG"));
    EXPECT_FALSE(exists("SAVE3.PRG"));
    EXPECT_TRUE(exists("SAVE4.PRG"));
}

TEST_F(NameFieldTest, AnEmptyNameCreatesNoFile) {
    host.type("{F2}\n{F5}\n\n{F5}\n{RIGHT}\n");
    EXPECT_FALSE(run());
    // The fixture makes a new, empty directory for each test, so any entry found here was created
    // by the script.
    for (const auto& e : std::filesystem::directory_iterator(dir)) ADD_FAILURE() << "created " << e.path();
}

TEST_F(DialogTest, MediaDialogRemembersTheLastChoice) {
    host.type("{F5}one\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(6, 28, 36), "DISK TAPE");
    EXPECT_EQ(attr(6, 28), 0x70);            // DISK first
    EXPECT_EQ(attr(6, 33), 0x07);
    // A wrap past TAPE would land on DISK and create ONE.D64 instead of ONE.CTF.
    host.type("{F5}one\n{RIGHT}{RIGHT}\n");  // no wrap past TAPE
    // The script stops with the media dialog open, so its colours show which option is
    // preselected; TWO is not created until a later run.
    host.type("{F5}two\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(exists("ONE.CTF"));
    EXPECT_EQ(attr(6, 33), 0x70);            // TAPE again
    EXPECT_EQ(attr(6, 36), 0x70);
    EXPECT_EQ(attr(6, 28), 0x07);
    host.type("{F5}two\n");
    // DISK covers columns 28-31 and TAPE 33-36, so column 32 is the gap. If this click chose TAPE,
    // TWO.D64 would not appear.
    host.click(6, 32);                       // between the options: nothing
    host.click(6, 30);                       // DISK, taken at once
    host.type("{F5}three\n{ESC}");           // cancelled: nothing
    EXPECT_FALSE(run());
    EXPECT_TRUE(exists("TWO.D64"));
    EXPECT_FALSE(exists("THREE.D64"));
    EXPECT_FALSE(exists("THREE.CTF"));
}

TEST_F(DialogTest, JoystickDialogRefusesTwoSticksOnOnePort) {
    joystick_set_modes(m, kJoyPort1, kJoyPort2);
    // 0x4D holds 2 in bits 5-7, 3 in bits 2-4 and 1 in bits 0-1. The checks below build the byte
    // the same way, with joystick 1 shifted by 5 and joystick 2 by 2.
    m.host_config = 0x4D;  // sound mode 1 stays in bits 0-1
    host.type("{F3}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(4, 11, 56), "JOYSTICK1:  KEYS1  KEYS2  PORT1  PORT2  NONE  ");
    EXPECT_EQ(cells(6, 11, 56), "JOYSTICK(S) MUST BE CENTERED FOR CALIBRATION  ");
    EXPECT_EQ(cells(8, 32, 33), "OK");
    EXPECT_EQ(attr(4, 37), 0x70);            // PORT1 on row 4
    EXPECT_EQ(attr(5, 44), 0x70);            // PORT2 on row 5
    EXPECT_EQ(attr(4, 44), 0x07);

    host.type("{F3}{DOWN}{LEFT}\n");         // joystick 2 to PORT1 too: refused, the dialog stays
    EXPECT_FALSE(run());
    EXPECT_EQ(m.host_config, 0x4D);
    // The refused choice stays highlighted in the dialog although the stored configuration is
    // unchanged.
    EXPECT_EQ(attr(5, 37), 0x70);
    EXPECT_EQ(cells(8, 32, 33), "OK");

    // Joystick 2 goes from PORT2 to NONE and the second {RIGHT} must stay there; joystick 1 goes
    // from PORT1 over KEYS2 to KEYS1.
    host.type("{F3}{DOWN}{RIGHT}{RIGHT}{UP}{LEFT}{LEFT}\n");  // 2: NONE (no wrap); 1: KEYS1
    EXPECT_FALSE(run());
    EXPECT_EQ(m.joysticks.mode[0], kJoyKeys1);
    EXPECT_EQ(m.joysticks.mode[1], kJoyNone);
    EXPECT_EQ(m.host_config, 0x01 | kJoyKeys1 << 5 | kJoyNone << 2);

    // Four steps lead from KEYS1 to NONE and the fifth must not wrap. Joystick 2 is already NONE,
    // so the rule against sharing does not cover NONE.
    host.type("{F3}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}\n");  // both NONE: accepted
    EXPECT_FALSE(run());
    EXPECT_EQ(m.joysticks.mode[0], kJoyNone);
    EXPECT_EQ(m.host_config, 0x01 | kJoyNone << 5 | kJoyNone << 2);

    host.type("{F3}");
    // The row picks the joystick and the column its mode. Unlike in the media dialog, a click on
    // an option only selects it, so the dialog stays open until OK.
    host.click(5, 31);                       // joystick 2: KEYS2
    host.click(4, 25);                       // joystick 1: KEYS1
    host.click(8, 31);                       // OK
    EXPECT_FALSE(run());
    EXPECT_EQ(m.joysticks.mode[0], kJoyKeys1);
    EXPECT_EQ(m.joysticks.mode[1], kJoyKeys2);
    EXPECT_EQ(m.host_config, 0x01 | kJoyKeys1 << 5 | kJoyKeys2 << 2);

    host.type("{F3}{RIGHT}{ESC}{F3}{RIGHT}");
    host.click(12, 12, 2);                   // cancelled both ways
    EXPECT_FALSE(run());
    EXPECT_EQ(m.joysticks.mode[0], kJoyKeys1);
}

TEST_F(DialogTest, DeleteAsksWithNoFirst) {
    write("A.PRG", prg(0x1001, 1));
    write("B.PRG", prg(0x1001, 1));
    host.type(keys_to("A.PRG") + "{F8}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(3, 30, 35), "DELETE");
    EXPECT_EQ(cells(4, 26, 38), "ARE YOU SURE?");
    EXPECT_EQ(cells(6, 29, 34), "YES NO");
    EXPECT_EQ(attr(6, 33), 0x70);
    EXPECT_EQ(attr(6, 29), 0x07);
    // Each of these must leave the highlight on A.PRG, because the names are not looked up again
    // before the {F8}{LEFT} that finally deletes it.
    host.type("{F8}\n{DELETE}{RIGHT}\n{F8}{ESC}");   // NO, NO, cancelled
    host.type("{DELETE}");
    // NO covers columns 33-34, so the clickable area reaches beyond the word, as it does for YES
    // below at column 28.
    host.click(6, 36);                            // NO by click
    EXPECT_FALSE(run());
    EXPECT_TRUE(exists("A.PRG"));
    host.type("{F8}{LEFT}\n");
    EXPECT_FALSE(run());
    EXPECT_FALSE(exists("A.PRG"));
    // The rows have moved up after the deletion, so keys_to reads the directory again before
    // counting steps.
    host.type(keys_to("B.PRG") + "{DELETE}");
    host.click(6, 28);                            // YES by click
    EXPECT_FALSE(run());
    EXPECT_FALSE(exists("B.PRG"));
}

TEST_F(DialogTest, SpeedLimitStepsAndItsDisplay) {
    // From 24 up by one until 32, then by two.
    const struct {
        uint16_t slots;
        const char* shown;
    } steps[] = {{25, "104.2"}, {26, "108.3"}, {27, "112.5"}, {28, "116.7"}, {29, "120.8"},
                 {30, "125.0"}, {31, "129.2"}, {32, "133.3"}, {34, "141.7"}};
    // Large counts make the restart visible: after each accepted step both must read 1.
    m.cycle_count = 24000;
    m.tick_count = 1000;
    // The limit carries over from one run to the next, so the order of the table matters. The
    // display is slots / 24 in percent: 25 slots give 104.2 and 34 give 141.7.
    for (const auto& s : steps) {
        host.type(".");
        EXPECT_FALSE(run());
        EXPECT_EQ(m.slots_per_tick, s.slots);
        EXPECT_EQ(cells(1, 65, 79), std::string("LIMIT < ") + s.shown + "%>");
        EXPECT_EQ(m.tick_count, 1u);         // restart_statistics
        EXPECT_EQ(m.cycle_count, 1u);
    }
    // The measured speed after the restart: 1000 x 1 slot / (24 x 1 tick) tenths.
    EXPECT_EQ(cells(0, 65, 78), "SPEED     4.2%");
    // The shifted keys act like "." and ",": 34 goes to 36, then 34, then 32.
    host.type(">,<");                        // 34 + 2, then - 2 twice
    EXPECT_FALSE(run());
    EXPECT_EQ(m.slots_per_tick, 32);
}

TEST_F(DialogTest, SpeedLimitStaysWithinItsRange) {
    m.slots_per_tick = 1;
    host.type(",<");
    EXPECT_FALSE(run());
    EXPECT_EQ(m.slots_per_tick, 1);
    EXPECT_EQ(cells(1, 65, 79), "LIMIT <   4.2%>");
    // The steps in these tests fit a sixteenth of the current value, rounded down: 1480 / 16 gives
    // 92, and 1572 / 16 gives 98.
    m.slots_per_tick = 1480;                 // + 92 = 1572: the largest value
    host.type(".");
    EXPECT_FALSE(run());
    EXPECT_EQ(m.slots_per_tick, 1572);
    EXPECT_EQ(cells(1, 65, 79), "LIMIT <6550.0%>");
    // 5 serves as a marker: a restart would set the count to 1.
    m.tick_count = 5;
    host.type(".");                          // 1572 + 98 would show beyond 6553.5 %: refused
    EXPECT_FALSE(run());
    EXPECT_EQ(m.slots_per_tick, 1572);
    EXPECT_EQ(m.tick_count, 5u);             // nothing restarted
    // One step up and two down: 21, 20, 19.
    m.slots_per_tick = 20;
    host.click(1, 79);                       // ">"
    host.click(1, 71);                       // "<"
    host.click(1, 71);
    EXPECT_FALSE(run());
    EXPECT_EQ(m.slots_per_tick, 19);
}

TEST(SpeedLineFormat, TenthsFillFourCellsAPointADigit) {
    const struct {
        uint32_t tenths;
        const char* text;
    } cases[] = {{1000, " 100.0%"}, {1008, " 100.8%"}, {42, "   4.2%"}, {5, "    .5%"},
                 {0, "    .0%"}, {65500, "6550.0%"}, {10, "   1.0%"}};
    for (const auto& c : cases) {
        char out[8];
        fm::format_tenths(c.tenths, out);
        EXPECT_STREQ(out, c.text) << c.tenths;
    }
    Machine m{};
    m.cycle_count = 1000;
    m.tick_count = 0;                        // no tick yet: no division
    EXPECT_EQ(fm::measured_speed_tenths(m), 0u);
    // 100.0 % is 24 slots a tick: 1000 x slots / (24 x ticks) tenths
    m.tick_count = 24;                       // 1,000,000 / 576 = 1736.1
    EXPECT_EQ(fm::measured_speed_tenths(m), 1736u);
    m.cycle_count = 24000;
    m.tick_count = 1000;
    EXPECT_EQ(fm::measured_speed_tenths(m), 1000u);
    m.cycle_count = 3;
    m.tick_count = 250;                      // 3000 / 6000 = 0.5: halves round up
    EXPECT_EQ(fm::measured_speed_tenths(m), 1u);
}

TEST_F(DialogTest, HelpAndMessageBoxesWaitForAKeyOrAClick) {
    host.type("{F1}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(4, 4, 26), "\"F1\" invokes this text.");
    EXPECT_EQ(cells(5, 4, 61), "\"F2\" (\"Save Basic\") saves a standard program (it starts at");
    EXPECT_EQ(cells(18, 4, 41), "Left mouse button activates menu item.");
    // Where char is signed, this cell would compare as a negative number without the cast and
    // never equal 0xC9.
    EXPECT_EQ(static_cast<uint8_t>(cells(3, 2, 2)[0]), 0xC9);   // the box's corners
    EXPECT_EQ(static_cast<uint8_t>(cells(19, 63, 63)[0]), 0xBC);
    host.type("{F1}");
    // This cell lies below the box, whose last row is 19, so a click need not hit the box to close
    // it.
    host.click(20, 20);
    EXPECT_FALSE(run());
    // These columns lie left of the panel's frame at column 7, so they are blank only if the box
    // was erased and not merely overdrawn by the panel.
    EXPECT_EQ(cells(4, 2, 6), "     ");       // the panel is back
    EXPECT_EQ(panel_name(0), "[C:]");
}

}  // namespace
