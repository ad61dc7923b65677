/*
 * Turns text into timed key codes by searching two character tables whose index is the make code.
 * text_to_scan_codes builds the whole list with offsets from 0, and schedule_typing shifts it to
 * the first frame and hands it to the host's key script.
 */
#include "host/headless/typing.h"

#include "host/headless/headless_host.h"

namespace {

constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kBreakBit = 0x80;

// Characters of make codes $00-$39 without and with Shift (0: none).
constexpr char kPlain[] =
    "\0\x1b" "1234567890-=\b\t"
    "qwertyuiop[]\n\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\0" "!@#$%^&*()_+\0\0"
    "QWERTYUIOP{}\0\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0\0\0\0";
constexpr int kCodes = 0x3A;
// The terminating NUL is not counted. A character missing from a row would shift every later make
// code, which this catches at compile time.
static_assert(sizeof kPlain - 1 == kCodes && sizeof kShifted - 1 == kCodes);

// The make code that types c, and whether it needs Shift; false when none.
bool key_for(char c, uint8_t& code, bool& shift) {
    // Code 0 is no key, so the search starts at 1. "A" is found in kShifted at 0x1E, giving code
    // 0x1E with Shift.
    for (int i = 1; i < kCodes; ++i) {
        if (kPlain[i] == c) {
            code = static_cast<uint8_t>(i);
            shift = false;
            return true;
        }
        if (kShifted[i] == c) {
            code = static_cast<uint8_t>(i);
            shift = true;
            return true;
        }
    }
    return false;
}

}  // namespace

bool text_to_scan_codes(const char* text, uint32_t frames_per_key, std::vector<TypedCode>& out) {
    std::vector<TypedCode> codes;
    // A key is held for at least one frame: 4 frames per key give 2, and 1 gives 1.
    uint32_t hold = frames_per_key / 2 ? frames_per_key / 2 : 1;
    uint32_t at = 0;
    for (const char* p = text; *p; ++p) {
        uint8_t code;
        bool shift;
        if (!key_for(*p, code, shift)) return false;
        // Shift goes down before the key and up after it: "A" at 4 frames per key gives 2A and 1E
        // at offset 0, then 9E and AA at offset 2.
        if (shift) codes.push_back({at, kLeftShift});
        codes.push_back({at, code});
        codes.push_back({at + hold, static_cast<uint8_t>(code | kBreakBit)});
        if (shift) codes.push_back({at + hold, static_cast<uint8_t>(kLeftShift | kBreakBit)});
        at += frames_per_key;
    }
    out.insert(out.end(), codes.begin(), codes.end());
    return true;
}

uint32_t schedule_typing(HeadlessHost& host, uint32_t first_frame, const char* text,
                         uint32_t frames_per_key) {
    std::vector<TypedCode> codes;
    if (!text_to_scan_codes(text, frames_per_key, codes)) return 0;
    uint32_t end = first_frame;
    for (const TypedCode& c : codes) {
        host.schedule_key(first_frame + c.frame_offset, c.scan_code);
        // With first_frame 10, "a" is released at 12 and the result is 13; empty text returns
        // first_frame.
        if (first_frame + c.frame_offset + 1 > end) end = first_frame + c.frame_offset + 1;
    }
    return end;
}
