// The file panel: its screen, the highlight and navigation, Enter on drives
// and directories, clicks, the charset toggle, leaving, the overflow box.
#include <cstring>

#include "fm_fixture.h"

namespace {

using PanelTest = FileManagerTest;

// The panel's frame lines as the user sees them.
const char kTitles[] = "║D#│  FileName  │   Size   │    CBM Information     ║";
const char kBottom[] = "╚══╧════════════╧══════════╧════════════════════════╝";
const char kBar[] = "1Help   2SaveBs 3Joys   4Freeze 5New    6       7Assoc. 8Delete 9CBM 1  10Quit";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

TEST_F(PanelTest, ScreenShowsTheTableInItsColumns) {
    make_dir("SUB");
    write("GAME.PRG", prg(0x1001, 10));
    write("EMPTY.PRG", {});                       // empty files are not listed
    std::vector<uint8_t> d64(174848, 0);
    const char disk_name[] = "HELLO";             // PETSCII $48 $45 ...
    std::memcpy(d64.data() + 91536, disk_name, 5);
    write("DISK.D64", d64);
    write("DATA.S00", c64file("SEQFILE", {1, 2, 3}));
    m.cycle_count = 24000;                        // 24 slots per tick: 100.0 %
    m.tick_count = 1000;
    EXPECT_FALSE(run());

    const std::vector<std::string> rows = lines_of(screen());
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[1], "       " + std::string(kTitles) + "     LIMIT < 100.0%>");
    EXPECT_EQ(rows[23], "       " + std::string(kBottom));
    EXPECT_EQ(rows[24], kBar);
    EXPECT_EQ(cells(0, 65, 78), "SPEED   100.0%");
    EXPECT_EQ(rows[3].substr(0, 12), "       ║**");
    EXPECT_EQ(cells(2, 7, 59), "\xBA  \xB3[C:]        \xB3          \xB3                        \xBA");

    // The title: the path in inverse video, centred, "U8" three cells before it.
    const DirectoryTable& t = m.directory_table;
    const std::string path(t.current_path, t.current_path_length);
    const int start = (71 - static_cast<int>(path.size())) / 2;
    EXPECT_EQ(cells(0, start, start + static_cast<int>(path.size()) - 1), path);
    EXPECT_EQ(cells(0, start - 3, start - 2), "U8");
    EXPECT_EQ(attr(0, start), 0x70);
    EXPECT_EQ(attr(0, start - 3), 0x70);
    EXPECT_EQ(attr(0, 7), 0x07);
    // Titles in cyan (shown white), the frame light grey.
    EXPECT_EQ(attr(1, 12), 0x03);
    EXPECT_EQ(attr(1, 10), 0x07);

    // Rows: drive, "..", directory, then D64 before PRG before S00.
    EXPECT_EQ(panel_name(0), "[C:]");
    EXPECT_EQ(panel_name(1), "..");
    EXPECT_EQ(panel_name(2), "SUB");
    EXPECT_EQ(cells(5, 11, 22), "DISK     D64");
    EXPECT_EQ(cells(6, 11, 22), "GAME     PRG");
    EXPECT_EQ(cells(7, 11, 22), "DATA     S00");
    EXPECT_EQ(panel_name(6), "");
    EXPECT_EQ(cells(6, 24, 33), "        12");          // right-aligned size
    EXPECT_EQ(cells(4, 24, 33), "          ");          // directories show none
    EXPECT_EQ(cells(2, 8, 9), "  ");
    EXPECT_EQ(cells(6, 8, 9), "**");

    // The info column in the machine font: PETSCII through character set 1.
    EXPECT_EQ(attr(6, 35), 0x0F);
    EXPECT_EQ(cells(6, 53, 55), "\x10\x12\x07");       // "PRG"
    EXPECT_EQ(cells(7, 35, 41), "\x13\x05\x11\x06\x09\x0C\x05");  // "SEQFILE"
    EXPECT_EQ(cells(7, 53, 55), "\x13\x05\x11");       // "SEQ"
    EXPECT_EQ(cells(5, 35, 39), "\x08\x05\x0C\x0C\x0F");  // "hello"
    EXPECT_EQ(static_cast<uint8_t>(cells(5, 40, 40)[0]), 0x60);  // $A0 padding of the zero name bytes

