// The status outside the emulated picture: drive 8 and 9 lights (a byte
// moved on the port in the last 10 frames), the datasette motor, WARP,
// PAUSED, the lock keys (PLAY, RECORD, SHIFT LOCK) and short messages (the
// sound mode after F5, a screenshot's name, a loaded program's range). It
// is drawn by the host into the window margins or the black bars, never
// over the picture, so it covers neither the machine nor the file manager.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

struct Machine;

// Where the picture and the status go in a render target of w x h pixels:
// the picture as large as it fits with its aspect; the status in the black
// bar below it, else in the bar to its right, else in a strip of
// status_strip_height() below a picture made smaller for it.
struct ScreenLayout {
    SDL_Rect picture;
    SDL_Rect status;
    bool stacked;               // the status is a column of lines (a side bar)
};
ScreenLayout screen_layout(int w, int h, double picture_aspect);
int status_strip_height();

class StatusBar {
public:
    StatusBar() = default;
    ~StatusBar();
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    // A message shown for `ms` milliseconds (replacing the one before).
    void message(const std::string& text, uint32_t ms = 3000);
    // The lock state: bit 0 PLAY, bit 1 RECORD, bit 2 SHIFT LOCK.
    void set_locks(uint8_t leds) { leds_ = leds & 0x07; }
    // Draws the status of m into area.
    void draw(SDL_Renderer* renderer, const Machine& m, const SDL_Rect& area, bool stacked);
    // The messages and lock labels as text, for the window title.
    std::string message_text() const;
    // Frees the texture; before the renderer goes, which frees its textures.
    void release();

private:
    SDL_Texture* font_ = nullptr;   // the 8 x 8 console font, white on transparent
    std::string message_;
    uint32_t message_until_ms_ = 0;
    uint8_t leds_ = 0;
};
