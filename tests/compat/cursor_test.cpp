// The hardware cursor of programs that place it themselves: cc65's cgetc,
// with the cursor switched on, puts the TED's cursor where the program's
// cursor is while it waits for a key.
#include "compat_fixture.h"

namespace compat {
namespace {

TEST_F(CompatTest, CgetcShowsTheCursorWhereTheProgramPutIt) {
    start("conio");
    ASSERT_TRUE(wait_for("alpha")) << state();
    // conio.c waits in cgetc after gotoxy(12, 7): cursor position 7 * 40 + 12,
    // frame after frame.
    std::vector<int> positions;
    for (int f = 0; f < 5; ++f) {
        box.run(1);
        positions.push_back(m.ted.reg[0x0C] << 8 | m.ted.reg[0x0D]);
    }
    EXPECT_EQ(positions, std::vector<int>(5, 7 * 40 + 12)) << state();
    type("x");
    EXPECT_TRUE(wait_ready()) << state();
}

}  // namespace
}  // namespace compat
