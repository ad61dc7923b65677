// The full picture's lines when a program changes the frame's length by
// writing RASTER: BEAMY counts the lines from the frame end, the top border
// is the last 38 lines before the frame end, wherever they lie.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ted/registers.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

// Keeps the picture the host gets at each frame end.
class PictureHost : public SlotHost {
public:
    std::vector<std::vector<uint8_t>> shown;
    void frame_end(Machine& m) override {
        SlotHost::frame_end(m);
        shown.emplace_back(m.display.full, m.display.full + kFullBytes);
    }
};

// A colour for each line number, different for any 128 lines in a row.
uint8_t line_colour(int beamy) { return static_cast<uint8_t>((beamy * 5 + 1) & 0x7F); }

// The colour of picture line `line`, cell `cell` (all eight pixels the same), or -1.
int cell_colour(const std::vector<uint8_t>& picture, int line, int cell) {
    const uint8_t* p = &picture[static_cast<size_t>(line * kFullWidth + 8 * cell)];
    for (int i = 1; i < 8; ++i)
        if (p[i] != p[0]) return -1;
    return p[0];
}

TEST(PictureBorders, TopBorderIsTheLast38LinesBeforeTheFrameEnd) {
    auto m = powered();
    PictureHost host;
    ted_write(*m, 0x06, 0x0B);  // display off: every slot shows the border
    // Each line gets its own border colour right after its line end (HPOS $32).
    // Frame 3 is cut short: at BEAMY 100 RASTER jumps to 250, so the frame
    // ends after BEAMY 161 (RASTER 311). Frame 4 is made long: at BEAMY 300
    // RASTER goes back to 200, so it ends after BEAMY 411.
    host.before_slot = [&](Machine& mm) {
        if (mm.ted.HPOS != 0x32) return;
        ted_write(mm, 0x19, line_colour(mm.ted.BEAMY));
        const uint32_t frame = host.frames + 1;
        if (frame == 3 && mm.ted.BEAMY == 100) ted_write(mm, 0x1D, 250);
        if (frame == 4 && mm.ted.BEAMY == 300) {
            ted_write(mm, 0x1C, 0);  // RASTER was 300: bit 8 too
            ted_write(mm, 0x1D, 200);
        }
    };
    while (host.shown.size() < 5) ted_slot(*m, host);

    struct Expect {
        size_t frame_end;  // 1 = the first
        int first_line;    // the BEAMY shown at picture line 0 (the frame before's)
    };
    // Frame 2 has 312 lines (274-311 at the top of frame 3's picture); frame 3
    // has 162 (124-161 at the top of frame 4's); frame 4 has 412 (374-411,
    // from the lines kept below BEAMY 250, at the top of frame 5's).
    for (const Expect e : {Expect{3, 274}, Expect{4, 124}, Expect{5, 374}}) {
        const std::vector<uint8_t>& picture = host.shown[e.frame_end - 1];
        for (int line = 0; line < 38; ++line)
            for (int cell = 0; cell < 48; ++cell)
                ASSERT_EQ(cell_colour(picture, line, cell), line_colour(e.first_line + line))
                    << "frame end " << e.frame_end << " line " << line << " cell " << cell;
    }
    // Below the top border each picture shows BEAMY 0-249 of its own frame;
    // the short frame 3 drew only BEAMY 0-161, so its lines 200-287 keep
    // what frame 2 drew there.
    const std::vector<uint8_t>& short_frame = host.shown[2];
    for (int line = 38; line < kFullHeight; ++line)
        for (int cell : {0, 3, 4, 20, 43, 44, 47}) {
            const int beamy = line - 38;
            EXPECT_EQ(cell_colour(short_frame, line, cell), line_colour(beamy)) << "line " << line;
        }
    for (int line = 38; line < kFullHeight; ++line)
        EXPECT_EQ(cell_colour(host.shown[3], line, 47), line_colour(line - 38)) << "line " << line;
}

}  // namespace
