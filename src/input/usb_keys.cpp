#include "input/usb_keys.h"

namespace {

constexpr uint8_t kGrey = 0x80;  // flag in the table: sent with $E0

// Index: USB usage $00-$67. Value: set-1 make code, kGrey for $E0 keys, 0 = none.
constexpr uint8_t kMain[0x68] = {
    0, 0, 0, 0,
    // $04-$1D letters a-z
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    // $1E-$27 digits 1-9, 0
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    0x1C,         // $28 Enter
    0x01,         // $29 Esc
    0x0E,         // $2A Backspace
    0x0F,         // $2B Tab
    0x39,         // $2C Space
    0x0C,         // $2D minus
    0x0D,         // $2E equals
    0x1A,         // $2F [
    0x1B,         // $30 ]
    0x2B,         // $31 backslash
    0x2B,         // $32 the ISO key left of Enter: the same code
    0x27,         // $33 ;
    0x28,         // $34 '
    0x29,         // $35 `
    0x33,         // $36 ,
    0x34,         // $37 .
    0x35,         // $38 /
    0x3A,         // $39 Caps Lock
    // $3A-$45 F1-F12
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
    0x54,         // $46 Print Screen: SysRq
    0x46,         // $47 Scroll Lock
    0,            // $48 Pause
    kGrey | 0x52, // $49 Insert
    kGrey | 0x47, // $4A Home
    kGrey | 0x49, // $4B Page Up
    kGrey | 0x53, // $4C Delete
    kGrey | 0x4F, // $4D End
    kGrey | 0x51, // $4E Page Down
    kGrey | 0x4D, // $4F Right
    kGrey | 0x4B, // $50 Left
    kGrey | 0x50, // $51 Down
    kGrey | 0x48, // $52 Up
    0x45,         // $53 Num Lock
    kGrey | 0x35, // $54 keypad /
    0x37,         // $55 keypad *
    0x4A,         // $56 keypad -
    0x4E,         // $57 keypad +
    kGrey | 0x1C, // $58 keypad Enter
    // $59-$63 keypad 1-9, 0, .
    0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,
    0x56,         // $64 the 102nd key
    kGrey | 0x5D, // $65 Application
    0, 0,         // $66 Power, $67 keypad =
};

// Modifiers $E0-$E7.
constexpr uint8_t kModifiers[8] = {
    0x1D,         // left Ctrl
    0x2A,         // left Shift
    0x38,         // left Alt
    kGrey | 0x5B, // left GUI
    kGrey | 0x1D, // right Ctrl
    0x36,         // right Shift
    kGrey | 0x38, // right Alt
    kGrey | 0x5C, // right GUI
};

uint8_t lookup(uint16_t usage) {
    if (usage < sizeof kMain) return kMain[usage];
    if (usage >= 0xE0 && usage <= 0xE7) return kModifiers[usage - 0xE0];
    switch (usage) {
    case 0x87: return 0x73;  // International 1
    case 0x89: return 0x7D;  // International 3
    case 0x8A: return 0x79;  // International 4
    case 0x8B: return 0x7B;  // International 5
    default: return 0;
    }
}

}  // namespace

int usb_key_to_set1(uint16_t usage, bool pressed, uint8_t out[4]) {
    uint8_t v = lookup(usage);
    if (v == 0) return 0;
    uint8_t code = static_cast<uint8_t>((v & 0x7F) | (pressed ? 0 : 0x80));
    if (!(v & kGrey)) {
        out[0] = code;
        return 1;
    }
    out[0] = 0xE0;
    out[1] = code;
    return 2;
}
