// Host input: the PC keyboard as the Plus/4 key matrix, the lock keys (PLAY,
// RECORD, shift lock), the hot keys, the two joystick ports fed from key sets
// or the PC game port, and the mouse buttons.
//
// In: set-1 scan-code bytes from the host (keyboard_interrupt), the host's
// game port, mouse buttons and lock states (through Host). Out: the key
// matrix and joystick bytes read at $FF08, the lock state read by $FD10 and
// the datasette, loop continuations at frame end, and keys queued for the
// front ends while one is active.
//
// Not emulated: the keyboard controller itself (codes arrive already read),
// typematic repeat inside the machine (a held key is one make code; the host
// repeats keys only into the front ends' queue).
#pragma once
#include <cstdint>

struct Machine;
class Host;

// Keys handed to the host while a front end is active (the BIOS key buffer):
// scan code and the character it types (0 for keys without one). The scan
// code is the key's make code without prefix, so a grey key arrives as its
// keypad twin.
struct HostKey {
    uint8_t scan_code;
    uint8_t ascii;
};
constexpr int kHostKeyQueueSize = 32;
struct HostKeyQueue {
    HostKey keys[kHostKeyQueueSize];
    uint8_t head;               // next to read
    uint8_t count;
};

// Scan-code table: one entry per set-1 make code $00-$58. Below $80 an entry
// is a matrix position (row << 3 | column); bit 7 marks a key outside the
// matrix, $C0 a hot key, $81 an ignored key.
constexpr int kScanCodeTableSize = 89;
constexpr uint8_t kEntryNotInMatrix = 0x80;
constexpr uint8_t kEntryHotKey = 0xC0;
constexpr uint8_t kEntryHotBit = 0x40;
constexpr uint8_t kEntryIgnored = 0x81;
extern const uint8_t kScanCodeTable[kScanCodeTableSize];
// The entry of a make or break code (codes without an entry give $81).
uint8_t scan_code_entry(uint8_t code);

// Matrix positions used by name.
constexpr uint8_t kMatrixShift = 1 << 3 | 7;  // row 1, column 7
constexpr uint8_t matrix_entry(int row, int column) { return static_cast<uint8_t>(row << 3 | column); }

// Bits of the lock state byte (the positions of the host's keyboard flags;
// >> 4 gives the LED byte: bit 0 Scroll, 1 Num, 2 Caps).
constexpr uint8_t kLockPlay = 0x10;        // Scroll Lock
constexpr uint8_t kLockRecord = 0x20;      // Num Lock
constexpr uint8_t kLockShift = 0x40;       // Caps Lock
// The host's keyboard flags (BIOS layout): held modifiers in bits 0-3.
constexpr uint8_t kHostRightShift = 0x01;
constexpr uint8_t kHostLeftShift = 0x02;
constexpr uint8_t kHostCtrl = 0x04;
constexpr uint8_t kHostAlt = 0x08;
constexpr uint8_t kHostInsert = 0x80;

struct Keyboard {
    uint8_t matrix[8];          // active low, one byte per row
    bool play;                  // datasette PLAY (Scroll Lock)
    bool record;                // datasette RECORD (Num Lock)
    bool shift_lock;            // Caps Lock
    uint8_t previous_code;      // last byte received (to see $E0 prefixes)
    // Last key event that reached the matrix stage: raw code (break bit
    // included) in the low byte, its table entry in the high byte; 0 = none.
    uint16_t last_key;
    uint8_t host_flags;         // the host's keyboard flags: modifiers, locks in bits 4-6, insert
    bool host_caps_held;        // Caps Lock held (a repeated make toggles nothing)
    uint8_t saved_host_locks;   // the host's lock flags at start-up, given back at exit
    uint8_t break_count;        // Ctrl-Break presses seen by the host; the Monitor clears it
    HostKeyQueue host_keys;
};

// Port modes, in the order of host_config and the set-up dialog.
enum JoystickMode : uint8_t {
    kJoyKeys1 = 0,              // E X S D, "/" fire
    kJoyKeys2 = 1,              // keypad (or grey) arrows, Right Shift fire
    kJoyPort1 = 2,              // game-port joystick A
    kJoyPort2 = 3,              // game-port joystick B
    kJoyNone = 4,
};
constexpr int kJoystickModes = 5;

