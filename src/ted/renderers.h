// The Renderers of the TED's video modes, inline so that the main loop can
// specialise its text-cell groups on the common ones (render.cpp holds the
// table by VMODE).
//
// Hires rule: each pattern bit, bit 7 first, gives the foreground colour (1)
// or the background colour (0); the eight pixels are built in one 64-bit word
// from a mask table. Multicolour rule: four bit pairs, 7-6 first, each
// giving two equal pixels.
#pragma once
#include <array>
#include <bit>
#include <cstring>

#include "ted/registers.h"
#include "ted/render.h"

namespace ted_render {

// Eight bytes as the 64-bit word that holds them in memory. std::bit_cast
// where the library has it; otherwise the same word built by shifts, in the
// machine's byte order (also usable in constant expressions).
constexpr uint64_t bytes_to_word(const std::array<uint8_t, 8>& bytes) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<uint64_t>(bytes);
#else
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) {
        const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
        w |= static_cast<uint64_t>(bytes[i]) << shift;
    }
    return w;
#endif
}

// kPixelMask[p]: byte i (i = 0 leftmost) is $FF where pattern bit 7 - i is set.
inline constexpr std::array<uint64_t, 256> kPixelMask = [] {
    std::array<uint64_t, 256> t{};
    for (int p = 0; p < 256; ++p) {
        std::array<uint8_t, 8> bytes{};
        for (int i = 0; i < 8; ++i) bytes[i] = (p >> (7 - i)) & 1 ? 0xFF : 0x00;
        t[p] = bytes_to_word(bytes);
    }
    return t;
}();

inline uint64_t hires(uint8_t pattern, uint64_t fg, uint64_t bg) {
    const uint64_t mask = kPixelMask[pattern];
    return (fg & mask) | (bg & ~mask);
}

inline uint64_t multicolour(uint8_t pattern, const uint8_t colours[4]) {
    std::array<uint8_t, 8> p{};
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = colours[(pattern >> (6 - 2 * i)) & 3];
        p[2 * i] = c;
        p[2 * i + 1] = c;
    }
    return bytes_to_word(p);
}

inline uint8_t bg_colour(const TedChip& t, int n) { return static_cast<uint8_t>(t.bg_word[n]); }

// Pattern of a character code in the text modes.
inline uint8_t char_pattern(const Machine& m, uint8_t code) {
    const TedChip& t = m.ted;
    return pattern_fetch(m, static_cast<uint16_t>((t.GFXBASE << 8) + 8 * code + t.SUBROW));
}

// Pattern of the current cell in the bitmap modes.
inline uint8_t bitmap_pattern(const Machine& m) {
    const TedChip& t = m.ted;
    return pattern_fetch(m, static_cast<uint16_t>((t.GFXBASE << 8) + 8 * t.CP_CURREN + t.SUBROW));
}

inline uint8_t invert_if(bool cond) { return cond ? 0xFF : 0x00; }
inline bool at_cursor(const TedChip& t) { return t.CP_CURREN == t.CURSOR; }

// Bitmap colours: the matrix byte holds the two colours, the attribute the two luminances.
inline uint8_t bitmap_one(uint8_t c, uint8_t a) { return static_cast<uint8_t>(c >> 4 | (a & 7) << 4); }
inline uint8_t bitmap_zero(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c & 0x0F) | (a & 0x70)); }

// The 128-character text cells given the pattern of code & $7F (the main
// loop's text groups fetch it themselves).
inline uint64_t text128_cell(const TedChip& t, uint8_t glyph, uint8_t c, uint8_t a) {
    return hires(glyph ^ invert_if(c & 0x80), colour_word(a), t.bg_word[0]);
}
inline uint64_t text128_flash_cell(const TedChip& t, uint8_t glyph, uint8_t c, uint8_t a) {
    if (a & 0x80) return t.bg_word[0];
    return hires(glyph ^ invert_if(at_cursor(t)) ^ invert_if(c & 0x80), colour_word(a), t.bg_word[0]);
}

inline uint64_t render_text128(const Machine& m, uint8_t c, uint8_t a) {
    return text128_cell(m.ted, char_pattern(m, c & 0x7F), c, a);
}

inline uint64_t render_text256(const Machine& m, uint8_t c, uint8_t a) {
    const TedChip& t = m.ted;
    return hires(char_pattern(m, c), colour_word(a), t.bg_word[0]);
}

// Flash phase 1: flashing cells vanish, the cursor cell is inverted.
inline uint64_t render_text128_flash(const Machine& m, uint8_t c, uint8_t a) {
    return text128_flash_cell(m.ted, char_pattern(m, c & 0x7F), c, a);
}

inline uint64_t render_text256_flash(const Machine& m, uint8_t c, uint8_t a) {
    const TedChip& t = m.ted;
    if (a & 0x80) return t.bg_word[0];
    const uint8_t pattern = char_pattern(m, c) ^ invert_if(at_cursor(t));
    return hires(pattern, colour_word(a), t.bg_word[0]);
}

// Extended colour: codes 0-63, bits 7-6 choose one of four backgrounds.
inline uint64_t render_ecm(const Machine& m, uint8_t c, uint8_t a) {
    const TedChip& t = m.ted;
    return hires(char_pattern(m, c & 0x3F), colour_word(a), t.bg_word[c >> 6]);
}

// Multicolour text: attribute bit 3 chooses multicolour for the cell; the
// attribute's colour loses bit 3 in both cases.
inline uint64_t mctext(const Machine& m, uint8_t pattern, uint8_t a, uint8_t reverse) {
    const TedChip& t = m.ted;
    const uint8_t fg = a & ~0x08;
    if (!(a & 0x08)) return hires(pattern ^ reverse, colour_word(fg), t.bg_word[0]);
    const uint8_t colours[4] = {bg_colour(t, 0), bg_colour(t, 1), bg_colour(t, 2), fg};
    return multicolour(pattern, colours);
}

inline uint64_t render_mctext128(const Machine& m, uint8_t c, uint8_t a) {
    return mctext(m, char_pattern(m, c & 0x7F), a, invert_if(c & 0x80));
}

inline uint64_t render_mctext256(const Machine& m, uint8_t c, uint8_t a) { return mctext(m, char_pattern(m, c), a, 0); }

inline uint64_t render_bitmap(const Machine& m, uint8_t c, uint8_t a) {
    return hires(bitmap_pattern(m), colour_word(bitmap_one(c, a)), colour_word(bitmap_zero(c, a)));
}

inline uint64_t render_mcbitmap(const Machine& m, uint8_t c, uint8_t a) {
    const TedChip& t = m.ted;
    const uint8_t colours[4] = {bg_colour(t, 0), bitmap_one(c, a), bitmap_zero(c, a), bg_colour(t, 1)};
    return multicolour(bitmap_pattern(m), colours);
}

// Invalid mode combinations draw nothing: the cell keeps what LINEBUF held.
inline uint64_t render_nocell(const Machine& m, uint8_t, uint8_t) {
    uint64_t held;
    std::memcpy(&held, m.ted.LINEBUF + m.ted.VD_PTR_FILL, 8);
    return held;
}

}  // namespace ted_render
