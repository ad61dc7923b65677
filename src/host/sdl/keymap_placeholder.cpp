// PLACEHOLDER key map: no keys reach the machine yet.
#include "host/sdl/keymap.h"

int sdl_key_to_set1(SDL_Scancode, bool, uint8_t*) { return 0; }
