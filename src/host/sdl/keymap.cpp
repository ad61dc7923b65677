/*
 * Passes an SDL scancode unchanged to the USB key translator; the compile-time check compares
 * sample codes from both numberings and stops the build if one of them differs.
 */
#include "host/sdl/keymap.h"

#include "input/usb_keys.h"

// SDL scancodes are the USB HID keyboard usages.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_CAPSLOCK == 0x39 && SDL_SCANCODE_PRINTSCREEN == 0x46 &&
              SDL_SCANCODE_PAUSE == 0x48 && SDL_SCANCODE_UP == 0x52 && SDL_SCANCODE_KP_PERIOD == 0x63 &&
              SDL_SCANCODE_NONUSBACKSLASH == 0x64 && SDL_SCANCODE_LCTRL == 0xE0 && SDL_SCANCODE_RGUI == 0xE7,
              "SDL scancodes follow the USB HID usages");

int sdl_key_to_set1(SDL_Scancode code, bool pressed, uint8_t out[6]) {
    return usb_key_to_set1(static_cast<uint16_t>(code), pressed, out);
}
