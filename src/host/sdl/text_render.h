// Draws the host TextScreen into the emulator's window as a VGA text mode
// does: a 640 x 400 plane of 80 columns by 25 rows of 8x16 glyphs or by 50
// rows of 8x8 glyphs, the 16 text colours, blinking characters (attribute
// bit 7) and a blinking underline cursor.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "host/textscreen.h"

constexpr int kTextPlaneWidth = kTextCols * 8;   // 640
constexpr int kTextPlaneHeight = 400;

// Renders the cells into 640 x 400 ARGB pixels (pitch in pixels). The phases
// say whether blinking characters and the cursor are visible now.
void render_text_plane(const TextScreen& ts, uint32_t* pixels, int pitch, bool blink_visible,
                       bool cursor_visible);

class TextRenderer {
public:
    TextRenderer() = default;
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Draws the text screen scaled into `where` (the caller clears the
    // target first and presents it).
    void draw(SDL_Renderer* renderer, const TextScreen& ts, const SDL_Rect& where);
    // Frees the texture; before the renderer goes, which frees its textures.
    void release();

private:
    SDL_Texture* texture_ = nullptr;
};
