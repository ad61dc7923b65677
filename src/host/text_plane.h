// The front ends' TextScreen as pixels, as a VGA text mode shows it: a
// 640 x 400 plane of 80 columns by 25 rows of 8x16 glyphs or by 50 rows of
// 8x8 glyphs, the 16 text colours, blinking characters (attribute bit 7) and
// a blinking underline cursor. Every host with a picture draws it this way.
#pragma once
#include <cstdint>

#include "host/textscreen.h"

constexpr int kTextPlaneWidth = kTextCols * 8;   // 640
constexpr int kTextPlaneHeight = 400;

// The VGA blinks the cursor every 16 frames and blinking text every 32, at
// 70 frames per second.
constexpr uint32_t kCursorPhaseMs = 16 * 1000 / 70;
constexpr uint32_t kBlinkPhaseMs = 32 * 1000 / 70;

// Renders the cells into 640 x 400 ARGB pixels (pitch in pixels). The phases
// say whether blinking characters and the cursor are visible now.
void render_text_plane(const TextScreen& ts, uint32_t* pixels, int pitch, bool blink_visible,
                       bool cursor_visible);

// The same at a time in milliseconds, which gives both phases.
inline void render_text_plane_at(const TextScreen& ts, uint32_t* pixels, int pitch, uint32_t now_ms) {
    render_text_plane(ts, pixels, pitch, (now_ms / kBlinkPhaseMs) % 2 == 0, (now_ms / kCursorPhaseMs) % 2 == 0);
}
