// The emulator's hot keys: one table for every key that acts on the emulator
// instead of reaching the Plus/4 keyboard. The frame-end poll looks up each
// released hot key here; the README's table and the hosts' labels use the
// same names.
#pragma once
#include <cstdint>

enum class HotAction : uint8_t {
    sound_mode,      // next sound mode (TED, speaker, FM, none)
    monitor,
    exit,
    reset,           // with Shift: ROM selected first
    file_manager,
    warp,
    tape_warp,       // automatic warp while the datasette motor turns
    screenshot,
    full_screen,
    picture_view,    // the window shows the full picture or the 320 x 207 frame
    pause,
};

// Set-1 make code of the key (0: a host key without one, reported through
// keyboard_pause_key), whether Shift must be up, down
// or may be either (any), and what it does.
enum class HotShift : uint8_t { any, up, down };
struct HotKey {
    uint8_t make_code;
    HotShift shift;
    HotAction action;
    const char* key;            // as the user sees it
    const char* does;
};

extern const HotKey kHotKeyTable[];
extern const int kHotKeyCount;

// The table row of a released key with SHIFT held or not; nullptr for none.
const HotKey* find_hot_key(uint8_t make_code, bool shift);
