// Scripted typing: text and key names become timed set-1 scan codes that go
// through the same keyboard handler as the PC keyboard. A character is first
// the Plus/4 key combination that types it (key plus SHIFT, C= or CTRL),
// then the PC keys that the scan-code table maps to those Plus/4 keys.
//
// The firmware scans the matrix once per frame, so each key is held for a
// few frames and followed by a gap; modifiers go down a frame before the key
// and up a frame after it. TextTypist types into the front ends as well.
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

// Whether the Plus/4 keyboard types every character of `text` ("{NAME}"
// keys are left to type_text and TextTypist); false with a message naming
// the first character it cannot type.
bool plus4_types_all(const std::string& text, std::string& error);

// A PC key by name (F1-F12, ESC, ENTER/RETURN, SPACE, TAB, BACKSPACE,
// LSHIFT/SHIFT, RSHIFT, CTRL, ALT, CAPSLOCK, NUMLOCK, SCROLLLOCK, SYSRQ,
// letters, digits, the grey UP/DOWN/LEFT/RIGHT/HOME/END/PGUP/PGDN/INSERT/
// DELETE, KP0-KP9, ...): its make code bytes (an $E0 prefix first for grey
// keys). Returns the byte count, 0 for an unknown name.
int pc_key_by_name(const std::string& name, uint8_t out[2]);
// "NAME" or "MOD+MOD+NAME" pressed at `frame` and released after the hold
// time, modifiers around it. False for an unknown name.
bool tap_pc_keys(const std::string& spec, uint32_t frame, std::vector<TimedCode>& out);

struct Machine;

// Text typed into whatever reads the keyboard when each character is due.
// While the machine runs: the Plus/4 keys that type it, paced for the
// firmware's scan, no earlier than the character's frame. While a front end
// waits for a key: the PC keys that type it on a US layout, at once. A
// character (or {NAME}) that only one side can type is skipped on the other.
class TextTypist {
public:
    // Appends `text` from `start_frame` on (or after the text so far, if
    // that ends later). False with a message for a character neither side
    // can type.
    bool add(const std::string& text, uint32_t start_frame, std::string& error);
    // The machine's frame `frame` ends: the codes due now go to the handler.
    void frame_end(Machine& m, uint32_t frame);
    // A front end waits for a key: types the next character at once when it
    // is due before `next_other_frame` (the next scripted raw key). False
    // when there is nothing to type before that.
    bool idle(Machine& m, uint32_t next_other_frame);
    bool done() const { return next_ >= strokes_.size() && pending_.empty(); }
    // The frame after the last character as the machine would type it.
    uint32_t end_frame() const { return end_frame_; }

private:
    struct Stroke {
        uint32_t frame;         // due from this frame on
        bool plus4;
        KeyCombo combo;
        uint8_t pc_codes[2];    // the PC key ($E0 prefix first for grey keys)
        uint8_t pc_count;       // 0: the front ends get nothing
        bool pc_shift;
    };
    std::vector<Stroke> strokes_;
    std::vector<TimedCode> pending_;  // codes of the Plus/4 stroke in progress
    size_t next_ = 0;
    uint32_t busy_until_ = 0;   // the stroke in progress ends here (gap included)
    uint32_t end_frame_ = 0;
};
