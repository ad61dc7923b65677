// Shared inside the input subsystem only.
#pragma once
#include <cstdint>

struct Machine;

// The host's own keyboard handler (the BIOS part of the PC): keeps the
// host's modifier and lock flags and queues each pressed key with its
// character for the front ends. `grey`: the code came after an $E0 prefix
// (the grey cursor and editing keys, which never type the keypad's digits).
void host_keyboard_handler(Machine& m, uint8_t code, bool grey = false);
// The host's Shift, Ctrl and Alt flags follow those keys while the machine
// has the keyboard too, so a front end never starts with a modifier that was
// let go meanwhile (or misses one held down). True for a modifier code.
bool host_track_modifier(Machine& m, uint8_t code);

// The PC key (US layout) that types an ASCII character, and whether it
// needs Shift; "\n" is Enter. False for characters without a key.
bool pc_key_for_char(char c, uint8_t& make, bool& shift);
