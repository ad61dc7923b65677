/*
 * Divides a render target between the picture and the status, and draws the status there as
 * coloured text. screen_layout gives the rectangle and the stacked flag that StatusBar::draw
 * takes. Each draw collects its items afresh from the machine, the lock bits and the current
 * message, then copies their glyphs from a font texture made at first use. That texture belongs to
 * one renderer, so release has to run before the renderer is replaced.
 */
#include "host/sdl/status_bar.h"

#include <algorithm>
#include <vector>

#include "core/machine.h"
#include "host/textscreen.h"

namespace {

constexpr int kGlyph = 8;                   // the 8 x 8 console font
constexpr int kScale = 2;                   // window pixels per font pixel
constexpr int kMargin = 2;
constexpr int kGap = 12;                    // between items in a line
// With these values a side bar needs 14 * 16 + 4 = 228 pixels.
constexpr int kSideChars = 14;              // a side bar needs this many columns

struct Item {
    std::string text;
    SDL_Color colour;
};

constexpr SDL_Color kDim{70, 70, 70, 255};
constexpr SDL_Color kLit{80, 230, 80, 255};
constexpr SDL_Color kMotor{240, 160, 60, 255};
constexpr SDL_Color kWarn{250, 230, 80, 255};
constexpr SDL_Color kText{220, 220, 220, 255};

}  // namespace

int status_strip_height() { return kGlyph * kScale + 2 * kMargin; }

// At aspect 1.6, 800 x 600 gives an 800 x 500 picture with 50 pixels below it for the status. 1600
// x 600 leaves 320 pixels on the right, so the status is stacked there. 1000 x 600 leaves only 20
// on the right, so the picture is fitted again into 580 rows, as 928 x 580, with a 20-pixel strip
// under it.
ScreenLayout screen_layout(int w, int h, double aspect) {
    // Tries the full width first and falls back to the full height when the result is too tall.
    // The minimum of 1 keeps a tiny window from giving an empty picture.
    auto fit = [aspect](int aw, int ah) {
        int pw = aw, ph = static_cast<int>(aw / aspect + 0.5);
        if (ph > ah) {
            ph = ah;
            pw = static_cast<int>(ah * aspect + 0.5);
        }
        return SDL_Rect{(aw - pw) / 2, (ah - ph) / 2, std::max(pw, 1), std::max(ph, 1)};
    };
    const int strip = status_strip_height();
    ScreenLayout l{};
    l.picture = fit(w, h);
    const int below = h - (l.picture.y + l.picture.h);
    const int right = w - (l.picture.x + l.picture.w);
    if (below >= strip) {
        l.status = SDL_Rect{0, h - below, w, below};
    } else if (right >= kSideChars * kGlyph * kScale + 2 * kMargin) {
        l.status = SDL_Rect{l.picture.x + l.picture.w, 0, right, h};
        l.stacked = true;
    } else {
        l.picture = fit(w, std::max(h - strip, 1));
        l.status = SDL_Rect{0, l.picture.y + l.picture.h, w, h - (l.picture.y + l.picture.h)};
    }
    return l;
}

StatusBar::~StatusBar() { release(); }

void StatusBar::release() {
    if (font_) SDL_DestroyTexture(font_);
    font_ = nullptr;
}

// The text stays in message_ after its time has passed; draw merely stops showing it.
void StatusBar::message(const std::string& text, uint32_t ms) {
    message_ = text;
    message_until_ms_ = SDL_GetTicks() + ms;
}

std::string StatusBar::message_text() const {
    std::string s;
    const char* const names[] = {"PLAY", "RECORD", "SHIFT LOCK"};
    for (int i = 0; i < 3; ++i)
        if (leds_ & (1u << i)) s += std::string(s.empty() ? "" : "  ") + "[" + names[i] + "]";
    return s;
}

void StatusBar::draw(SDL_Renderer* renderer, const Machine& m, const SDL_Rect& area, bool stacked) {
    if (!renderer || area.w <= 0 || area.h < kGlyph * kScale) return;
    if (!font_) {
        // 16 x 16 glyphs of the CP437 font in one texture; colour by colour mod.
        font_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 16 * kGlyph,
                                  16 * kGlyph);
        if (!font_) return;
        // Glyph c sits in column c % 16 and row c / 16, so glyph 65 starts at pixel (8, 32). Unset
        // pixels stay 0, which is fully transparent.
        std::vector<uint32_t> pixels(16 * kGlyph * 16 * kGlyph, 0);
        for (int c = 0; c < 256; ++c)
            for (int y = 0; y < kGlyph; ++y)
                for (int x = 0; x < kGlyph; ++x)
                    if (kFontCp437_8x8[c][y] & (0x80 >> x))
                        pixels[((c / 16) * kGlyph + y) * 16 * kGlyph + (c % 16) * kGlyph + x] = 0xFFFFFFFFu;
        SDL_UpdateTexture(font_, nullptr, pixels.data(), 16 * kGlyph * 4);
        SDL_SetTextureBlendMode(font_, SDL_BLENDMODE_BLEND);
    }
    std::vector<Item> items;
    items.push_back({"8", drive_light(m, 0) ? kLit : kDim});
    items.push_back({"9", drive_light(m, 1) ? kLit : kDim});
    items.push_back({"TAPE", tape_motor_turning(m) ? kMotor : kDim});
    if (warp_active(m)) items.push_back({m.run.warp ? "WARP" : "TAPE WARP", kWarn});
    if (m.run.paused) items.push_back({"PAUSED", kWarn});
    const char* const names[] = {"PLAY", "RECORD", "SHIFT LOCK"};
    for (int i = 0; i < 3; ++i)
        if (leds_ & (1u << i)) items.push_back({names[i], kText});
    if (!message_.empty() && !SDL_TICKS_PASSED(SDL_GetTicks(), message_until_ms_))
        items.push_back({message_, kText});

    const int cell = kGlyph * kScale;
    // The glyphs are white, so the colour mod becomes their colour. The text stops before the
    // first character that would cross the right edge.
    auto put = [&](const Item& it, int x, int y) {
        SDL_SetTextureColorMod(font_, it.colour.r, it.colour.g, it.colour.b);
        for (unsigned char c : it.text) {
            if (x + cell > area.x + area.w) return;
            const SDL_Rect src{(c % 16) * kGlyph, (c / 16) * kGlyph, kGlyph, kGlyph};
            const SDL_Rect dst{x, y, cell, cell};
            SDL_RenderCopy(renderer, font_, &src, &dst);
            x += cell;
        }
    };
    if (stacked) {
        // One item per line, from the bottom of the bar up.
        int y = area.y + area.h - kMargin - cell;
        // Going backwards keeps the list's order from top to bottom; in a bar that is too short
        // the first items are left out.
        for (auto it = items.rbegin(); it != items.rend() && y >= area.y; ++it, y -= cell + kMargin)
            put(*it, area.x + kMargin * 2, y);
        return;
    }
    const int y = area.y + (area.h - cell) / 2;
    int x = area.x + kMargin * 2;
    for (const Item& it : items) {
        put(it, x, y);
        x += static_cast<int>(it.text.size()) * cell + kGap;
    }
}