    // F-key bar colours: number, label, gap; F10 has two number cells.
    EXPECT_EQ(attr(24, 0), 0x07);
    EXPECT_EQ(attr(24, 1), 0x70);
    EXPECT_EQ(attr(24, 6), 0x70);
    EXPECT_EQ(attr(24, 7), 0x07);
    EXPECT_EQ(attr(24, 73), 0x07);
    EXPECT_EQ(attr(24, 74), 0x70);

    // The highlight starts on the last drive row; it swaps the colour bits of
    // columns 8-58 and keeps the intensity of the info cells.
    EXPECT_EQ(highlighted_line(), 0);
    EXPECT_EQ(attr(2, 8), 0x70);
    EXPECT_EQ(attr(2, 58), 0x78);
    EXPECT_EQ(attr(2, 7), 0x07);
    EXPECT_EQ(attr(2, 59), 0x07);
}

struct NavCase {
    const char* keys;
    uint16_t top;
    uint8_t row;
};

TEST_F(PanelTest, NavigationKeysMoveTheWindowAndTheHighlight) {
    // 60 rows: the drive, "..", 58 programs.
    for (int i = 0; i < 58; ++i) write("F" + std::to_string(100 + i) + ".PRG", prg(0x1001, 1));
    const NavCase cases[] = {
        {"{END}", 39, 20},
        {"{END}{DOWN}", 39, 20},            // the last row stays
        {"{END}{PGUP}", 18, 20},
        {"{END}{PGUP}{PGUP}", 0, 20},
        {"{END}{PGUP}{PGUP}{PGUP}", 0, 0},
        {"{UP}", 0, 0},
        {"{PGDN}", 21, 0},
        {"{PGDN}{PGDN}", 39, 0},
        {"{PGDN}{PGDN}{PGDN}", 39, 20},
        {"{PGDN}{UP}", 20, 0},              // at the first line the window moves
        {"{DOWN}{DOWN}{DOWN}", 0, 3},
        {"{PGDN}{DOWN}{HOME}", 0, 0},
        {"{KP3}{KP2}", 21, 1},              // keypad keys act like the grey ones
    };
    for (const NavCase& c : cases) {
        m.file_manager.panel = ListWindow{};
        host.type(c.keys);
        EXPECT_FALSE(run());
        EXPECT_EQ(m.file_manager.panel.top, c.top) << c.keys;
        EXPECT_EQ(m.file_manager.panel.row, c.row) << c.keys;
        EXPECT_EQ(highlighted_line(), c.row) << c.keys;
        char first[13];
        row_plain_name(m.directory_table.rows[c.top], first);
        std::string shown = cells(2, 11, 18);
        EXPECT_EQ(std::string(first).substr(0, 4), shown.substr(0, 4)) << c.keys;
    }
}

TEST_F(PanelTest, AMovedHighlightLeavesNoInverseCellsBehind) {
    // The highlight covers the separators too; redrawing the list must give
    // them back their colours (End and Home redraw the list).
    for (int i = 0; i < 40; ++i) write("F" + std::to_string(100 + i) + ".PRG", prg(0x1001, 1));
    for (const char* keys : {"{DOWN}{DOWN}{END}", "{END}{HOME}", "{PGDN}{PGDN}{UP}"}) {
        m.file_manager.panel = ListWindow{};
        host.type(keys);
        EXPECT_FALSE(run());
        EXPECT_EQ(lines_with_stale_colours(m.file_manager.panel.row, 7, 59, 35, 58), 0) << keys;
    }
}

TEST_F(PanelTest, ShortListsStopAtTheirLastRow) {
    write("A.PRG", prg(0x1001, 1));
    write("B.PRG", prg(0x1001, 1));
    for (const char* keys : {"{END}", "{PGDN}", "{DOWN}{DOWN}{DOWN}{DOWN}"}) {
        m.file_manager.panel = ListWindow{};
        host.type(keys);
        EXPECT_FALSE(run());
        EXPECT_EQ(m.file_manager.panel.top, 0) << keys;
        EXPECT_EQ(m.file_manager.panel.row, 3) << keys;  // [C:], "..", A, B
    }
}

