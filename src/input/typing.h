// Scripted typing: text and key names become timed set-1 scan codes that go
// through the same keyboard handler as the PC keyboard. A character is first
// the Plus/4 key combination that types it (key plus SHIFT, C= or CTRL),
// then the PC keys that the scan-code table maps to those Plus/4 keys.
//
// The firmware scans the matrix once per frame, so each key is held for a
// few frames and followed by a gap; modifiers go down a frame before the key
// and up a frame after it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TimedCode {
    uint32_t frame;             // delivered at the end of this frame
    uint8_t code;               // one set-1 byte
};

constexpr uint32_t kTypeHoldFrames = 3;
constexpr uint32_t kTypeGapFrames = 3;

// Modifier bits of a Plus/4 key combination.
constexpr uint8_t kComboShift = 0x01;
constexpr uint8_t kComboCbm = 0x02;
constexpr uint8_t kComboCtrl = 0x04;

struct KeyCombo {
    uint8_t entry;              // matrix position (row << 3 | column)
    uint8_t modifiers;
};

// The Plus/4 keys that type an ASCII character in the machine's upper-case
// mode (letters of either case are the plain letter keys; "\n" is RETURN,
// "\\" the pound key). False for characters the keyboard cannot type.
bool char_to_combo(char c, KeyCombo& out);
// A Plus/4 key by name, with optional "SHIFT-", "CBM-" or "CTRL-" prefixes:
// RETURN, DEL, INST, HOME, CLR, UP, DOWN, LEFT, RIGHT, F1-F7, HELP, ESC,
// STOP, RUN, SPACE, POUND, or a single character.
bool plus4_key_by_name(const std::string& name, KeyCombo& out);
// The first PC make code that the scan-code table maps to a matrix entry
// (main keys before the keypad); 0 when none does.
uint8_t pc_code_for_entry(uint8_t entry);

// Appends the codes that type `text` from `frame` on and advances `frame`
// past the last key. "{NAME}" types a key by name (plus4_key_by_name).
// Returns false with a message for a character or name it cannot type.
bool type_text(const std::string& text, uint32_t& frame, std::vector<TimedCode>& out,
               std::string& error);

// A PC key by name (F1-F12, ESC, ENTER/RETURN, SPACE, TAB, BACKSPACE,
// LSHIFT/SHIFT, RSHIFT, CTRL, ALT, CAPSLOCK, NUMLOCK, SCROLLLOCK, SYSRQ,
// letters, digits, the grey UP/DOWN/LEFT/RIGHT/HOME/END/PGUP/PGDN/INSERT/
// DELETE, KP0-KP9, ...): its make code bytes (an $E0 prefix first for grey
// keys). Returns the byte count, 0 for an unknown name.
int pc_key_by_name(const std::string& name, uint8_t out[2]);
// "NAME" or "MOD+MOD+NAME" pressed at `frame` and released after the hold
// time, modifiers around it. False for an unknown name.
bool tap_pc_keys(const std::string& spec, uint32_t frame, std::vector<TimedCode>& out);
