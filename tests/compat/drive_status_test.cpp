// The drive's answer after a failure: cc65's runtime reads the command
// channel after every OPEN and takes an error number of 20 or more there as
// the open's failure, so an error must not outlive the operation it belongs
// to. A drive answers a later OPEN or command with that one's own result.
#include "compat_fixture.h"

namespace compat {
namespace {

const Bytes kNotes = bytes_of("FIRST NOTE\rSECOND NOTE\r");

struct DriveStatusTest : CompatTest {
    void run_after_error() {
        start("after_error");
        ASSERT_TRUE(wait_for("\ndone", 600)) << state();
        EXPECT_EQ(lines_after_run("done"), std::vector<std::string>({"gone null", "<first note", "<second note",
                                                                     "<first note", "<second note", "done"}))
            << state() << "drive 8 reports: " << int(m.drives[0].status_message);
    }
};

TEST_F(DriveStatusTest, OpensAfterAFailedOpenAndAFailedRenameOnThePcFileDrive) {
    dir.write("NOTES.PRG", kNotes);
    run_after_error();
}

TEST_F(DriveStatusTest, OpensAfterAFailedOpenAndAFailedRenameOnAD64Image) {
    COMPAT_NEED("cc1541");
    make_image("DISK.D64", {{"notes", "SEQ", kNotes}});
    run_after_error();
}

}  // namespace
}  // namespace compat
