// Draws the host TextScreen into the emulator's window as a VGA text mode
// does: a 640 x 400 plane of 80 columns by 25 rows of 8x16 glyphs or by 50
// rows of 8x8 glyphs, the 16 text colours, blinking characters (attribute
// bit 7) and a blinking underline cursor.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "host/text_plane.h"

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
