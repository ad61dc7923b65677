// The keyboard handler: set-1 scan codes become the Plus/4 key matrix, the
// lock keys PLAY, RECORD and shift lock, the joystick key sets and the
// last-key record that the frame-end poll turns into hot-key actions.
#include "core/control.h"
#include "core/machine.h"
#include "input/input_private.h"
#include "input/plus4_keys.h"

namespace {
using namespace plus4;
constexpr uint8_t HOT = kEntryHotKey;
constexpr uint8_t NONE = kEntryIgnored;
}  // namespace

// Indexed by set-1 make code. The PC key of each code is in the comment.
const uint8_t kScanCodeTable[kScanCodeTableSize] = {
    NONE,                                             // $00
    ESC,                                              // $01 Esc
    K1, K2, K3, K4, K5, K6, K7, K8, K9, K0,           // $02-$0B digit row
    PLUS,                                             // $0C minus
    MINUS,                                            // $0D equals
    INSTDEL,                                          // $0E Backspace
    STOP,                                             // $0F Tab
    Q, W, E, R, T, Y, U, I, O, P,                     // $10-$19
    AT,                                               // $1A [
    POUND,                                            // $1B ]
    RETURN,                                           // $1C Enter
    CTRL,                                             // $1D Ctrl
    A, S, D, F, G, H, J, K, L,                        // $1E-$26
    COLON,                                            // $27 ;
    SEMICOLON,                                        // $28 '
    STAR,                                             // $29 `
    SHIFT,                                            // $2A Left Shift
    EQUALS,                                           // $2B backslash
    Z, X, C, V, B, N, M,                              // $2C-$32
    COMMA, PERIOD, SLASH,                             // $33-$35
    SHIFT,                                            // $36 Right Shift
    STAR,                                             // $37 keypad *
    CBM,                                              // $38 Alt
    SPACE,                                            // $39 Space
    SHIFT,                                            // $3A Caps Lock
    F1, F2, F3,                                       // $3B-$3D F1-F3
    HELP,                                             // $3E F4
    HOT,                                              // $3F F5
    HOT, HOT, HOT,                                    // $40-$42 F6-F8
    HOT, HOT,                                         // $43 F9, $44 F10
    NONE, NONE,                                       // $45 Num Lock, $46 Scroll Lock
    HOME,                                             // $47 keypad 7 / Home
    UP,                                               // $48 keypad 8 / Up
    NONE,                                             // $49 keypad 9
    MINUS,                                            // $4A keypad -
    LEFT,                                             // $4B keypad 4 / Left
    PERIOD,                                           // $4C keypad 5
    RIGHT,                                            // $4D keypad 6 / Right
    PLUS,                                             // $4E keypad +
    NONE,                                             // $4F keypad 1
    DOWN,                                             // $50 keypad 2 / Down
    NONE,                                             // $51 keypad 3
    INSTDEL, INSTDEL,                                 // $52 keypad 0 / Ins, $53 keypad . / Del
    NONE, NONE, NONE,                                 // $54 SysRq, $55, $56 102nd key
    HOT, HOT,                                         // $57 F11, $58 F12
};

uint8_t scan_code_entry(uint8_t code) {
    uint8_t make = code & 0x7F;
    return make < kScanCodeTableSize ? kScanCodeTable[make] : kEntryIgnored;
}

namespace {

constexpr uint8_t kPrefixE0 = 0xE0;
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kCodeLeftShift = 0x2A;
constexpr uint8_t kCodeRightShift = 0x36;
constexpr uint8_t kCodeCapsLock = 0x3A;
constexpr uint8_t kCodeNumLock = 0x45;
constexpr uint8_t kCodeScrollLock = 0x46;
constexpr uint8_t kCodeSysRq = 0x54;

void press(Keyboard& k, uint8_t entry) { k.matrix[entry >> 3] &= static_cast<uint8_t>(~(1u << (entry & 7))); }
void release(Keyboard& k, uint8_t entry) { k.matrix[entry >> 3] |= static_cast<uint8_t>(1u << (entry & 7)); }
void toggle(Keyboard& k, uint8_t entry) { k.matrix[entry >> 3] ^= static_cast<uint8_t>(1u << (entry & 7)); }

// SysRq asks first: the quit box, whose yes leaves with the "aborted" line.
// The frame-end poll or the waiting front end opens it.
void request_abort(Machine& m) {
    if (!m.run.quit_box_open) m.run.quit_request = kQuitAbort;
}

// The lock and abort keys, acted on in every state. Returns true when the
// code is one of them.
bool lock_key(Machine& m, uint8_t code) {
    Keyboard& k = m.keyboard;
    switch (code) {
    case kCodeScrollLock | kBreakBit:
        k.play = !k.play;
        if (!k.play) k.record = false;
        set_leds(m);
        return true;
    case kCodeSysRq | kBreakBit:
        request_abort(m);
        return true;
    case kCodeNumLock | kBreakBit:
        k.record = !k.record;
        k.play = k.record;
        set_leds(m);
        return true;
    case kCodeCapsLock | kBreakBit:
        k.shift_lock = !k.shift_lock;
        toggle(k, kMatrixShift);
        host_keyboard_handler(m, code);
        return true;
    default:
        return false;
    }
}

void matrix_stage(Machine& m, uint8_t code) {
    Keyboard& k = m.keyboard;
    uint8_t entry = scan_code_entry(code);
    if (!(entry & kEntryNotInMatrix)) {
        if (code & kBreakBit) {
            release(k, entry);
            if (k.shift_lock) press(k, kMatrixShift);
        } else {
            press(k, entry);
        }
    }
    k.last_key = static_cast<uint16_t>(entry << 8 | code);
}

}  // namespace

