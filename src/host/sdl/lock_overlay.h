// The datasette keys and the shift lock as an on-screen message: for three
// seconds after the lock state changes, a label in the window's top right
// corner names what is on ("PLAY", "RECORD", "SHIFT LOCK", or "LOCKS OFF"),
// for windows whose title is not in view (full screen, tiling window
// managers). The PC showed them on the keyboard LEDs. It is shown only for a
// while so that it covers neither the picture nor the speed line for long.
#pragma once
#include <SDL.h>

#include <cstdint>

class LockOverlay {
public:
    LockOverlay() = default;
    ~LockOverlay();
    LockOverlay(const LockOverlay&) = delete;
    LockOverlay& operator=(const LockOverlay&) = delete;

    // The lock state to show: bit 0 PLAY, bit 1 RECORD, bit 2 SHIFT LOCK.
    void set(uint8_t leds);
    // Draws the label over what the renderer holds (its logical size), if any.
    void draw(SDL_Renderer* renderer);
    // Frees the texture; before the renderer goes, which frees its textures.
    void release();

private:
    SDL_Texture* texture_ = nullptr;
    uint8_t leds_ = 0;
    bool announced_ = false;        // the first state (at start-up) is no change
    uint32_t shown_until_ms_ = 0;
    uint8_t drawn_leds_ = 0xFF;     // the state the texture holds
    int chars_ = 0;
};
