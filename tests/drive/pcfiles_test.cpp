// PC files as the drive's disk: PRG and P00-style header files in the
// current directory, their names, the listing and the PC-file commands.
// cbmconvert, which reads and writes the same header files, checks ours.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "drive_fixture.h"
#include "listing.h"

namespace drive_test {
namespace {

// Exercises a drive with no image attached, so that it serves the host directory. Each test puts
// files there through dir or through SAVE and OPEN on the bus, drives unit 0 over its TIA
// registers, then compares the status line, the bytes received and the bytes left on disk.
// header() and cat() build the expected header files independently of the drive code, and
// position() builds the record command for relative files. Tests run in a fresh directory and
// machine, but steps within a test share both, so a command error left on channel 15 affects the
// steps after it.
struct PcFilesTest : DriveTest {
    // The title of a listing: current_path with '/' for '\\', whole when it
    // has at most 16 characters, else the 16 before its final backslash.
    std::string listing_title_of_current_path() const {
        std::string path;
        for (const char* p = m.directory_table.current_path; *p; ++p) path += *p == '\\' ? '/' : *p;
        // For a 20-character path this takes indexes 3 to 18 and drops index 19, the final
        // backslash.
        std::string title = path.size() <= 16 ? path : path.substr(path.size() - 17, 16);
        title.resize(16, ' ');
        return title;
    }
};

// Builds 26 bytes: an eight-byte signature ending in 0, the name at offsets 8 to 23 padded with
// zeros, a 0 at 24 and the record length at 25. File data therefore starts at offset 26. The
// resize to 24 would also cut a name longer than 16 characters.
Bytes header(const std::string& name, uint8_t record_length = 0) {
    Bytes h = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    for (char c : name) h.push_back(static_cast<uint8_t>(c));
    h.resize(24, 0);
    h.push_back(0);
    h.push_back(record_length);
    return h;
}

// The first argument is taken by value, so appending to it leaves the caller's bytes as they were.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PcFilesTest, SavingMakesAHeaderFileNamedAfterTheProgram) {
    const Bytes data = program(0x1001, 40);
    // A result of 0 means that no status bit was set in the open, the data or the close, since
    // save() ORs all three.
    ASSERT_EQ(bus.save("HELLO", data), 0);
    EXPECT_EQ(dir.read("HELLO.P00"), cat(header("HELLO"), data));
    EXPECT_EQ(bus.load("HELLO"), data);
    // Another C64 name with the same first eight characters takes the next number.
    ASSERT_EQ(bus.save("HELLOWORLD", data), 0);
    ASSERT_EQ(bus.save("HELLOWORLD2", data), 0);
    EXPECT_EQ(dir.read("HELLOWOR.P00"), cat(header("HELLOWORLD"), data));
    EXPECT_EQ(dir.read("HELLOWOR.P01"), cat(header("HELLOWORLD2"), data));
    // Characters a PC name cannot hold become '_'; the header keeps them.
    ASSERT_EQ(bus.save("A/B C", data), 0);
    EXPECT_EQ(dir.read("A_B_C.P00"), cat(header("A/B C"), data));
    // Graphics characters that would read as host wildcards likewise.
    const std::string graphics = "A\xAA" "B\xBF";
    // 0xAA and 0xBF are '*' and '?' with the top bit set. The literal above is split because 'B'
    // is a hex digit and would otherwise extend the \xAA escape.
    ASSERT_EQ(bus.save(graphics, data), 0);
    EXPECT_EQ(dir.read("A_B_.P00"), cat(header(graphics), data));
    EXPECT_EQ(bus.load(graphics), data);
    // The ",S" makes the file sequential, which shows in the suffix S00; channel 1 supplies the
    // write mode.
    ASSERT_EQ(bus.save("NOTES,S", bytes_of("text")), 0);
    EXPECT_EQ(dir.read("NOTES.S00"), cat(header("NOTES"), bytes_of("text")));
}

TEST_F(PcFilesTest, CbmconvertReadsOurHeaderFilesAndWeReadItsOwn) {
    if (!have_tool("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed (scripts/install-deps.sh --test)";
    const Bytes data = program(0x1001, 500);
    ASSERT_EQ(bus.save("PEERTEST", data), 0);
    const auto out = dir.path / "out";
    // A separate directory keeps the tool's output apart from the drive's files, so the search
    // below for a .prg can meet nothing but the extracted program.
    std::filesystem::create_directory(out);
    std::string log;
    // cbmconvert knows the suffix in lower case only.
    std::filesystem::copy_file(dir.path / "PEERTEST.P00", out / "ours.p00");
    ASSERT_TRUE(run_tool("cd '" + out.string() + "' && cbmconvert -N -p ours.p00", &log)) << log;
    // cbmconvert shows the zero padding of the name in its file name.
    std::string extracted;
    for (const auto& e : std::filesystem::directory_iterator(out))
        if (e.path().extension() == ".prg") extracted = e.path().filename().string();
    // rfind with position 0 tests for a prefix. It also fails when no .prg was found, because
    // extracted is then empty.
    ASSERT_EQ(extracted.rfind("peertest", 0), 0u) << log;
    EXPECT_EQ(dir.read("out/" + extracted), data);
    // cbmconvert's own header file (name padded with $A0) loads by its C64 name.
    std::filesystem::rename(out / extracted, out / "peertest.prg");
    ASSERT_TRUE(run_tool("cd '" + out.string() + "' && cbmconvert -P -n peertest.prg", &log)) << log;
    std::filesystem::rename(out / "peertest.p00", dir.path / "OTHER.P00");
    // With our own file gone, PEERTEST can be found only through the header cbmconvert wrote. The
    // PC name OTHER must not match.
    std::filesystem::remove(dir.path / "PEERTEST.P00");
    EXPECT_EQ(bus.load("PEERTEST"), data);
    EXPECT_EQ(bus.load("OTHER"), Bytes());
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
}

TEST_F(PcFilesTest, PrgFilesLoadWholeByTheirPcName) {
    const Bytes game = program(0x1001, 300);
    dir.write("GAME.PRG", game);
    dir.write("XYZ.P00", cat(header("REAL NAME"), program(0x2000, 3)));
    EXPECT_EQ(bus.load("GAME"), game);
    EXPECT_EQ(bus.load("G*"), game);
    EXPECT_EQ(bus.load("REAL NAME"), program(0x2000, 3));
    EXPECT_EQ(bus.load("REAL*"), program(0x2000, 3));
    // Starts as true so that the check below proves load() reported the failure. A header file
    // answers to the name in its header, not to its PC name XYZ.
    bool ok = true;
    bus.load("XYZ", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
    // A file that appears in the directory later is found.
    dir.write("LATE.PRG", program(0x1001, 2));
    EXPECT_EQ(bus.load("LATE"), program(0x1001, 2));
}

TEST_F(PcFilesTest, ListingShowsThePathTheFilesAndTheFreeBlocks) {
    // The sizes probe the rounding to blocks of 254 bytes: 600 gives 3, 255 gives 2 and 254 gives
    // 1. The 26 header bytes must not count, or MY DATA with 280 bytes would take 2.
    dir.write("GAME.PRG", Bytes(600, 1));
    dir.write("DATA.S00", cat(header("MY DATA"), Bytes(254, 2)));
    dir.write("TOOL.P00", cat(header("TOOL"), Bytes(255, 3)));
    dir.write("IMAGE.D64", Bytes(100, 0));
    dir.write("README.TXT", Bytes(100, 0));
    ASSERT_EQ(chmod(dir.file("TOOL.P00").c_str(), 0444), 0);
    const std::vector<ListingLine> lines = list(bus);
    // Title, three C64 files and the footer; the D64 and TXT files are not listed.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "\x12\"" + listing_title_of_current_path() + "\" 77 4B");
    EXPECT_EQ(lines[1].text, entry_text(3, "GAME", "PRG"));
    EXPECT_EQ(lines[1].number, 3);
    EXPECT_EQ(lines[2].text, entry_text(2, "TOOL", "PRG", ' ', '<'));
    EXPECT_EQ(lines[3].text, entry_text(1, "MY DATA", "SEQ"));
    struct statvfs vfs;
    ASSERT_EQ(statvfs(dir.path.c_str(), &vfs), 0);
    const unsigned long long free_bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    // The block count is a 16-bit number. 65535 blocks of 254 bytes are 16,645,890 bytes, less
    // than 17 MiB, so above this limit the number must stay at its maximum. On a fuller disk the
    // check is skipped.
    if (free_bytes > 17ull * 1024 * 1024) {
        EXPECT_EQ(lines[4].number, 65535);
    }
    EXPECT_EQ(lines[4].text, kFooterText);
    // Type filter and pattern.
    EXPECT_EQ(list(bus, "$*=S").size(), 3u);
    EXPECT_EQ(list(bus, "$T*").size(), 3u);
    // G* matches GAME alone, which is not sequential, so just the title and the footer remain.
    EXPECT_EQ(list(bus, "$0:G*=S").size(), 2u);
    // A path longer than 16 characters shows its end.
    std::filesystem::create_directory(dir.path / "SUBDIREC");
    ASSERT_TRUE(files_change_directory(host_files(), "SUBDIREC"));
    const std::vector<ListingLine> sub = list(bus);
    ASSERT_GT(m.directory_table.current_path_length, 16);
    EXPECT_EQ(sub[0].text, "\x12\"" + listing_title_of_current_path() + "\" 77 4B");
    // The title starts at index 2, after the reverse code and the quote, so indexes 10 to 17 are
    // its last eight characters.
    EXPECT_EQ(sub[0].text.substr(10, 8), "SUBDIREC");
}

TEST_F(PcFilesTest, ScratchDeletesWhatItMayAndCounts) {
    dir.write("ONE.PRG", Bytes(10, 1));
    dir.write("OTHER.P00", cat(header("OTTO"), Bytes(10, 1)));
    dir.write("KEEP.PRG", Bytes(10, 1));
    dir.write("LOCKED.PRG", Bytes(10, 1));
    dir.write("OPEN.D64", Bytes(10, 1));
    // POSIX lets a read-only file be deleted from a writable directory, so the file's survival
    // depends on the drive code checking the permission.
    ASSERT_EQ(chmod(dir.file("LOCKED.PRG").c_str(), 0444), 0);
    bus.command("S:O*");
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,02,00");
    EXPECT_FALSE(dir.exists("ONE.PRG"));
    EXPECT_FALSE(dir.exists("OTHER.P00"));
    EXPECT_TRUE(dir.exists("OPEN.D64"));
    bus.command("S0:L*");
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,00,00");
    EXPECT_TRUE(dir.exists("LOCKED.PRG"));
    // N deletes every C64 file the directory holds and leaves the rest.
    bus.command("N:ANY,ID");
    // This is the line S0:L* left behind, not a count for N: KEEP.PRG is gone although the count
    // reads 00. On a fresh drive the same command leaves "00, OK".
    EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,00,00");
    EXPECT_FALSE(dir.exists("KEEP.PRG"));
    EXPECT_TRUE(dir.exists("LOCKED.PRG"));
    EXPECT_TRUE(dir.exists("OPEN.D64"));
}

TEST_F(PcFilesTest, RenameAPrgAndAHeaderFile) {
    const Bytes game = program(0x1001, 3000);
    dir.write("GAME.PRG", game);
    dir.write("GAME.P00", cat(header("SOMETHING"), Bytes{1}));
    bus.command("R:NEW NAME=GAME");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    EXPECT_FALSE(dir.exists("GAME.PRG"));
    // The renamed PRG gains a header, since its PC name can no longer carry the C64 name. It keeps
    // the base GAME and takes P01 because P00 is in use.
    EXPECT_EQ(dir.read("GAME.P01"), cat(header("NEW NAME"), game));
    EXPECT_EQ(bus.load("NEW NAME"), game);
    bus.command("R:SHORT=SOMETHING");
    EXPECT_EQ(dir.read("GAME.P00"), cat(header("SHORT"), Bytes{1}));
    bus.command("R:SHORT=NEW NAME");
    EXPECT_EQ(bus.status(), "63, FILE EXISTS,00,00");
    // An error on channel 15 blocks later commands, so the channel is closed and the next command
    // travels as the name of an OPEN.
    bus.close(15);
    bus.open(15, "R:A=NOTHERE");
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
}

TEST_F(PcFilesTest, CopyJoinsItsSources) {
    dir.write("PART1.S00", cat(header("PART1"), bytes_of("first,")));
    dir.write("PART2.PRG", bytes_of("second"));
    bus.command("C:WHOLE=PART1,0:PART2");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    // The copy takes the type of its first source, hence S00, and PART1's header is not copied
    // into the data.
    EXPECT_EQ(dir.read("WHOLE.S00"), cat(header("WHOLE"), bytes_of("first,second")));
    bus.command("C:BROKEN=PART1,MISSING");
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
    // The sources are copied in turn, so what was joined before the failure stays on disk.
    EXPECT_EQ(dir.read("BROKEN.S00"), cat(header("BROKEN"), bytes_of("first,")));
    bus.close(15);
    for (const char* c : {"C:X", "C:X=", "C:=PART1"}) {
        bus.open(15, c);
        // Index 2 is '=' only in "C:=PART1", where the new name is empty; the other two lack a
        // source.
        EXPECT_EQ(bus.status(), c[2] == '=' ? "34, SYNTAX ERROR,00,00" : "30, SYNTAX ERROR,00,00") << c;
        bus.close(15);
    }
}

TEST_F(PcFilesTest, SequentialFilesByModeAndAppend) {
    bus.open(2, "LOG,S,W");
    bus.write(2, bytes_of("line 1\r"));
    bus.close(2);
    bus.open(3, "LOG,A");
    bus.write(3, bytes_of("line 2\r"));
    bus.close(3);
    EXPECT_EQ(dir.read("LOG.S00"), cat(header("LOG"), bytes_of("line 1\rline 2\r")));
    bus.open(2, "LOG,S,R");
    EXPECT_EQ(bus.read(2), bytes_of("line 1\rline 2\r"));
    bus.close(2);
    bus.open(2, "LOG,S,X");
    EXPECT_EQ(bus.status(), "30, SYNTAX ERROR,00,00");
    bus.open(2, "@0:LOG,S,W");
    bus.write(2, bytes_of("new"));
    bus.close(2);
    EXPECT_EQ(dir.read("LOG.S00"), cat(header("LOG"), bytes_of("new")));
    bus.open(2, "NOPE,A");
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
}

// P: channel, record low and high, position in the record.
std::string position(uint8_t channel, uint16_t record, uint8_t pos = 1) {
    // position(2, 3) gives 'P', 0x62, 3, 0, 1. Adding single chars keeps zero bytes, which a C
    // string would end at. Callers send it with write() or open(), as command() would append a
    // carriage return.
    return std::string("P") + static_cast<char>(0x60 + channel) + static_cast<char>(record & 0xFF) +
           static_cast<char>(record >> 8) + static_cast<char>(pos);
}

TEST_F(PcFilesTest, RelativeFilesByRecord) {
    bus.open(2, "REC,L,\x14");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    ASSERT_EQ(dir.read("REC.R00"), header("REC", 20));
    // Record 3 of 20 bytes starts at 26 + 40 = 66; it does not exist yet.
    bus.write(15, bytes_of(position(2, 3)));
    EXPECT_EQ(bus.status(), "50, RECORD NOT PRESENT,00,00");
    bus.write(2, bytes_of("THIRD"));
    bus.write(15, bytes_of(position(2, 1)));  // writes record 3, positions at record 1
    bus.write(2, bytes_of("FIRST"));
    bus.close(2);  // the record written last is kept
    Bytes file = dir.read("REC.R00");
    // 66 bytes precede record 3 and its five bytes follow; the last record is not padded to 20.
    ASSERT_EQ(file.size(), 71u);
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()), bytes_of("THIRD"));
    EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 31), bytes_of("FIRST"));
    // Reopened: the record length comes from the header; reads run from the record.
    bus.open(3, "REC");
    // Position 2 is the record's second byte, offset 67, so the read starts at the H.
    bus.write(15, bytes_of(position(3, 3, 2)));
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    EXPECT_EQ(bus.read(3), bytes_of("HIRD"));
    bus.write(15, bytes_of(position(3, 3)));
    // One byte more than the record holds; the status is read after the next P command, which
    // moves off the record.
    bus.write(3, Bytes(21, 'x'));
    bus.write(15, bytes_of(position(3, 1)));
    EXPECT_EQ(bus.status(), "51, OVERFLOW IN RECORD,00,00");
    bus.close(15);
    bus.open(15, "P\x63");
    EXPECT_EQ(bus.status(), "31, SYNTAX ERROR,00,00");
    bus.close(15);
    bus.open(15, position(9, 1));
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
    // Only a relative file opens as one.
    dir.write("PLAIN.PRG", Bytes(30, 0));
    bus.open(4, "PLAIN,L,\x0a");
    EXPECT_EQ(bus.status(), "64, FILE TYPE MISMATCH,00,00");
}

