// Typing text through scan codes: each character becomes the set-1 make and
// break codes of the US-layout key that types it, with Left Shift around it
// where the character needs Shift. "\n" is Enter, "\b" Backspace, "\x1b" Esc.
#pragma once
#include <cstdint>
#include <vector>

class HeadlessHost;

struct TypedCode {
    uint32_t frame_offset;      // frames after the start of the typing
    uint8_t scan_code;
};

// The codes for `text`, a key every `frames_per_key` frames (held for half
// of them). False when a character has no key (nothing is produced then).
bool text_to_scan_codes(const char* text, uint32_t frames_per_key, std::vector<TypedCode>& out);

// Schedules `text` on the host from `first_frame` on; returns the frame after
// the last key, or 0 when a character has no key.
uint32_t schedule_typing(HeadlessHost& host, uint32_t first_frame, const char* text,
                         uint32_t frames_per_key = 4);
