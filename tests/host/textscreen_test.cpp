// The front ends' text screen as text: the dumps that tedbox-run
// --text-screen and the front-end tests read.
#include "host/textscreen.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TextScreenDump, EveryCellCodeStaysInItsRow) {
    // The Monitor's dump writes memory bytes straight into cells, so a row
    // may hold the codes of CR and LF: they are glyphs there, not line ends.
    auto ts = std::make_unique<TextScreen>();
    text_set_mode(*ts, 25, true);
    const uint8_t codes[] = {'A', 0x0A, 0x0D, 0x00, 0xC9, 'B'};
    for (int i = 0; i < 6; ++i) text_put_cell(*ts, 0, i, codes[i], 0x70);
    text_put_cell(*ts, 1, 0, 'Z', 0x07);
    // U+25D9 inverse white circle, U+266A eighth note, a blank, U+2554 box corner.
    EXPECT_EQ(text_dump_utf8(*ts), "A\u25D9\u266A \u2554B\nZ\n");
}

}  // namespace
