// The panel's actions on files, RAM and the devices: program loads, Save
// BASIC, new media, associations with devices 1, 8 and 9, deleting, and
// freezing and restoring snapshots.
#include <sys/stat.h>

#include <cstring>

#include "fm_fixture.h"
#include "snapshot/snapshot.h"
#include "tape/tape.h"

namespace {

using ActionTest = FileManagerTest;

// Scripts key presses and clicks for the panel, lets run() work through them, then checks the
// machine, the drawn cells and the files of a scratch directory. run() gives true when the panel
// was left for the emulation and false when the input ended inside it. Tests that call it
// repeatedly build on the highlight, attachments and RAM left by the step before, so their steps
// cannot be reordered. AssociationTest adds readers for two places where an association shows: the
// device mark of a table row and the unit in the title.
uint16_t word(const Machine& m, uint16_t a) { return static_cast<uint16_t>(m.mem.ram[a] | m.mem.ram[a + 1] << 8); }

// Each address holds a little-endian word that must point just past the last loaded byte: 200
// bytes at $1001 give $1001 + $C8 = $10C9.
void expect_end_pointers(const Machine& m, uint16_t value) {
    for (uint16_t a : {0x2D, 0x2F, 0x31, 0x9D}) EXPECT_EQ(word(m, a), value) << "pointer at $" << std::hex << a;
}

class AssociationTest : public FileManagerTest {
protected:
    // Reads the directory again first, so the mark reflects the associations of this moment. It is
    // taken as exactly two characters, without relying on a terminating zero, and "missing" cannot
    // be mistaken for one.
    std::string mark(const std::string& name) {
        read_directory(m);
        const int r = table_row(name);
        if (r < 0) return "missing";
        return std::string(m.directory_table.rows[r].device_mark, 2);
    }
    std::string title_unit() const {
        const DirectoryTable& t = m.directory_table;
        // The path is centred in 71 columns with the unit to its left: a path of 11 characters
        // starts at column 30, its unit in columns 27 and 28.
        const int start = (71 - t.current_path_length) / 2;
        return cells(0, start - 3, start - 2);
    }
};

TEST_F(ActionTest, EnterOnAProgramLoadsItAndGoesBackToTheEmulation) {
    write("PROG.PRG", prg(0x1001, 200));
    std::vector<uint8_t> inner = prg(0x1001, 40, 9);
    write("GAME.P07", c64file("GAME", inner));
    host.type(keys_to("PROG.PRG") + "\n");
    EXPECT_TRUE(run());
    EXPECT_EQ(m.mem.ram[0x1001], 1);
    EXPECT_EQ(m.mem.ram[0x1001 + 199], 200);
    expect_end_pointers(m, 0x10C9);
    EXPECT_FALSE(m.frontend_active);

    // The second program is shorter, so the pointers have to come down from $10C9 to $1029; values
    // left by the first load would fail.
    host.type(keys_to("GAME.P07") + "\n");
    EXPECT_TRUE(run());
    EXPECT_EQ(m.mem.ram[0x1001], 9);
    EXPECT_EQ(m.mem.ram[0x1001 + 39], 48);
    expect_end_pointers(m, 0x1029);
}

TEST_F(ActionTest, EnterOnOtherFilesDoesNothing) {
    write("DATA.S00", c64file("DATA", {1, 2}));
    write("ONE.PRG", {0x01});                 // no complete address word
    // A copy of the whole machine lets the comparison below cover all of RAM, not just the likely
    // load addresses.
    const Machine before = m;
    host.type(keys_to("DATA.S00") + "\n" + keys_to("ONE.PRG") + "\n");
    EXPECT_FALSE(run());                      // still in the panel
    EXPECT_EQ(0, std::memcmp(m.mem.ram, before.mem.ram, kRamSize));
}

TEST_F(ActionTest, SaveBasicWritesTheStartPointerAndTheProgram) {
    m.mem.ram[0x2B] = 0x01;
    m.mem.ram[0x2C] = 0x10;
    // The end pointer is exclusive: with $1001 to $1003 the bytes $AA and $BB are saved and $CC at
    // $1003 is not.
    m.mem.ram[0x2D] = 0x03;
    m.mem.ram[0x2E] = 0x10;
    m.mem.ram[0x1001] = 0xAA;
    m.mem.ram[0x1002] = 0xBB;
    m.mem.ram[0x1003] = 0xCC;
    write("PROG.PRG", {9, 9, 9, 9, 9, 9});    // overwritten without a question
    host.type("{F2}prog\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(read("PROG.PRG"), (std::vector<uint8_t>{0x01, 0x10, 0xAA, 0xBB}));
    EXPECT_GE(table_row("PROG.PRG"), 0);      // the directory was read again

    m.mem.ram[0x2D] = 0x00;                   // end below the start: the address alone
    host.type("{F2}back\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(read("BACK.PRG"), (std::vector<uint8_t>{0x01, 0x10}));
}

TEST_F(ActionTest, NewMediaAreAnUnformattedDiskAndAnEmptyTape) {
    // The first box takes the preselected medium, the disk; the second needs one step right to
    // reach the tape.
    host.type("{F5}blank\n\n{F5}tape\n{RIGHT}\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(read("BLANK.D64"), std::vector<uint8_t>(174848, 0));
    // Three little-endian words: 0, current block 1, and the block count plus one, so 1 means no
    // blocks.
    EXPECT_EQ(read("TAPE.CTF"), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0}));
}

TEST_F(AssociationTest, F7AttachesATapeImageToDevice1) {
    write("A.CTF", {0, 0, 1, 0, 1, 0});
    write("B.CTF", {0, 0, 1, 0, 1, 0});
    host.type(keys_to("A.CTF") + "{F7}");
    EXPECT_FALSE(run());
    EXPECT_TRUE(tape_image_attached(m));
    EXPECT_EQ(mark("A.CTF"), "01");
    EXPECT_EQ(cells(2 + table_row("A.CTF"), 8, 9), "01");
    host.type(keys_to("B.CTF") + "{F7}");     // a second tape replaces the first
    EXPECT_FALSE(run());
    EXPECT_EQ(mark("A.CTF"), "**");
    EXPECT_EQ(mark("B.CTF"), "01");
    host.type("{F7}");                        // on the attached one: detached
    EXPECT_FALSE(run());
    EXPECT_FALSE(tape_image_attached(m));
    EXPECT_EQ(mark("B.CTF"), "**");
}

// Unlike a read-only disk image, which is attached write-protected, a read-only tape image is
// refused altogether.
TEST_F(AssociationTest, AReadOnlyTapeCannotBeAttached) {
    write("RO.CTF", {0, 0, 1, 0, 1, 0});
    chmod((dir / "RO.CTF").c_str(), 0444);     // read-only to the host file services, whoever runs
    host.type(keys_to("RO.CTF") + "{F7}");
    EXPECT_FALSE(run());
    EXPECT_FALSE(tape_image_attached(m));
    EXPECT_EQ(mark("RO.CTF"), "**");
}

TEST_F(AssociationTest, F7MovesDiskImagesBetweenUnitsAndTheTitleFollows) {
    std::vector<uint8_t> d64(174848, 0);
    // 91392 is sector 18/0: 17 tracks of 21 sectors, 357 * 256. Byte $90 begins the disk name, so
    // one letter there tells which image a drive holds.
    d64[91392 + 0x90] = 'X';
    write("X.D64", d64);
    d64[91392 + 0x90] = 'Y';
    write("Y.D64", d64);
    EXPECT_FALSE(run());
    EXPECT_EQ(title_unit(), "U8");
    host.type(keys_to("X.D64") + "{F7}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(6, 29, 35), "*  8  9");
    EXPECT_EQ(cells(5, 29, 35), "DEVICE?");
    EXPECT_EQ(attr(6, 31), 0x70);             // "8" first
    host.type("{F7}\n");                      // X to drive 8
    EXPECT_FALSE(run());
    EXPECT_TRUE(drive_has_image(m, 0));
    EXPECT_EQ(m.drives[0].image.bam[0x90], 'X');
    EXPECT_EQ(mark("X.D64"), "08");
    EXPECT_EQ(title_unit(), "U9");
    // Choosing another unit is a move: drive 8 must end up empty, or the same image would sit in
    // both drives.
    host.type("{F7}{RIGHT}\n");               // X from 8 to 9
    EXPECT_FALSE(run());
    EXPECT_FALSE(drive_has_image(m, 0));
    EXPECT_EQ(m.drives[1].image.bam[0x90], 'X');
    EXPECT_EQ(mark("X.D64"), "09");
    EXPECT_EQ(title_unit(), "U8");
    host.type(keys_to("Y.D64") + "{F7}\n");   // Y to 8: both units have one
    EXPECT_FALSE(run());
    EXPECT_EQ(m.drives[0].image.bam[0x90], 'Y');
    // The title names the lowest unit without an image; "*" means neither is free.
    EXPECT_EQ(title_unit(), "U*");
    host.type(keys_to("X.D64") + "{F7}{LEFT}{LEFT}\n");  // X off drive 9
    EXPECT_FALSE(run());
    EXPECT_FALSE(drive_has_image(m, 1));
    EXPECT_EQ(mark("X.D64"), "**");
    EXPECT_EQ(title_unit(), "U9");
    host.type(keys_to("Y.D64") + "{F7}{ESC}" + "{F7}{RIGHT}{RIGHT}{RIGHT}");  // cancelled, then no wrap
    // The "*" is drawn in column 29, so this also checks that the blank beside it belongs to the
    // choice. A click decides without Enter.
    host.click(6, 28);                        // "*": Y off drive 8
    EXPECT_FALSE(run());
    EXPECT_FALSE(drive_has_image(m, 0));
    EXPECT_EQ(title_unit(), "U8");
}

TEST_F(AssociationTest, DetachingOneUnitLeavesTheOtherUnitsFilesOpen) {
    write("X.D64", std::vector<uint8_t>(174848, 0));
    write("Y.D64", std::vector<uint8_t>(174848, 0));
    ASSERT_TRUE(drive_attach_image(m, 0, "X.D64"));
    ASSERT_TRUE(drive_attach_image(m, 1, "Y.D64"));
    // A reference into the machine, not a copy, so the checks after run() see what the detach did
    // to the live slot.
    ChannelSlot& open_on_9 = m.drives[1].slot[0];
    open_on_9.is_open = true;                 // a file the program has open on drive 9
    open_on_9.sa = 2;
    host.type(keys_to("X.D64") + "{F7}{LEFT}\n");  // X off drive 8
    EXPECT_FALSE(run());
    EXPECT_FALSE(drive_has_image(m, 0));
    EXPECT_TRUE(drive_has_image(m, 1));
    EXPECT_TRUE(open_on_9.is_open);
    EXPECT_EQ(open_on_9.sa, 2);
}

TEST_F(AssociationTest, AReadOnlyDiskIsAttachedWriteProtected) {
    write("RO.D64", std::vector<uint8_t>(174848, 0));
    chmod((dir / "RO.D64").c_str(), 0444);
    host.type(keys_to("RO.D64") + "{F7}\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(drive_has_image(m, 0));
    EXPECT_TRUE(m.drives[0].image.write_protect);
    EXPECT_EQ(mark("RO.D64"), "08");
}

TEST_F(AssociationTest, TheMarkFollowsOnlyTheDirectoryThatHoldsTheImage) {
    make_dir("SUB");
    write("X.D64", std::vector<uint8_t>(174848, 0));
    // Name and contents are the same in both places, so only the directory can tell the attached
    // image from its copy.
    std::filesystem::copy_file(dir / "X.D64", dir / "SUB" / "X.D64");
    host.type(keys_to("X.D64") + "{F7}\n");
    EXPECT_FALSE(run());
    host.type(keys_to("SUB") + "\n");
    EXPECT_FALSE(run());
    EXPECT_NE(std::string(m.directory_table.current_path).find("SUB\\"), std::string::npos);
    EXPECT_EQ(mark("X.D64"), "**");           // another file of the same name
}

TEST_F(AssociationTest, OnlyUnattachedFilesCanBeDeleted) {
    make_dir("SUB");
    write("A.PRG", prg(0x1001, 1));
    write("B.PRG", prg(0x1001, 1));
    write("X.D64", std::vector<uint8_t>(174848, 0));
    host.type(keys_to("X.D64") + "{F7}\n{F8}");  // attached: no question
    EXPECT_FALSE(run());
    EXPECT_NE(cells(4, 26, 38), "ARE YOU SURE?");
    host.type(keys_to("SUB") + "{F8}");
    EXPECT_FALSE(run());
    EXPECT_NE(cells(4, 26, 38), "ARE YOU SURE?");
    EXPECT_TRUE(exists("SUB"));

    // Deleting moves the highlight up by a row.
    host.type(keys_to("B.PRG") + "{F8}{LEFT}\n");
    EXPECT_FALSE(run());
    EXPECT_FALSE(exists("B.PRG"));
    EXPECT_EQ(panel_name(highlighted_line()), "A");
}

TEST_F(AssociationTest, DeletingWithAScrolledWindowMovesTheWindow) {
    for (int i = 0; i < 30; ++i) write("F" + std::to_string(100 + i) + ".PRG", prg(0x1001, 1));
    host.type("{PGDN}{DOWN}{DOWN}{F8}{LEFT}\n");  // top 11 (the last page), row 2
    EXPECT_FALSE(run());
    // 31 entries are left and the window shows 21, so the last page now starts at 10. With the row
    // still 2, the highlight goes from entry 13 to entry 12, the one above the deleted file.
    EXPECT_EQ(m.file_manager.panel.top, 10);
    EXPECT_EQ(m.file_manager.panel.row, 2);
    EXPECT_EQ(m.directory_table.count, 31);
}

TEST_F(ActionTest, F4OffersTheHighlightedSnapshotsNameAndEnterRestoresIt) {
    // Three bytes are no snapshot; only the name matters here, and freezing has to replace the
    // contents.
    write("GAME.C2F", {1, 2, 3});
    m.mem.ram[0x3000] = 0x5A;
    host.type(keys_to("GAME.C2F") + "{F4}");
    EXPECT_FALSE(run());
    EXPECT_EQ(cells(6, 28, 35), "GAME    ");
    host.type("{F4}\n");
    EXPECT_FALSE(run());
    EXPECT_EQ(read("GAME.C2F").size(), kSnapshotBytes);
    // RAM is stored from address 2 onwards behind 52 bytes, so address a is at file offset 52 + a
    // - 2.
    EXPECT_EQ(read("GAME.C2F")[52 + 0x3000 - 2], 0x5A);

    m.mem.ram[0x3000] = 0;
    host.type("\n");                          // Enter on GAME.C2F: restored, back to the emulation
    EXPECT_TRUE(run());
    EXPECT_EQ(m.mem.ram[0x3000], 0x5A);

    write("BAD.C2F", std::vector<uint8_t>(kSnapshotBytes, 0));  // version 0
    // 7 differs from both the frozen $5A and the zeros in BAD.C2F, so even a partial restore would
    // show.
    m.mem.ram[0x3000] = 7;
    host.type(keys_to("BAD.C2F") + "\n");
    EXPECT_TRUE(run());                       // left, the machine unchanged
    EXPECT_EQ(m.mem.ram[0x3000], 7);
}

}  // namespace
