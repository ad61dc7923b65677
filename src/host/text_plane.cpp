#include "host/text_plane.h"

namespace {

// The 16 colours of the VGA text attribute.
constexpr uint32_t kTextPalette[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// A text colour as the DAC shows it: changed, or the standard one.
uint32_t colour(const TextScreen& ts, int index) {
    return ts.colour_override[index] ? ts.colour_override[index] : kTextPalette[index];
}

}  // namespace

void render_text_plane(const TextScreen& ts, uint32_t* pixels, int pitch, bool blink_visible,
                       bool cursor_visible) {
    const int rows = ts.rows > 25 ? kTextRowsMax : 25;
    const int cell_h = kTextPlaneHeight / rows;  // 16 or 8
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < kTextCols; ++col) {
            const uint8_t ch = text_char_at(ts, row, col);
            const uint8_t attr = text_attr_at(ts, row, col);
            // Bit 7 blinks the character; the background has eight colours.
            const uint32_t bg = colour(ts, (attr >> 4) & 7);
            const bool fg_on = !(attr & 0x80) || blink_visible;
            const uint32_t fg = colour(ts, attr & 15);
            // The second font, selected by the intensity bit, holds 8 x 16
            // glyphs; the 8 x 8 screen takes every other row of them.
            const bool second_font = ts.user_font_active && (attr & 0x08);
            const uint8_t* glyph = second_font ? ts.user_font[ch]
                                 : cell_h == 16 ? kFontCp437_8x16[ch] : kFontCp437_8x8[ch];
            const int glyph_step = second_font && cell_h == 8 ? 2 : 1;
            const bool cursor_here = cursor_visible && ts.cursor_visible && row == ts.cursor_row &&
                                     col == ts.cursor_col;
            for (int y = 0; y < cell_h; ++y) {
                uint8_t bits = fg_on ? glyph[y * glyph_step] : 0;
                if (cursor_here && y >= cell_h - 2) bits = 0xFF;  // underline cursor
                uint32_t* out = pixels + (row * cell_h + y) * pitch + col * 8;
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}
