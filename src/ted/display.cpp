// Display output: the TED's 128-colour palette, the full picture's frame
// ends and the parking of the frame while a front end (Monitor, file
// manager) owns the screen.
//
// The frame holds TED colour bytes; the palette has the 128 colours twice, so
// bit 7 of a colour byte never changes what is shown and the renderers'
// bytes need no conversion.
#include <cstring>

#include "core/bus.h"
#include "core/machine.h"
#include "host/host.h"

namespace {

// Red, green, blue (6 bits each), index = luminance x 16 + colour.
constexpr uint8_t kTedPalette[128][3] = {
    // luminance 0
    {0, 0, 0}, {27, 27, 27}, {30, 0, 0}, {0, 30, 30}, {30, 0, 30}, {0, 30, 0}, {0, 0, 30}, {30, 30, 0},
    {30, 15, 0}, {30, 20, 10}, {24, 30, 0}, {30, 0, 15}, {0, 30, 15}, {0, 15, 30}, {9, 9, 24}, {15, 30, 0},
    // luminance 1
    {0, 0, 0}, {30, 30, 30}, {53, 0, 0}, {0, 50, 50}, {50, 0, 50}, {0, 37, 0}, {0, 0, 50}, {44, 44, 0},
    {53, 26, 0}, {38, 26, 13}, {40, 52, 0}, {52, 0, 26}, {0, 53, 26}, {0, 26, 52}, {14, 14, 40}, {26, 52, 0},
    // luminance 2
    {0, 0, 0}, {33, 33, 33}, {59, 0, 0}, {0, 57, 57}, {57, 0, 57}, {0, 43, 0}, {0, 0, 57}, {49, 49, 0},
    {60, 30, 0}, {43, 29, 15}, {45, 57, 0}, {58, 0, 29}, {0, 59, 30}, {0, 30, 59}, {16, 16, 46}, {28, 57, 0},
    // luminance 3
    {0, 0, 0}, {37, 37, 37}, {63, 4, 4}, {0, 60, 60}, {60, 0, 60}, {0, 53, 0}, {13, 13, 63}, {54, 54, 0},
    {63, 35, 8}, {47, 33, 18}, {41, 62, 0}, {63, 1, 32}, {3, 63, 33}, {5, 34, 63}, {23, 23, 49}, {33, 63, 3},
    // luminance 4
    {0, 0, 0}, {42, 42, 42}, {63, 28, 28}, {8, 63, 63}, {63, 18, 63}, {0, 59, 0}, {30, 30, 63}, {59, 59, 0},
    {63, 42, 20}, {50, 38, 26}, {52, 63, 10}, {63, 15, 39}, {18, 63, 40}, {19, 41, 63}, {32, 32, 52}, {38, 63, 13},
    // luminance 5
    {0, 0, 0}, {47, 47, 47}, {63, 37, 37}, {30, 63, 63}, {63, 35, 63}, {7, 63, 7}, {38, 38, 63}, {63, 63, 2},
    {63, 48, 33}, {55, 47, 39}, {56, 63, 33}, {63, 30, 47}, {33, 63, 48}, {33, 48, 63}, {40, 40, 55}, {47, 63, 30},
    // luminance 6
    {0, 0, 0}, {55, 55, 55}, {63, 45, 45}, {45, 63, 63}, {63, 45, 63}, {35, 63, 35}, {45, 45, 63}, {63, 63, 34},
    {63, 54, 45}, {59, 54, 50}, {60, 63, 45}, {63, 45, 54}, {45, 63, 54}, {45, 54, 63}, {48, 48, 57}, {54, 63, 45},
    // luminance 7
    {0, 0, 0}, {60, 60, 60}, {63, 53, 53}, {53, 63, 63}, {63, 53, 63}, {52, 63, 52}, {53, 53, 63}, {63, 63, 52},
    {63, 58, 53}, {60, 58, 56}, {61, 63, 53}, {63, 53, 58}, {53, 63, 58}, {53, 58, 63}, {56, 56, 60}, {58, 63, 53},
};

constexpr int kVideoStateBlockBytes = 64;

// A 6-bit DAC value as 8 bits, full scale to full scale.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

}  // namespace

void display_init(Machine& m) {
    for (int i = 0; i < 256; ++i) std::memcpy(m.display.palette[i], kTedPalette[i & 0x7F], 3);
}

void display_full_frame(Machine& m) {
    std::memcpy(m.display.full, m.display.full_next_top, sizeof m.display.full_next_top);
    const uint8_t* src = m.display.parked ? m.display.offscreen : m.display.frame;
    uint8_t* dst = m.display.full + kFullFrameY * kFullWidth + kFullFrameX;
    for (int y = 0; y < kFrameHeight; ++y, src += kFrameWidth, dst += kFullWidth) std::memcpy(dst, src, kFrameWidth);
}

void display_full_keep_top(Machine& m, uint32_t lines) {
    // Line b of the frame is picture line 38 + b below BEAMY 250, else in
    // full_lower. A frame of fewer than 38 lines keeps the top lines it
    // cannot fill.
    for (int i = 0; i < kFullTopLines; ++i) {
        const int64_t b = static_cast<int64_t>(lines) - kFullTopLines + i;
        if (b < 0) continue;
        const uint8_t* src = b < kFullFrameLines ? m.display.full + (kFullFrameY + b) * kFullWidth
                                                 : m.display.full_lower + (b % kFullTopLines) * kFullWidth;
        std::memcpy(m.display.full_next_top + i * kFullWidth, src, kFullWidth);
    }
}

void display_palette_rgb(uint8_t out[256][3]) {
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) out[i][c] = dac_to_8bit(kTedPalette[i & 0x7F][c]);
}

void save_emulator_screen(Machine& m, Host& host) {
    m.frontend_active = true;
    // BEAM_ADDR keeps its offset and now points into the copy, so frames
    // drawn while the text screen is shown (Monitor stepping) land there.
    m.display.parked = true;
    std::memcpy(m.display.offscreen, m.display.frame, kFrameBytes);
    const uint16_t blocks = host.video_state_blocks();
    if (blocks * kVideoStateBlockBytes > kVideoStateBytes) jump_to_exit();
    host.save_video_state(m.display.video_state);
}

void restore_emulator_screen(Machine& m, Host& host) {
    m.display.parked = false;
    // Writing the sound control again re-enables the sound the front end silenced.
    write_byte(m, 0xFF11, m.ted.reg[0x11]);
    host.restore_video_state(m.display.video_state);
    std::memcpy(m.display.frame, m.display.offscreen, kFrameBytes);
    display_full_frame(m);
    for (uint8_t& row : m.keyboard.matrix) row = 0xFF;
    m.frontend_active = false;
}
