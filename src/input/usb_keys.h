// USB HID keyboard usages (page 7, the positional key numbers that SDL's
// scancodes use as well) to PC set-1 scan codes: make and break, with the
// $E0 prefix for the grey keys, the keypad as keypad. Positional, so the
// scan-code table holds for any keyboard layout.
#pragma once
#include <cstdint>

constexpr uint16_t kUsbPrintScreen = 0x46;  // stands for SysRq
constexpr uint16_t kUsbPause = 0x48;        // Ctrl+Pause is Ctrl-Break; sends no code

// Writes the codes of a key event into out (at most 4) and returns their
// count; 0 for keys without a PC scan code.
int usb_key_to_set1(uint16_t usage, bool pressed, uint8_t out[4]);
