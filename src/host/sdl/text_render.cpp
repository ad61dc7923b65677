/*
 * Draws the text screen through a streaming texture that is created on first use, refilled at each
 * draw and scaled into the target rectangle.
 */
#include "host/sdl/text_render.h"

TextRenderer::~TextRenderer() { release(); }

void TextRenderer::release() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void TextRenderer::draw(SDL_Renderer* renderer, const TextScreen& ts, const SDL_Rect& where) {
    if (!texture_)
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     kTextPlaneWidth, kTextPlaneHeight);
    if (!texture_) return;
    const uint32_t now = SDL_GetTicks();
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        // SDL gives the pitch in bytes, while the plane counts 4-byte pixels.
        render_text_plane_at(ts, static_cast<uint32_t*>(pixels), pitch / 4, now);
        SDL_UnlockTexture(texture_);
    }
    SDL_RenderCopy(renderer, texture_, nullptr, &where);
}
