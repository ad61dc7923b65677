// Keyboard matrix, lock keys, hot keys, joysticks and mouse buttons.
// PLACEHOLDER until the input subsystem lands.
#pragma once
#include <cstdint>

struct Machine;
class Host;

// Keys handed to the host while a front end is active (the BIOS key buffer):
// scan code and the character it types (0 for keys without one).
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

struct Keyboard {
    uint8_t matrix[8];          // active low, one byte per row
    bool play;                  // datasette PLAY (Scroll Lock)
    bool record;                // datasette RECORD (Num Lock)
    bool shift_lock;            // Caps Lock
    uint8_t last_key;           // last scan code event (make or break)
    HostKeyQueue host_keys;
};

struct Joysticks {
    uint8_t port[2];            // active-low direction and fire bits of ports 1 and 2
};

void input_power_on(Machine& m);
// Host keyboard event: one set-1 scan-code byte (E0 prefixes included).
void keyboard_interrupt(Machine& m, uint8_t scan_code);
// Front ends: take the next queued key; false when the queue is empty.
bool host_key_pop(Machine& m, HostKey& key);
// Front ends: queue a key (the keyboard handler's pass-to-host path).
void host_key_push(Machine& m, HostKey key);

// Frame end: mouse buttons and hot keys become loop continuations.
void frame_end_poll(Machine& m, Host& host);
// Frame end: joystick ports in game-port mode are read.
void joysticks_frame_end(Machine& m, Host& host);
// Value read at $FF08 after a write to it.
uint8_t compute_ff08(Machine& m, uint8_t written);
