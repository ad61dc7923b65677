// cc65's stdio on our drives: files.c reads, writes, appends and removes
// files on the current drive (device 8) with fopen, fgets, fputs, fclose and
// remove, also built so that its file names lie above $8000 (under the ROM,
// where the runtime hands the KERNAL a copy at $025E). On a D64 image the files it writes are read back with cbmconvert
// and the image listed with cc1541; on the PC-file drive the host files are
// read (header files through cbmconvert).
#include "compat_fixture.h"
#include "drive/listing.h"

namespace compat {
namespace {

// The notes file files.c reads: two lines of PETSCII (shown in lower case).
const Bytes kNotes = bytes_of("FIRST NOTE\rSECOND NOTE\r");
// What files.c writes to "result": cc65 turns "first line\n" into the
// PETSCII bytes "FIRST LINE" and a carriage return.
const std::string kWritten = "FIRST LINE\rSECOND LINE\rREAD 2\r";

// The parameter: the program, "files" or "files-high".
struct FilesTest : CompatTest, ::testing::WithParamInterface<const char*> {
    // Runs the program until it has printed "done" and BASIC is back; the
    // lines it printed.
    std::vector<std::string> run_files() {
        start(GetParam());
        EXPECT_TRUE(wait_for("\ndone", 600)) << state();
        EXPECT_TRUE(wait_ready(20)) << state();
        return lines_after_run("done");
    }
};

TEST_P(FilesTest, OnAD64Image) {
    COMPAT_NEED("cc1541");
    COMPAT_NEED("cbmconvert");
    make_image("DISK.D64", {{"notes", "SEQ", kNotes}, {"old", "PRG", Bytes(300, 7)}});
    std::vector<std::string> out = run_files();
    // Images refuse appending ("75, CMD NOT SUPPORTED"): that step's line
    // is left out; the rest is as on any drive.
    ASSERT_EQ(out.size(), 11u) << state();
    out.erase(out.begin() + 3);
    EXPECT_EQ(out, std::vector<std::string>({"<first note", "<second note", "close 0", "<first line", "<second line",
                                             "<read 2", "remove old 0", "remove gone 0", "open gone null", "done"}))
        << state();
    drive_detach_image(m, 0);
    const std::filesystem::path x = extract("DISK.D64");
    const Bytes result = file_bytes(x / "result.seq");
    ASSERT_GE(result.size(), kWritten.size());
    EXPECT_EQ(std::string(result.begin(), result.begin() + static_cast<long>(kWritten.size())), kWritten);
    EXPECT_EQ(file_bytes(x / "notes.seq"), kNotes);
    EXPECT_FALSE(std::filesystem::exists(x / "old.prg"));
    const std::string cc = cc1541_listing("DISK.D64");
    EXPECT_EQ(drive_test::parse_cc1541_listing(cc),
              std::vector<drive_test::PeerEntry>({{1, "notes", "seq"}, {1, "result", "seq"}}))
        << cc;
}

TEST_P(FilesTest, OnThePcFileDrive) {
    COMPAT_NEED("cbmconvert");
    // notes as cbmconvert writes a header file (notes.s00), old as a PRG file.
    dir.write("notes.seq", kNotes);
    std::string log;
    ASSERT_TRUE(run_tool("cd '" + dir.path.string() + "' && cbmconvert -P -n notes.seq && rm notes.seq", &log)) << log;
    dir.write("OLD.PRG", Bytes(300, 7));
    EXPECT_EQ(run_files(), std::vector<std::string>({"<first note", "<second note", "close 0", "close 0", "<first line",
                                                  "<second line", "<read 2", "<appended", "remove old 0",
                                                  "remove gone 0", "open gone null", "done"}))
        << state();
    EXPECT_FALSE(dir.exists("OLD.PRG"));
    // The written file is a sequential header file; cbmconvert takes it
    // apart (and shows the name's zero padding in its file name).
    ASSERT_TRUE(dir.exists("RESULT.S00")) << state();
    std::filesystem::copy_file(dir.file("RESULT.S00"), dir.file("peer.s00"));
    ASSERT_TRUE(run_tool("cd '" + dir.path.string() + "' && cbmconvert -N -p peer.s00", &log)) << log;
    EXPECT_EQ(dir.read("result----------.seq"), bytes_of(kWritten + "APPENDED\r")) << log;
}

std::string where_names_lie(const ::testing::TestParamInfo<const char*>& p) {
    return p.param == std::string("files") ? "Low" : "High";
}
INSTANTIATE_TEST_SUITE_P(Names, FilesTest, ::testing::Values("files", "files-high"), where_names_lie);

}  // namespace
}  // namespace compat
