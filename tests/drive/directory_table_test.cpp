// The DirectoryTable the PC-file drives serve: which files are listed, in
// which order, with which Commodore information and device marks.
#include <sys/stat.h>

#include "drive_fixture.h"
#include "filemanager/directory_table.h"

namespace drive_test {
namespace {

struct DirectoryTableTest : DriveTest {
    // Reads the directory afresh and returns the rows behind the drive rows as NAME.EXT. The table
    // pads names to 8 and extensions to 3 characters with blanks.
    std::vector<std::string> rows() {
        read_directory(m);
        std::vector<std::string> out;
        const DirectoryTable& t = m.directory_table;
        for (uint16_t r = t.drive_count; r < t.count; ++r) {
            std::string name(t.rows[r].name, 8), ext(t.rows[r].ext, 3);
            name.erase(name.find_last_not_of(' ') + 1);
            // For an all-blank extension find_last_not_of gives npos, and npos + 1 is 0, so the
            // whole string is erased and the name is returned without a dot.
            ext.erase(ext.find_last_not_of(' ') + 1);
            out.push_back(ext.empty() ? name : name + "." + ext);
        }
        return out;
    }
    // Searches the table as last read, so read_directory must come first. The names must be given
    // with their padding. The pointer goes into the table, whose rows the next read replaces;
    // nullptr means no such row.
    const DirEntry* row(const char* name8, const char* ext3) {
        const DirectoryTable& t = m.directory_table;
        for (uint16_t r = 0; r < t.count; ++r)
            if (!std::memcmp(t.rows[r].name, name8, 8) && !std::memcmp(t.rows[r].ext, ext3, 3)) return &t.rows[r];
        return nullptr;
    }
};

TEST_F(DirectoryTableTest, GroupsThenNamesAndOnlyTheKnownTypes) {
    // Left out of the result are P0 and P0X (not a letter and two digits), TXT, the empty file and
    // the name with a leading dot.
    for (const char* f : {"Z.CTF", "B.D64", "A1.PRG", "A.PRG", "GAME.P07", "GAME.P0", "GAME.P0X", "SNAP.C2F",
                          "DATA.S00", "NOTE.TXT", "REL.R01", "GONE.D00", "USER.U02"})
        dir.write(f, Bytes(30, 1));
    dir.write("EMPTY.PRG", Bytes());
    dir.write(".HIDDEN.PRG", Bytes(30, 1));
    std::filesystem::create_directory(dir.path / "SUBDIR");
    std::filesystem::create_directory(dir.path / "ANOTHER");
    // Parent, directories, tape images, disk images, then PRG with P00, S00, U00, R01 and D00
    // types. Names are sorted within a group: SNAP.C2F precedes Z.CTF, and A precedes A1.
    EXPECT_EQ(rows(), std::vector<std::string>({"..", "ANOTHER", "SUBDIR", "SNAP.C2F", "Z.CTF", "B.D64", "A.PRG",
                                                "A1.PRG", "GAME.P07", "DATA.S00", "USER.U02", "REL.R01",
                                                "GONE.D00"}));
    const DirectoryTable& t = m.directory_table;
    EXPECT_EQ(t.drive_count, 1);
    EXPECT_EQ(std::string(t.rows[0].name, 8), "[C:]    ");
    // A size of -1 identifies a drive row and 0 a directory, here the parent row. A mark of **
    // means not attached.
    EXPECT_EQ(t.rows[0].size, -1);
    EXPECT_EQ(t.rows[1].size, 0);
    EXPECT_EQ(std::string(t.rows[1].device_mark, 2), "**");
    EXPECT_FALSE(t.overflow);
}

TEST_F(DirectoryTableTest, CommodoreInformationOfEachType) {
    // A P00 file starts with "C64File" and a zero; the 16-byte Commodore name follows at offset 8.
    Bytes p00 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'H', 'I', 0, 'X'};
    p00.resize(40, 0);
    dir.write("PROG.P00", p00);
    dir.write("SHORT.S00", Bytes(20, 1));  // too short for a name
    dir.write("PLAIN.PRG", Bytes(5, 1));
    dir.write("LOCKED.PRG", Bytes(5, 1));
    // Without write permission the file gets the lock sign '<' behind its type.
    ASSERT_EQ(chmod(dir.file("LOCKED.PRG").c_str(), 0444), 0);
    Bytes img(kD64Bytes, 0);
    // The ID comes 18 bytes after the start of the disk name: 16 of name and two more.
    for (int i = 0; i < 5; ++i) img[kD64InfoOffset + 18 + i] = static_cast<uint8_t>("AB 2A"[i]);
    dir.write("BLANK.D64", img);
    read_directory(m);
    auto info = [&](const char* n, const char* e) {
        const DirEntry* r = row(n, e);
        return r ? Bytes(r->info, r->info + kInfoBytes) : Bytes();
    };
    Bytes expected = {'H', 'I', 0, 'X'};
    expected.resize(16, 0xA0);  // trailing zeros become $A0; the inner one stays
    for (char c : std::string("  PRG   ")) expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(info("PROG    ", "P00"), expected);
    EXPECT_EQ(info("SHORT   ", "S00"), bytes_of(std::string(24, ' ')));
    EXPECT_EQ(info("PLAIN   ", "PRG"), bytes_of(std::string(18, ' ') + "PRG   "));
    EXPECT_EQ(info("LOCKED  ", "PRG"), bytes_of(std::string(18, ' ') + "PRG<  "));
    // Bytes 16 to 23 are taken as they are, so their zeros stay, while the 16 zeros of the name
    // become $A0.
    Bytes d64 = {0, 0, 'A', 'B', ' ', '2', 'A', 0};
    d64.insert(d64.begin(), 16, 0xA0);
    EXPECT_EQ(info("BLANK   ", "D64"), d64);
}

TEST_F(DirectoryTableTest, AnAttachedImageIsMarkedInItsOwnDirectoryOnly) {
    dir.write("DISK.D64", Bytes(kD64Bytes, 0));
    dir.write("OTHER.D64", Bytes(kD64Bytes, 0));
    std::filesystem::create_directory(dir.path / "SUB");
    ASSERT_TRUE(drive_attach_image(m, 1, "DISK.D64"));
    read_directory(m);
    // Drive index 1 is unit 9 and index 0 is unit 8, which is the number the mark shows.
    EXPECT_EQ(std::string(row("DISK    ", "D64")->device_mark, 2), "09");
    EXPECT_EQ(std::string(row("OTHER   ", "D64")->device_mark, 2), "**");
    ASSERT_TRUE(files_change_directory(host_files(), "SUB"));
    // Attached from SUB by a relative path. The mark must depend on where the image lies: SUB has
    // no row for it, and the parent shows 08 once it is current again.
    ASSERT_TRUE(drive_attach_image(m, 0, "..\\OTHER.D64"));
    read_directory(m);
    EXPECT_EQ(row("OTHER   ", "D64"), nullptr);
    ASSERT_TRUE(files_change_directory(host_files(), ".."));
    read_directory(m);
    EXPECT_EQ(std::string(row("OTHER   ", "D64")->device_mark, 2), "08");
    drive_detach_image(m, 1);
    dir.write("TAPE.CTF", Bytes{0, 0, 1, 0, 1, 0});
    ASSERT_TRUE(tape_attach_image(m, "TAPE.CTF"));
    read_directory(m);
    // After the detach the mark is gone on the next read. The tape image is marked with its device
    // number 01.
    EXPECT_EQ(std::string(row("DISK    ", "D64")->device_mark, 2), "**");
    EXPECT_EQ(std::string(row("TAPE    ", "CTF")->device_mark, 2), "01");
    tape_detach_image(m);
}

TEST_F(DirectoryTableTest, AFullTableIsFlagged) {
    // With the drive row and the parent row, 420 files are more than the table has room for;
    // filling stops at kDirectoryRows and sets the flag.
    for (int i = 0; i < 420; ++i) dir.write("F" + std::to_string(i) + ".PRG", Bytes(1, 1));
    read_directory(m);
    const DirectoryTable& t = m.directory_table;
    EXPECT_EQ(t.count, kDirectoryRows);
    EXPECT_TRUE(t.overflow);
    // The drive sees the rows the table holds.
    EXPECT_EQ(bus.load("F1"), Bytes(1, 1));
}

TEST_F(DirectoryTableTest, TheRootHasNoParentRow) {
    ASSERT_TRUE(files_change_directory(host_files(), "C:\\"));
    read_directory(m);
    const DirectoryTable& t = m.directory_table;
    EXPECT_EQ(std::string(t.current_path, t.current_path_length), "C:\\");
    // Guards the access below: without a row behind the drive rows there would be nothing to
    // compare. In any other directory that row is the parent.
    ASSERT_GT(t.count, t.drive_count);
    EXPECT_NE(std::string(t.rows[t.drive_count].name, 8), "..      ");
}

}  // namespace
}  // namespace drive_test
