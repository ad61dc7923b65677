// Reading the directory table: which rows a full table keeps, and that a
// sub-directory is a directory row whatever its extension.
#include "fm_fixture.h"

namespace {

using DirectoryTableReadTest = FileManagerTest;

TEST_F(DirectoryTableReadTest, AFullTableKeepsTheDirectoriesAndTheEarlierGroups) {
    // Rows: the drive, "..", two directories, one C2F and 411 PRG files make
    // 416. The D0? and P0? files sort before all of them by name but belong
    // to later groups: they are the ones dropped.
    make_dir("ZDIR");
    make_dir("IMAGES.D64");
    make_dir(".GIT");  // hidden: not listed
    write("Z.C2F", {1});
    for (int i = 0; i < 411; ++i) write("F" + std::to_string(1000 + i) + ".PRG", prg(0x1001, 1));
    write("A.D00", c64file("DELETED", {1}));
    write("B.P00", c64file("PROGRAM", {1}));
    read_directory(m);
    const DirectoryTable& t = m.directory_table;
    ASSERT_EQ(t.drive_count, 1);
    EXPECT_EQ(t.count, kDirectoryRows);
    EXPECT_TRUE(t.overflow);
    auto plain = [&](int r) {
        char name[13];
        row_plain_name(t.rows[r], name);
        return std::string(name);
    };
    EXPECT_EQ(std::string(t.rows[1].name, 8), "..      ");
    EXPECT_EQ(plain(2), "IMAGES.D64");
    EXPECT_EQ(t.rows[2].size, 0);
    EXPECT_EQ(plain(3), "ZDIR");
    EXPECT_EQ(plain(4), "Z.C2F");
    EXPECT_EQ(plain(5), "F1000.PRG");
    for (int r = 5; r < t.count; ++r) {
        EXPECT_EQ(std::string(t.rows[r].ext, 3), "PRG") << plain(r);
        EXPECT_EQ(t.rows[r].size, 3) << plain(r);
    }
    EXPECT_EQ(plain(kDirectoryRows - 1), "F1410.PRG");
}

}  // namespace
