// Reading the directory table: which rows a full table keeps, that a
// sub-directory is a directory row whatever its extension, and that each
// header file row carries the information of its own file.
#include <cstring>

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

// The information of header files comes from the file each row names: long
// host names whose aliases differ only in their number, in a current
// directory that has an alias of its own.
TEST_F(DirectoryTableReadTest, HeaderFilesWithAliasesGiveTheirOwnInformation) {
    make_dir("Sub Folder");
    write("Sub Folder/game one 1.p00", c64file("FIRST", {1}));
    write("Sub Folder/game one 2.p00", c64file("SECOND", {1}));
    write("Sub Folder/game one 3.s00", c64file("THIRD", {1}));
    const std::vector<std::string> dir_alias = files_alias_names({"Sub Folder"});
    ASSERT_TRUE(files_change_directory(host_files(), dir_alias[0].c_str()));
    read_directory(m);
    const std::vector<std::string> aliases =
        files_alias_names({"game one 1.p00", "game one 2.p00", "game one 3.s00"});
    const char* c64_names[] = {"FIRST", "SECOND", "THIRD"};
    for (size_t i = 0; i < aliases.size(); ++i) {
        const int r = table_row(aliases[i]);
        ASSERT_GE(r, 0) << aliases[i];
        std::vector<uint8_t> want(16, 0xA0);
        std::memcpy(want.data(), c64_names[i], std::strlen(c64_names[i]));
        const uint8_t* info = m.directory_table.rows[r].info;
        EXPECT_EQ(std::vector<uint8_t>(info, info + 16), want) << aliases[i];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(info) + 18, 3), i < 2 ? "PRG" : "SEQ") << aliases[i];
    }
}

}  // namespace
