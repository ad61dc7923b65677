// The host's side of the keyboard: what the PC's own keyboard handler does
// with the codes passed to it. It keeps the modifier and lock flags and puts
// each pressed key, with the character it types on a US layout, into the key
// queue that the Monitor and the file manager read.
#include "core/machine.h"
#include "input/input_private.h"

namespace {

constexpr uint8_t kBreakBit = 0x80;

// Characters of make codes $00-$39, without and with Shift (0 = none).
// Letters are lower case here; Shift and Caps Lock select upper case.
constexpr char kPlain[] =
    "\0\x1b" "1234567890-=\x08\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b" "!@#$%^&*()_+\x08\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr int kCharCodes = 0x3A;
static_assert(sizeof kPlain - 1 == kCharCodes && sizeof kShifted - 1 == kCharCodes);

// Keypad $47-$53 with Num Lock on (or Shift with Num Lock off): digits.
constexpr char kKeypadDigits[] = "789-456+1230.";
constexpr uint8_t kKeypadFirst = 0x47;
constexpr uint8_t kKeypadLast = 0x53;

uint8_t key_char(uint8_t code, uint8_t flags, bool grey) {
    bool shift = (flags & (kHostLeftShift | kHostRightShift)) != 0;
    if (code >= kKeypadFirst && code <= kKeypadLast) {
        // The grey arrows, Home, End, Ins, Del and the page keys share the
        // keypad's codes but are no digits, whatever Num Lock says.
        if (grey) return 0;
        char digit = kKeypadDigits[code - kKeypadFirst];
        if (digit == '-' || digit == '+') return static_cast<uint8_t>(digit);
        bool digits = ((flags & kLockRecord) != 0) != shift;  // Num Lock
        return digits ? static_cast<uint8_t>(digit) : 0;
    }
    if (code >= kCharCodes) return 0;  // function keys and the rest
    if (flags & kHostAlt) return 0;
    char plain = kPlain[code];
    bool letter = plain >= 'a' && plain <= 'z';
    if (flags & kHostCtrl) return letter ? static_cast<uint8_t>(plain & 0x1F) : 0;
    if (letter && (flags & kLockShift)) shift = !shift;  // Caps Lock
    return static_cast<uint8_t>(shift ? kShifted[code] : plain);
}

uint8_t modifier_bit(uint8_t make) {
    switch (make) {
    case 0x36: return kHostRightShift;
    case 0x2A: return kHostLeftShift;
    case 0x1D: return kHostCtrl;
    case 0x38: return kHostAlt;
    default: return 0;
    }
}

}  // namespace

bool host_track_modifier(Machine& m, uint8_t code) {
    uint8_t bit = modifier_bit(code & 0x7F);
    if (!bit) return false;
    Keyboard& k = m.keyboard;
    if (code & kBreakBit) k.host_flags &= static_cast<uint8_t>(~bit);
    else k.host_flags |= bit;
    return true;
}

void host_keyboard_handler(Machine& m, uint8_t code, bool grey) {
    Keyboard& k = m.keyboard;
    uint8_t make = code & 0x7F;
    bool released = (code & kBreakBit) != 0;
    if (host_track_modifier(m, code)) return;
    if (make == 0x3A) {  // Caps Lock toggles once per press, not per repeat
        if (released) {
            k.host_caps_held = false;
        } else if (!k.host_caps_held) {
            k.host_caps_held = true;
            k.host_flags ^= kLockShift;
        }
        return;
    }
    if (released) return;
    if (make == 0x52) k.host_flags ^= kHostInsert;
    host_key_push(m, HostKey{make, key_char(make, k.host_flags, grey)});
}

bool pc_key_for_char(char c, uint8_t& make, bool& shift) {
    if (c == '\n') c = '\r';  // Enter
    for (int code = 1; code < kCharCodes; ++code) {
        if (kPlain[code] == c) {
            make = static_cast<uint8_t>(code);
            shift = false;
            return true;
        }
        if (kShifted[code] == c) {
            make = static_cast<uint8_t>(code);
            shift = true;
            return true;
        }
    }
    return false;
}

void keyboard_ctrl_break(Machine& m) { ++m.keyboard.break_count; }

uint8_t host_shift_flags(const Machine& m) { return m.keyboard.host_flags & 0x0F; }

bool host_key_pop(Machine& m, HostKey& key) {
    HostKeyQueue& q = m.keyboard.host_keys;
    if (q.count == 0) return false;
    key = q.keys[q.head];
    q.head = static_cast<uint8_t>((q.head + 1) % kHostKeyQueueSize);
    --q.count;
    return true;
}

void host_key_push(Machine& m, HostKey key) {
    HostKeyQueue& q = m.keyboard.host_keys;
    if (q.count == kHostKeyQueueSize) return;  // full: the key is lost, as with a full BIOS buffer
    q.keys[(q.head + q.count) % kHostKeyQueueSize] = key;
    ++q.count;
}
