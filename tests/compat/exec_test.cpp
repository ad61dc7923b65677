// cc65's exec() on our firmware: a program loads and starts another from
// the current drive, passing it arguments; the second one's return code
// reaches BASIC.
#include "compat_fixture.h"

namespace compat {
namespace {

struct ExecTest : CompatTest {
    void run_chain() {
        start("chain");
        ASSERT_TRUE(wait_ready(600)) << state();
        EXPECT_EQ(lines_after_run("ready."), std::vector<std::string>({"chain", "[chained]", "[one]", "[two]", "ready."}))
            << state();
        EXPECT_EQ(box.ram(0x90), 3) << state();
    }
};

TEST_F(ExecTest, FromThePcFileDrive) {
    dir.write("CHAINED.PRG", program_file("chained"));
    run_chain();
}

TEST_F(ExecTest, FromAD64Image) {
    COMPAT_NEED("cc1541");
    make_image("DISK.D64", {{"chained", "PRG", program_file("chained")}});
    run_chain();
}

}  // namespace
}  // namespace compat
