// Display output: the palette, parking the frame for a front end, and the
// PNG file of a frame.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/png.h"
#include "ted_support.h"

using namespace tedtest;

namespace {

TEST(Palette, TableValuesTwiceAndScaledTo8Bits) {
    uint8_t rgb[256][3];
    display_palette_rgb(rgb);
    const struct {
        uint8_t colour;
        uint8_t r, g, b;  // 6-bit values of the table
    } spots[] = {
        {0x00, 0, 0, 0},    {0x01, 27, 27, 27}, {0x12, 53, 0, 0},   {0x36, 13, 13, 63},
        {0x4E, 32, 32, 52}, {0x71, 60, 60, 60}, {0x7F, 58, 63, 53}, {0x5D, 33, 48, 63},
    };
    for (const auto& s : spots) {
        for (uint8_t c : {s.colour, static_cast<uint8_t>(s.colour | 0x80)}) {
            EXPECT_NEAR(rgb[c][0], s.r * 255.0 / 63, 0.5) << std::hex << int(c);
            EXPECT_NEAR(rgb[c][1], s.g * 255.0 / 63, 0.5) << std::hex << int(c);
            EXPECT_NEAR(rgb[c][2], s.b * 255.0 / 63, 0.5) << std::hex << int(c);
        }
    }
    for (int lum = 0; lum < 8; ++lum)  // colour 0 is black at every luminance
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[lum * 16][c], 0);
    EXPECT_EQ(0, std::memcmp(rgb[0x71], rgb[0xF1], 3));
    EXPECT_EQ(rgb[0x12][0], 215);  // 53 of 63
    EXPECT_EQ(rgb[0x72][0], 255);  // 63 of 63

    auto m = powered();
    EXPECT_EQ(0, std::memcmp(m->display.palette, m->display.palette + 128, 128 * 3));
    EXPECT_EQ(m->display.palette[0x12][0], 53);
}

// A host whose video state is a counter, to see that it is saved and given back.
struct StateHost : SlotHost {
    uint16_t blocks = 2;
    uint8_t state = 7;
    int saves = 0, restores = 0;
    uint16_t video_state_blocks() override { return blocks; }
    void save_video_state(uint8_t* area) override {
        ++saves;
        area[0] = state;
        area[127] = 0x5A;
    }
    void restore_video_state(const uint8_t* area) override {
        ++restores;
        state = area[area[127] == 0x5A ? 0 : 1];
    }
};

void run_frames(Machine& m, SlotHost& host, uint32_t frames) {
    uint32_t end = host.frames + frames;
    while (host.frames < end) ted_slot(m, host);
}

TEST(FrameParking, FramesDrawnWhileParkedAppearWhenGivenBack) {
    auto m = powered();
    StateHost host;
    ted_write(*m, 0x06, 0x0B);  // border only: every pixel is the border colour
    ted_write(*m, 0x19, 0x32);
    run_frames(*m, host, 2);
    ASSERT_EQ(m->display.frame[1000], 0x32);

    while (m->ted.BEAM_ADDR < 4000) ted_slot(*m, host);  // mid-frame
    const uint32_t beam = m->ted.BEAM_ADDR;
    save_emulator_screen(*m, host);
    EXPECT_TRUE(m->frontend_active);
    EXPECT_TRUE(m->display.parked);
    EXPECT_EQ(m->ted.BEAM_ADDR, beam);  // same offset, now in the copy
    EXPECT_EQ(0, std::memcmp(m->display.offscreen, m->display.frame, kFrameBytes));
    EXPECT_EQ(host.saves, 1);

    // the Monitor steps the machine: the new picture goes into the copy only
    ted_write(*m, 0x19, 0x45);
    host.state = 99;  // the front end changed the host's screen
    run_frames(*m, host, 2);
    EXPECT_EQ(m->display.frame[1000], 0x32);
    EXPECT_EQ(m->display.offscreen[1000], 0x45);

    m->keyboard.matrix[3] = 0x00;  // keys left down by the front end
    restore_emulator_screen(*m, host);
    EXPECT_FALSE(m->frontend_active);
    EXPECT_FALSE(m->display.parked);
    EXPECT_EQ(host.restores, 1);
    EXPECT_EQ(host.state, 7);
    for (uint8_t row : m->keyboard.matrix) EXPECT_EQ(row, 0xFF);
    for (uint32_t i = 0; i < kFrameBytes; ++i) ASSERT_EQ(m->display.frame[i], 0x45) << i;
    // the full picture too: its borders were drawn while parked, the frame is back in it
    for (uint32_t i = 0; i < kFullBytes; ++i) ASSERT_EQ(m->display.full[i], 0x45) << i;
    // and the output goes on in the frame
    ted_write(*m, 0x19, 0x66);
    run_frames(*m, host, 1);
    EXPECT_EQ(m->display.frame[1000], 0x66);
}

