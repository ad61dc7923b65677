/*
 * Shows the lock state as a short-lived label. set() records the state and a deadline; draw() does
 * nothing once that has passed, and otherwise creates the texture on first use, repaints it only
 * when the state differs from the one it holds, and copies it enlarged to the top right.
 */
#include "host/sdl/lock_overlay.h"

#include <cstring>

#include "host/textscreen.h"

namespace {

constexpr int kMaxChars = 26;               // "PLAY  RECORD  SHIFT LOCK"
constexpr int kGlyph = 8;                   // the 8 x 8 console font
constexpr int kScale = 2;                   // logical pixels per font pixel
constexpr int kMargin = 4;
constexpr uint32_t kInk = 0xFFFFFFFF;
constexpr uint32_t kPaper = 0xFF000000;
constexpr uint32_t kShownMs = 3000;

// The longest label has 4 + 2 + 6 + 2 + 10 = 24 characters, within the buffer.
int label_text(uint8_t leds, char out[kMaxChars + 1]) {
    out[0] = 0;
    const char* const names[] = {"PLAY", "RECORD", "SHIFT LOCK"};
    for (int i = 0; i < 3; ++i) {
        if (!(leds & (1u << i))) continue;
        if (out[0]) std::strcat(out, "  ");
        std::strcat(out, names[i]);
    }
    if (!out[0]) std::strcpy(out, "LOCKS OFF");
    return static_cast<int>(std::strlen(out));
}

}  // namespace

LockOverlay::~LockOverlay() { release(); }

void LockOverlay::release() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    // No masked state (0 to 7) equals 0xFF, so a new texture is always painted before use.
    drawn_leds_ = 0xFF;
}

void LockOverlay::set(uint8_t leds) {
    leds &= 0x07;
    // Repeating the same state does not extend the display time.
    if (announced_ && leds == leds_) return;
    if (announced_) shown_until_ms_ = SDL_GetTicks() + kShownMs;
    announced_ = true;
    leds_ = leds;
}

void LockOverlay::draw(SDL_Renderer* renderer) {
    if (!renderer || SDL_TICKS_PASSED(SDL_GetTicks(), shown_until_ms_)) return;
    if (!texture_) {
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     kMaxChars * kGlyph, kGlyph);
        if (!texture_) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    }
    if (drawn_leds_ != leds_) {
        char text[kMaxChars + 1];
        chars_ = label_text(leds_, text);
        void* pixels = nullptr;
        int pitch = 0;
        // A failed lock leaves drawn_leds_ as it was, so the next draw tries again.
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < kGlyph; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int c = 0; c < kMaxChars; ++c) {
                const uint8_t bits = c < chars_ ? kFontCp437_8x8[static_cast<uint8_t>(text[c])][y] : 0;
                for (int x = 0; x < kGlyph; ++x) row[c * kGlyph + x] = (bits & (0x80 >> x)) ? kInk : kPaper;
            }
        }
        SDL_UnlockTexture(texture_);
        drawn_leds_ = leds_;
    }
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(renderer, &w, &h);
    // The logical size is 0 when none is set; the output size then serves.
    if (w <= 0 && SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return;
    const SDL_Rect src{0, 0, chars_ * kGlyph, kGlyph};
    // For "PLAY" the label is 4 * 8 * 2 = 64 wide, so at width 1000 it starts at 932.
    const SDL_Rect dst{w - kMargin - chars_ * kGlyph * kScale, kMargin, chars_ * kGlyph * kScale, kGlyph * kScale};
    SDL_RenderCopy(renderer, texture_, &src, &dst);
}