TEST_F(PanelTest, F9TogglesTheCharacterSetOfTheInfoColumn) {
    write("GAME.PRG", prg(0x1001, 1));
    host.type("{F9}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(24, 64, 70), "9CBM 2 ");
    EXPECT_EQ(cells(3 + 0, 11, 12), "..");
    EXPECT_EQ(cells(3, 53, 55), "   ");  // ".." has no info
    const int line = table_row("GAME.PRG");
    EXPECT_EQ(cells(2 + line, 53, 55), "\x90\x92\x87");  // "PRG" in set 2
    host.type("{F9}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(24, 64, 70), "9CBM 1 ");
    EXPECT_EQ(cells(2 + line, 53, 55), "\x10\x12\x07");
}

TEST_F(PanelTest, LeavingASubdirectoryHighlightsItsRow) {
    make_dir("ALPHA");
    make_dir("BETA");
    write("X.PRG", prg(0x1001, 1));
    std::filesystem::create_directory(dir / "BETA" / "INNER");
    const std::string start(m.directory_table.current_path, m.directory_table.current_path_length);
    host.type(keys_to("BETA") + "\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(std::string(m.directory_table.current_path), start + "BETA\\");
    EXPECT_EQ(panel_name(1), "..");
    EXPECT_EQ(highlighted_line(), 1);  // the first row after the drives: ".."
    host.type("\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(std::string(m.directory_table.current_path), start);
    EXPECT_EQ(panel_name(highlighted_line()), "BETA");
}

TEST_F(PanelTest, LeavingASubdirectoryOfALongParentShowsItOnTheLastLine) {
    for (int i = 0; i < 25; ++i) make_dir("D" + std::to_string(10 + i));
    host.type(keys_to("D33") + "\n\n");  // into D33, then Enter on its "."
    EXPECT_FALSE(run());
    const int index = table_row("D33");
    ASSERT_EQ(index, 25);
    EXPECT_EQ(m.file_manager.panel.row, 20);
    EXPECT_EQ(m.file_manager.panel.top, index - 20);
    EXPECT_EQ(panel_name(20), "D33");
}

TEST_F(PanelTest, EnterOnTheDriveRowGoesToItsCurrentDirectory) {
    // C: answers with the directory it remembers, as DOS keeps one per drive.
    make_dir("SUB");
    host.type(keys_to("SUB") + "\n{HOME}\n");
    EXPECT_FALSE(run());
    const DirectoryTable& t = m.directory_table;
    EXPECT_NE(std::string(t.current_path).find("SUB\\"), std::string::npos);
    EXPECT_EQ(m.file_manager.panel.row, t.drive_count);  // the first row after the drives
}

TEST_F(PanelTest, EnterOnTheDriveRowLeavesACurrentDirectoryThatWasRemoved) {
    make_dir("SUB");
    host.type(keys_to("SUB") + "\n");
    EXPECT_FALSE(run());
    const std::string sub(m.directory_table.current_path);
    std::filesystem::remove_all(dir / "SUB");  // by another program
    host.type("{HOME}\n");                      // Enter on the drive row
    EXPECT_FALSE(run());
    EXPECT_EQ(std::string(m.directory_table.current_path) + "SUB\\", sub);
}

TEST_F(PanelTest, ClicksOnLinesActAsEnterAndBelowTheListDoNothing) {
    make_dir("SUB");
    host.click(10, 30);                 // below the last row: nothing
    EXPECT_FALSE(run());
    EXPECT_EQ(highlighted_line(), 0);
    const std::string start(m.directory_table.current_path);
    host.click(2 + table_row("SUB"), 40);
    EXPECT_FALSE(run());
    EXPECT_EQ(std::string(m.directory_table.current_path), start + "SUB\\");
    // F9 from the bar; the separator cell before it does nothing.
    host.click(24, 71);
    host.click(24, 66);
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(24, 69, 69), "2");
}

TEST_F(PanelTest, ScrollPanelClicksNavigate) {
    for (int i = 0; i < 40; ++i) write("F" + std::to_string(100 + i) + ".PRG", prg(0x1001, 1));
    const struct {
        int row;
        uint16_t top;
        uint8_t panel_row;
    } clicks[] = {{19, 21, 20}, {3, 0, 0}, {16, 21, 0}, {5, 0, 0}, {12, 0, 1}, {9, 0, 0}};
    for (const auto& c : clicks) {
        host.click(c.row, 66);
        EXPECT_FALSE(run());
        EXPECT_EQ(m.file_manager.panel.top, c.top) << "row " << c.row;
        EXPECT_EQ(m.file_manager.panel.row, c.panel_row) << "row " << c.row;
    }
    host.click(7, 66);  // a separator line of the scroll panel
    host.click(12, 64); // its frame
    EXPECT_FALSE(run());
    EXPECT_EQ(m.file_manager.panel.row, 0);
}

TEST_F(PanelTest, EscF10AndTheRightButtonGoBackToTheEmulation) {
    for (const char* keys : {"{ESC}", "{F10}", ""}) {
        if (*keys) host.type(keys);
        else host.click(12, 40, 2);
        EXPECT_TRUE(run()) << keys;
        EXPECT_FALSE(m.frontend_active);
        EXPECT_FALSE(host.text.shown);
        EXPECT_EQ(m.keyboard.last_key, 0);
        EXPECT_EQ(m.loop_continuation, LoopContinuation::run_slot);
    }
}

TEST_F(PanelTest, LeavingKeepsALockedShiftDownAndLetsKeyJoysticksGo) {
    // The panel gets the keys while it runs: a joystick key let go there
    // must not leave its direction on, and the shift lock must still hold
    // SHIFT for the next key typed in the machine.
    joystick_set_modes(m, kJoyKeys1, kJoyNone);
    for (const char* leave_key : {"{F10}", "{ESC}", ""}) {
        keyboard_set_lock_state(m, kLockShift);
        keyboard_interrupt(m, 0x12);             // E: joystick 1 up, held
        ASSERT_EQ(m.joysticks.port[0], 0xFF & ~kJoyUp);
        host.raw(0x92);                          // E let go in the panel
        if (*leave_key) host.type(leave_key);
        else host.click(12, 40, 2);
        EXPECT_TRUE(run()) << leave_key;
        EXPECT_FALSE(m.keyboard.matrix[kMatrixShift >> 3] & (1u << (kMatrixShift & 7))) << leave_key;
        EXPECT_EQ(m.joysticks.port[0], 0xFF) << leave_key;
    }
}

TEST_F(PanelTest, AButtonHeldOnEntryGivesNoClick) {
    make_dir("SUB");
    host.hold(1);                      // held from the emulation (the left button opens the panel)
    EXPECT_FALSE(run());
    const std::string start(m.directory_table.current_path);
    host.mouse(0, 2 + table_row("SUB"), 40);  // released over a line: no click
    EXPECT_FALSE(run());
    EXPECT_EQ(std::string(m.directory_table.current_path), start);
}

TEST_F(PanelTest, AFullTableShowsTheOverflowBoxOnce) {
    // 1 drive row, "..", 414 files: exactly 416 rows, nothing dropped.
    for (int i = 0; i < 414; ++i) write("F" + std::to_string(1000 + i) + ".PRG", prg(0x1001, 1));
    EXPECT_FALSE(run());
    EXPECT_EQ(m.directory_table.count, 416);
    EXPECT_EQ(cells(8, 12, 55), "DIRECTORY OVERFLOWED - SOME ENTRIES MISSED! ");
    host.type("x");
    EXPECT_FALSE(run());  // entering reads the directory again: the box again, once, then the panel
    EXPECT_EQ(cells(8, 11, 22), "F1004    PRG");
    EXPECT_FALSE(m.directory_table.overflow);
}

}  // namespace