// Port byte bits (active low).
constexpr uint8_t kJoyUp = 0x01;
constexpr uint8_t kJoyDown = 0x02;
constexpr uint8_t kJoyLeft = 0x04;
constexpr uint8_t kJoyRight = 0x08;
constexpr uint8_t kJoyFire1 = 0x40;         // fire of port 1
constexpr uint8_t kJoyFire2 = 0x80;         // fire of port 2

// Game-port axes: bit i of $201 and index i of the calibration.
enum GameAxis : uint8_t { kAxisAX, kAxisAY, kAxisBX, kAxisBY, kGameAxes };
constexpr uint16_t kGamePortReadLimit = 32768;

struct GamePortCalibration {
    uint16_t low[kGameAxes];    // counts at or below: left (X) or up (Y)
    uint16_t high[kGameAxes];   // counts at or above: right (X) or down (Y)
    uint8_t present;            // bit i set: axis i was found
};

struct Joysticks {
    uint8_t port[2];            // active-low direction and fire bits of ports 1 and 2
    uint8_t mode[2];            // JoystickMode of ports 1 and 2
    GamePortCalibration calibration;
    bool mouse_present;
};

void input_power_on(Machine& m);
// Start-up: mouse presence, joystick modes from host_config and game-port
// calibration, the host's lock keys (Caps Lock on = shift lock), the LEDs.
void input_start(Machine& m, Host& host);
// Exit: give the host its lock keys and LEDs back.
void input_shutdown(Machine& m, Host& host);

// Host keyboard event: one set-1 scan-code byte (E0 prefixes included).
// The abort key (SysRq released) asks for the quit box (RunControl).
void keyboard_interrupt(Machine& m, uint8_t scan_code);
// Ctrl-Break on the host (counted for the Monitor, never stops anything).
void keyboard_ctrl_break(Machine& m);
// The host's Pause key (without Ctrl), which has no set-1 code of its own:
// the next frame-end poll toggles the pause.
void keyboard_pause_key(Machine& m);
// Front ends: take the next queued key; false when the queue is empty.
bool host_key_pop(Machine& m, HostKey& key);
// Front ends: queue a key (the keyboard handler's pass-to-host path).
void host_key_push(Machine& m, HostKey key);
// The host's held Shift keys, Ctrl and Alt (host_flags bits 0-3).
uint8_t host_shift_flags(const Machine& m);

// Takes the last-key record when it is a hot-key event: returns its raw code
// and clears the record; false (record kept) otherwise. The frame-end poll
// and the Monitor's run loops share it: whichever looks first takes it.
bool keyboard_take_hot_key(Machine& m, uint8_t& raw_code);

// The lock state byte (kLockPlay | kLockRecord | kLockShift).
uint8_t keyboard_lock_state(const Machine& m);
// Snapshots: set PLAY, RECORD and shift lock from a lock state byte; SHIFT
// in the matrix follows the shift lock. Call set_leds afterwards.
void keyboard_set_lock_state(Machine& m, uint8_t lock_state);
// The LED byte the host shows: bit 0 PLAY, bit 1 RECORD, bit 2 SHIFT LOCK.
inline uint8_t keyboard_leds(const Machine& m) { return static_cast<uint8_t>(keyboard_lock_state(m) >> 4); }
// Copies the lock state into the host's keyboard flags. The LEDs themselves
// are keyboard_leds(m), which the host shows after every event it delivers.
void set_leds(Machine& m);
// All keys up, as when a front end gives the machine back: the matrix and
// the joysticks fed by key sets. A locked SHIFT stays down: the lock holds it
// mechanically. The front ends call it after restore_emulator_screen, whose
// own release of the matrix lets SHIFT go even with the lock on.
void keyboard_release_all(Machine& m);

// Frame end: mouse buttons and hot keys become loop continuations.
void frame_end_poll(Machine& m, Host& host);
// Frame end: joystick ports in game-port mode are read.
void joysticks_frame_end(Machine& m, Host& host);
// Value read at $FF08 after a write to it.
uint8_t compute_ff08(Machine& m, uint8_t written);

// Joystick modes of ports 1 and 2 (values above NONE act as NONE).
void joystick_set_modes(Machine& m, uint8_t port1_mode, uint8_t port2_mode);
// A key set's scan code for port 0 or 1; true when it was consumed.
bool joystick_key(Machine& m, int port, uint8_t code);
// Measures the centred sticks: thresholds and the axes present.
void calibrate_game_port(Machine& m, Host& host);
// Reads both game-port joysticks into the ports in PORT1 or PORT2 mode.
void read_game_port(Machine& m, Host& host);