TEST(FrameParking, GivingTheFrameBackShowsItAgain) {
    auto m = powered();
    SlotHost host;  // the host's own video state: which screen is on display
    host.text.shown = false;
    save_emulator_screen(*m, host);
    host.text.shown = true;  // the front end's text screen
    restore_emulator_screen(*m, host);
    EXPECT_FALSE(host.text.shown);
}

TEST(FrameParking, AVideoStateOver4096BytesEndsTheEmulator) {
    auto m = powered();
    StateHost host;
    host.blocks = 65;
    try {
        save_emulator_screen(*m, host);
        FAIL() << "no exit";
    } catch (const LoopJump& jump) {
        EXPECT_EQ(jump.target, LoopContinuation::exit_emulator);
    }
    EXPECT_EQ(host.saves, 0);
    auto m2 = powered();
    StateHost fits;
    fits.blocks = 64;
    save_emulator_screen(*m2, fits);
    EXPECT_EQ(fits.saves, 1);
}

struct PngFile : ::testing::Test {
    std::string path;
    void SetUp() override {
        char tmpl[] = "/tmp/tedbox-png-XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
    }
    void TearDown() override { std::remove(path.c_str()); }
};

// Reads a PNG as RGB; false when it is no PNG.
bool read_png(const std::string& path, png_image& img, std::vector<uint8_t>& rgb) {
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(PngFile, FrameReadsBackAsThePaletteColours) {
    auto m = powered();
    for (uint32_t i = 0; i < kFrameBytes; ++i) m->display.frame[i] = static_cast<uint8_t>(i * 31 + i / 320);
    ASSERT_TRUE(write_machine_frame_png(path.c_str(), *m));

    png_image img;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png(path, img, rgb));
    EXPECT_EQ(img.width, 320u);
    EXPECT_EQ(img.height, 207u);

    uint8_t pal[256][3];
    display_palette_rgb(pal);
    for (uint32_t i = 0; i < kFrameBytes; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[3 * i + c], pal[m->display.frame[i]][c]) << i;
}

TEST_F(PngFile, HeadlessHostWritesTheFrameItWasAskedFor) {
    auto m = powered();
    ted_write(*m, 0x06, 0x0B);  // border only
    ted_write(*m, 0x19, 0x32);
    HeadlessHost host;
    host.schedule_screenshot(3, path);
    host.schedule_screenshot(3, "/nonexistent-dir/y.png");
    while (m->frame_count < 3) ted_slot(*m, host);
    ted_write(*m, 0x19, 0x45);  // later frames are not in the file
    while (m->frame_count < 5) ted_slot(*m, host);

    png_image img;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png(path, img, rgb));
    uint8_t pal[256][3];
    display_palette_rgb(pal);
    EXPECT_EQ(0, std::memcmp(&rgb[3 * 5000], pal[0x32], 3));
    EXPECT_EQ(host.screenshot_failures(), std::vector<std::string>{"/nonexistent-dir/y.png"});
}

TEST_F(PngFile, RunnerWritesTheLastFrame) {
    const std::string cmd = std::string(TEDBOX_RUN_PATH) + " --frames 3 --screenshot " + path + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    png_image img;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png(path, img, rgb));
    EXPECT_EQ(img.width, 320u);
    EXPECT_EQ(img.height, 207u);
}

// --screenshot-full: the full picture, 384 x 288; the frame of --screenshot
// is its part at x 32, line 38; the border around the booted screen is the
// colour of the frame's border lines. A path that cannot be written fails
// the run and leaves nothing.
TEST_F(PngFile, RunnerWritesTheFullPicture) {
    const std::string frame_path = path + "-frame.png";
    const std::string cmd = std::string(TEDBOX_RUN_PATH) + " --frames 120 --screenshot " + frame_path +
                            " --screenshot-full " + path + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    png_image full, frame;
    std::vector<uint8_t> full_rgb, frame_rgb;
    ASSERT_TRUE(read_png(path, full, full_rgb));
    ASSERT_TRUE(read_png(frame_path, frame, frame_rgb));
    std::remove(frame_path.c_str());
    ASSERT_EQ(full.width, 384u);
    ASSERT_EQ(full.height, 288u);
    for (int y = 0; y < 207; ++y)
        ASSERT_EQ(0, std::memcmp(&full_rgb[3 * ((y + 38) * 384 + 32)], &frame_rgb[3 * y * 320], 3 * 320)) << y;
    const uint8_t* border = &frame_rgb[0];  // line 0 of the frame is above the text
    for (const int at : {0, 383, 100 * 384, 100 * 384 + 383, 287 * 384 + 200})
        EXPECT_EQ(0, std::memcmp(&full_rgb[3 * at], border, 3)) << at;

    const std::string bad = std::string(TEDBOX_RUN_PATH) + " --frames 3 --screenshot-full /nonexistent-dir/x.png 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

TEST_F(PngFile, UnwritablePathFails) {
    auto m = powered();
    EXPECT_FALSE(write_machine_frame_png("/nonexistent-dir/x.png", *m));
}

}  // namespace
