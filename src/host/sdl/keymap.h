// SDL key events to PC set-1 scan codes (make and break, E0 prefix for the
// grey keys). SDL scancodes are positional, so the map holds for any layout.
#pragma once
#include <SDL.h>

#include <cstdint>

// Writes the scan-code bytes of the event into out (up to 6) and returns
// their count; 0 for keys the PC keyboard does not have.
int sdl_key_to_set1(SDL_Scancode code, bool pressed, uint8_t out[6]);