void keyboard_interrupt(Machine& m, uint8_t code) {
    Keyboard& k = m.keyboard;
    uint8_t previous = k.previous_code;
    k.previous_code = code;
    if (code >= kPrefixE0) return;  // prefixes and controller replies
    // The keyboard's fake shifts around grey keys carry no key of their own.
    uint8_t make = code & 0x7F;
    if (previous == kPrefixE0 && (make == kCodeLeftShift || make == kCodeRightShift)) return;

    bool lock = lock_key(m, code);
    if (m.frontend_active) {
        if (lock) return;
        if (code == kCodeScrollLock || code == kCodeNumLock) return;
        if (code == kCodeSysRq) return;
        host_keyboard_handler(m, code, previous == kPrefixE0);
        return;
    }
    if (code == kCodeCapsLock) host_keyboard_handler(m, code);
    host_track_modifier(m, code);
    for (int port = 0; port < 2; ++port)
        if (joystick_key(m, port, code)) return;
    matrix_stage(m, code);
}

bool keyboard_take_hot_key(Machine& m, uint8_t& raw_code) {
    uint16_t record = m.keyboard.last_key;
    if (!((record >> 8) & kEntryHotBit)) return false;
    m.keyboard.last_key = 0;
    raw_code = static_cast<uint8_t>(record);
    return true;
}

uint8_t keyboard_lock_state(const Machine& m) {
    const Keyboard& k = m.keyboard;
    return static_cast<uint8_t>((k.play ? kLockPlay : 0) | (k.record ? kLockRecord : 0) |
                                (k.shift_lock ? kLockShift : 0));
}

void keyboard_set_lock_state(Machine& m, uint8_t lock_state) {
    Keyboard& k = m.keyboard;
    k.play = (lock_state & kLockPlay) != 0;
    k.record = (lock_state & kLockRecord) != 0;
    k.shift_lock = (lock_state & kLockShift) != 0;
    if (k.shift_lock) press(k, kMatrixShift);
    else release(k, kMatrixShift);
}

void set_leds(Machine& m) {
    Keyboard& k = m.keyboard;
    k.host_flags = static_cast<uint8_t>((k.host_flags & ~(kLockPlay | kLockRecord | kLockShift)) |
                                        keyboard_lock_state(m));
}

void keyboard_pause_key(Machine& m) { m.run.pause_key = true; }

void keyboard_release_all(Machine& m) {
    Keyboard& k = m.keyboard;
    for (uint8_t& row : k.matrix) row = 0xFF;
    if (k.shift_lock) press(k, kMatrixShift);
    // The joystick key sets too: a key let go while a front end had the
    // keyboard never reached its port byte, whose direction would stick.
    for (int port = 0; port < 2; ++port)
        if (m.joysticks.mode[port] == kJoyKeys1 || m.joysticks.mode[port] == kJoyKeys2) m.joysticks.port[port] = 0xFF;
}

uint8_t compute_ff08(Machine& m, uint8_t written) {
    uint8_t keys = 0xFF;
    uint8_t select = m.mem.latch_fd30;
    for (int row = 0; row < 8; ++row)
        if (!(select & (1u << row))) keys &= m.keyboard.matrix[row];
    // Value bit 1 low selects port 2, bit 2 low port 1.
    uint8_t joystick = 0xFF;
    if (!(written & 0x02)) joystick &= m.joysticks.port[1];
    if (!(written & 0x04)) joystick &= m.joysticks.port[0];
    return keys & joystick;
}