TEST_F(PcFilesTest, AResetCompletesFilesBeingWritten) {
    bus.open(1, "PENDING");
    bus.write(1, bytes_of("unflushed"));
    // No CLOSE was sent, so the reset itself must write out the data and free the slot.
    drive_reset(m);
    EXPECT_EQ(dir.read("PENDING.P00"), cat(header("PENDING"), bytes_of("unflushed")));
    EXPECT_FALSE(m.drives[0].slot[0].is_open);
    EXPECT_EQ(m.drives[0].slot[0].sa, SA_FREE);
}

TEST_F(PcFilesTest, BothDrivesServeTheDirectoryWithoutImages) {
    Bus nine(m, 1);
    // The fixture set up the ports of unit 0 alone.
    nine.init();
    ASSERT_EQ(bus.save("SHARED", program(0x1001, 5)), 0);
    EXPECT_EQ(nine.load("SHARED"), program(0x1001, 5));
    dir.write("DISK.D64", Bytes(kD64Bytes, 0));
    ASSERT_TRUE(drive_attach_image(m, 1, "DISK.D64"));
    bool ok = true;
    // An attached image replaces the directory for its own unit; unit 0 still finds SHARED.
    nine.load("SHARED", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bus.load("SHARED"), program(0x1001, 5));
}

// The DirectoryTable holds 416 rows: a new file in a directory that fills
// them could be neither listed nor found, so it is refused as a full disk.
TEST_F(PcFilesTest, AFullDirectoryTableRefusesNewFiles) {
    read_directory(m);
    const int free_rows = kDirectoryRows - m.directory_table.count;
    for (int i = 0; i < free_rows - 1; ++i) dir.write("F" + std::to_string(1000 + i) + ".PRG", {1, 0, 0});
    // One row left: the file takes it and is found.
    ASSERT_EQ(bus.save("LAST", program(0x1001, 5)), 0);
    EXPECT_EQ(bus.load("LAST"), program(0x1001, 5));
    EXPECT_EQ(m.directory_table.count, kDirectoryRows);
    EXPECT_NE(bus.save("MORE", program(0x1001, 5)) & kTiaStatusError, 0);
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_FALSE(dir.exists("MORE.P00"));
    bus.open(2, "MORE,S,W");
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    bus.open(3, "MORE,L,\x0a");
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    bus.command("C:MORE=LAST");
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_FALSE(dir.exists("MORE.S00") || dir.exists("MORE.R00"));
    // Replacing a file takes no new row.
    ASSERT_EQ(bus.save("@:LAST", program(0x1001, 9)), 0);
    EXPECT_EQ(bus.load("LAST"), program(0x1001, 9));
}

}  // namespace
}  // namespace drive_test
