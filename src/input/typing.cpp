/*
 * Turns text and key names into timed scan codes for the emulated Plus/4 and for the front ends. A
 * character or name is looked up as a Plus/4 matrix entry plus modifiers, then mapped back through
 * kScanCodeTable to PC codes, or it is looked up directly as a PC key. schedule_press lays both
 * kinds out as presses and releases on a frame time line. TextTypist keeps both forms of each
 * stroke and picks one at delivery: frame_end paces the Plus/4 form while the machine runs, idle
 * sends the PC form at once. Both feed keyboard_interrupt and advance the same stroke index, so a
 * stroke is consumed once.
 */
#include "input/typing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/machine.h"
#include "input/input.h"
#include "input/input_private.h"
#include "input/plus4_keys.h"

using namespace plus4;

namespace {

struct CharKey {
    char c;
    uint8_t entry;
    uint8_t modifiers;
};

// Characters other than letters and digits, as the Plus/4 keyboard types them.
constexpr CharKey kChars[] = {
    {' ', SPACE, 0},        {'\n', RETURN, 0},      {'\r', RETURN, 0},
    {'\b', INSTDEL, 0},     {'\x1b', ESC, 0},
    {'!', K1, kComboShift}, {'"', K2, kComboShift}, {'#', K3, kComboShift},
    {'$', K4, kComboShift}, {'%', K5, kComboShift}, {'&', K6, kComboShift},
    {'\'', K7, kComboShift}, {'(', K8, kComboShift}, {')', K9, kComboShift},
    {'^', K0, kComboShift},  // the up-arrow
    {'@', AT, 0},           {':', COLON, 0},        {'[', COLON, kComboShift},
    {';', SEMICOLON, 0},    {']', SEMICOLON, kComboShift},
    {'=', EQUALS, 0},       {'_', EQUALS, kComboShift},  // the left-arrow
    {'+', PLUS, 0},         {'-', MINUS, 0},        {'*', STAR, 0},
    {'/', SLASH, 0},        {'?', SLASH, kComboShift},
    {',', COMMA, 0},        {'<', COMMA, kComboShift},
    {'.', PERIOD, 0},       {'>', PERIOD, kComboShift},
    {'\\', POUND, 0},
};

// Indexed by c - 'A', so the order must stay alphabetical.
constexpr uint8_t kLetters[26] = {A, B, C, D, E, F, G, H, I, J, K, L, M,
                                  N, O, P, Q, R, S, T, U, V, W, X, Y, Z};
// Indexed by digit value, so K0 comes first, unlike the PC digit row, where 0 has the last code.
constexpr uint8_t kDigits[10] = {K0, K1, K2, K3, K4, K5, K6, K7, K8, K9};

struct NamedKey {
    // Must be upper case: the lookup compares it with an upper-cased name.
    const char* name;
    uint8_t entry;
    // kCombo bits the name itself implies; prefixes are added to them, so "CTRL-CLR" becomes HOME
    // with Shift and Ctrl.
    uint8_t modifiers;
};

// F4 to F7 are the shifted F1, F2, F3 and HELP keys. The same name can mean another key in
// kPcNames, where F4 is the PC key with code $3E.
constexpr NamedKey kPlus4Names[] = {
    {"RETURN", RETURN, 0},    {"DEL", INSTDEL, 0},      {"INST", INSTDEL, kComboShift},
    {"HOME", HOME, 0},        {"CLR", HOME, kComboShift}, {"CLEAR", HOME, kComboShift},
    {"UP", UP, 0},            {"DOWN", DOWN, 0},        {"LEFT", LEFT, 0},
    {"RIGHT", RIGHT, 0},      {"F1", F1, 0},            {"F2", F2, 0},
    {"F3", F3, 0},            {"F4", F1, kComboShift},  {"F5", F2, kComboShift},
    {"F6", F3, kComboShift},  {"F7", HELP, kComboShift}, {"HELP", HELP, 0},
    {"ESC", ESC, 0},          {"STOP", STOP, 0},        {"RUN", STOP, kComboShift},
    {"SPACE", SPACE, 0},      {"POUND", POUND, 0},
};

struct PcKeyName {
    const char* name;
    // Make code without the break bit; schedule_press and idle set bit 7 for the release.
    uint8_t make;
    bool grey;                  // sent with the $E0 prefix
};

// HOME, the arrows and other editing names stand for the grey keys; their keypad twins share the
// make code and are reached as KP7, KP8 and so on.
constexpr PcKeyName kPcNames[] = {
    {"ESC", 0x01, false},       {"MINUS", 0x0C, false},     {"EQUALS", 0x0D, false},
    {"BACKSPACE", 0x0E, false}, {"TAB", 0x0F, false},       {"LBRACKET", 0x1A, false},
    {"RBRACKET", 0x1B, false},  {"ENTER", 0x1C, false},     {"RETURN", 0x1C, false},
    {"CTRL", 0x1D, false},      {"LCTRL", 0x1D, false},     {"SEMICOLON", 0x27, false},
    {"APOSTROPHE", 0x28, false}, {"BACKQUOTE", 0x29, false}, {"SHIFT", 0x2A, false},
    {"LSHIFT", 0x2A, false},    {"BACKSLASH", 0x2B, false}, {"COMMA", 0x33, false},
    {"PERIOD", 0x34, false},    {"SLASH", 0x35, false},     {"RSHIFT", 0x36, false},
    {"KPSTAR", 0x37, false},    {"ALT", 0x38, false},       {"LALT", 0x38, false},
    {"SPACE", 0x39, false},     {"CAPSLOCK", 0x3A, false},  {"F1", 0x3B, false},
    {"F2", 0x3C, false},        {"F3", 0x3D, false},        {"F4", 0x3E, false},
    {"F5", 0x3F, false},        {"F6", 0x40, false},        {"F7", 0x41, false},
    {"F8", 0x42, false},        {"F9", 0x43, false},        {"F10", 0x44, false},
    {"NUMLOCK", 0x45, false},   {"SCROLLLOCK", 0x46, false}, {"KP7", 0x47, false},
    {"KP8", 0x48, false},       {"KP9", 0x49, false},       {"KPMINUS", 0x4A, false},
    {"KP4", 0x4B, false},       {"KP5", 0x4C, false},       {"KP6", 0x4D, false},
    {"KPPLUS", 0x4E, false},    {"KP1", 0x4F, false},       {"KP2", 0x50, false},
    {"KP3", 0x51, false},       {"KP0", 0x52, false},       {"KPPERIOD", 0x53, false},
    {"SYSRQ", 0x54, false},     {"F11", 0x57, false},       {"F12", 0x58, false},
    {"KPENTER", 0x1C, true},    {"RCTRL", 0x1D, true},      {"KPSLASH", 0x35, true},
    {"RALT", 0x38, true},       {"HOME", 0x47, true},       {"UP", 0x48, true},
    {"PGUP", 0x49, true},       {"LEFT", 0x4B, true},       {"RIGHT", 0x4D, true},
    {"END", 0x4F, true},        {"DOWN", 0x50, true},       {"PGDN", 0x51, true},
    {"INSERT", 0x52, true},     {"DELETE", 0x53, true},
};

// Set-1 make codes of the letter and digit keys.
constexpr char kLetterRowKeys[] = "QWERTYUIOP";   // $10-$19
// In these row strings a key's position plus the row's first code gives its make code, so the
// order must follow the scan codes: D is at index 2, $1E + 2 = $20.
constexpr char kHomeRowKeys[] = "ASDFGHJKL";      // $1E-$26
constexpr char kBottomRowKeys[] = "ZXCVBNM";      // $2C-$32

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above $7F can have where char is signed.
std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Goes through the scan-code table rather than fixed codes, so a change there carries over. With
// the present table Shift gives $2A, C= $38 and Ctrl $1D.
uint8_t modifier_code(uint8_t modifier) {
    switch (modifier) {
    case kComboShift: return pc_code_for_entry(SHIFT);
    case kComboCbm: return pc_code_for_entry(CBM);
    default: return pc_code_for_entry(CTRL);
    }
}

// Modifiers down at `frame`, the key a frame later, held, released, then
// the modifiers; returns the frame after the gap.
uint32_t schedule_press(const uint8_t* mods, int nmods, const uint8_t* key, int nkey,
                        uint32_t frame, std::vector<TimedCode>& out) {
    // A plain key at frame 100 goes down at 100 and up at 103, and the next may start at 106. With
    // a modifier: modifier down at 100, key down at 101, key up at 104, modifier up at 105, next
    // at 108. Codes are appended in rising frame order, which TextTypist::frame_end relies on when
    // it stops at the first code not yet due.
    uint32_t t = frame;
    for (int i = 0; i < nmods; ++i) out.push_back({t, mods[i]});
    if (nmods) ++t;
    for (int i = 0; i < nkey; ++i) out.push_back({t, key[i]});
    t += kTypeHoldFrames;
    for (int i = 0; i < nkey; ++i)
        out.push_back({t, static_cast<uint8_t>(key[i] | 0x80)});  // $E0 stays $E0
    // The extra frame keeps the modifier down past the key's release, so no scan sees the key
    // without it.
    if (nmods) ++t;
    for (int i = 0; i < nmods; ++i) out.push_back({t, static_cast<uint8_t>(mods[i] | 0x80)});
    return t + kTypeGapFrames;
}

uint32_t schedule_combo(const KeyCombo& combo, uint32_t frame, std::vector<TimedCode>& out) {
    // One slot for each of the three modifier bits; a new bit needs a larger array as well as a
    // place in the loop.
    uint8_t mods[3];
    int n = 0;
    for (uint8_t bit : {kComboShift, kComboCbm, kComboCtrl})
        if (combo.modifiers & bit) mods[n++] = modifier_code(bit);
    uint8_t key = pc_code_for_entry(combo.entry);
    return schedule_press(mods, n, &key, 1, frame, out);
}

}  // namespace

// Letters and digits are found by index, the rest by a search of kChars. On false `out` is left as
// it was.
bool char_to_combo(char c, KeyCombo& out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') {
        out = {kLetters[c - 'A'], 0};
        return true;
    }
    if (c >= '0' && c <= '9') {
        out = {kDigits[c - '0'], 0};
        return true;
    }
    for (const CharKey& k : kChars) {
        if (k.c == c) {
            out = {k.entry, k.modifiers};
            return true;
        }
    }
    return false;
}

bool plus4_key_by_name(const std::string& name_in, KeyCombo& out) {
    std::string name = name_in;
    uint8_t modifiers = 0;
    // Strips prefixes in any order until none is left: "shift-cbm-a" leaves "a" with modifiers
    // $03. Only the comparison uses upper case; `name` keeps its own.
    for (;;) {
        std::string u = upper(name);
        if (u.rfind("SHIFT-", 0) == 0) { modifiers |= kComboShift; name = name.substr(6); }
        else if (u.rfind("CBM-", 0) == 0) { modifiers |= kComboCbm; name = name.substr(4); }
        else if (u.rfind("C=-", 0) == 0) { modifiers |= kComboCbm; name = name.substr(3); }
        else if (u.rfind("CTRL-", 0) == 0) { modifiers |= kComboCtrl; name = name.substr(5); }
        else break;
    }
    // One remaining character is typed as such, and the prefixes are added to whatever modifiers
    // it needs itself. A bare prefix such as "CTRL-" leaves an empty name, which matches nothing
    // below and fails.
    if (name.size() == 1) {
        if (!char_to_combo(name[0], out)) return false;
        out.modifiers |= modifiers;
        return true;
    }
    std::string u = upper(name);
    for (const NamedKey& k : kPlus4Names) {
        if (u == k.name) {
            out = {k.entry, static_cast<uint8_t>(k.modifiers | modifiers)};
            return true;
        }
    }
    return false;
}

// Searches upwards, so the lowest code wins where several PC keys share an entry: STAR gives $29,
// not the keypad's $37. Code 0 is skipped because 0 is the "none" result.
uint8_t pc_code_for_entry(uint8_t entry) {
    for (int code = 1; code < kScanCodeTableSize; ++code)
        if (kScanCodeTable[code] == entry) return static_cast<uint8_t>(code);
    return 0;
}

// On failure the codes of the characters before the bad one stay in `out`, and `frame` has already
// moved past them.
bool type_text(const std::string& text, uint32_t& frame, std::vector<TimedCode>& out,
               std::string& error) {
    for (size_t i = 0; i < text.size(); ++i) {
        KeyCombo combo;
        if (text[i] == '{') {
            size_t close = text.find('}', i + 1);
            if (close == std::string::npos) {
                error = "unclosed '{' in the text to type";
                return false;
            }
            std::string name = text.substr(i + 1, close - i - 1);
            if (!plus4_key_by_name(name, combo)) {
                error = "no Plus/4 key named '" + name + "'";
                return false;
            }
            // The loop's own increment then steps over the closing brace.
            i = close;
        } else if (!char_to_combo(text[i], combo)) {
            error = std::string("the Plus/4 keyboard cannot type '") + text[i] + "'";
            return false;
        }
        frame = schedule_combo(combo, frame, out);
    }
    return true;
}

bool plus4_types_all(const std::string& text, std::string& error) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A closed "{...}" is skipped without checking the name. An unclosed brace falls through
        // to char_to_combo, which has no '{', and is reported as a character that cannot be typed.
        if (text[i] == '{') {
            const size_t close = text.find('}', i + 1);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        KeyCombo combo;
        if (!char_to_combo(text[i], combo)) {
            // Unsigned, so a byte above $7F prints as two hex digits instead of a sign-extended
            // value.
            const unsigned char c = static_cast<unsigned char>(text[i]);
            char shown[16];
            if (c >= 0x20 && c < 0x7F)
                std::snprintf(shown, sizeof shown, "'%c'", c);
            else
                std::snprintf(shown, sizeof shown, "byte $%02X", c);
            error = std::string("the Plus/4 keyboard cannot type ") + shown;
            return false;
        }
    }
    return true;
}

// out[1] is written only when the result is 2, so callers must go by the count.
int pc_key_by_name(const std::string& name_in, uint8_t out[2]) {
    std::string name = upper(name_in);
    if (name.size() == 1) {
        char c = name[0];
        // '1' to '9' run from $02 to $0A ('7' is $08); '0' sits after '9' on the PC row and is
        // handled separately.
        if (c >= '1' && c <= '9') { out[0] = static_cast<uint8_t>(0x02 + c - '1'); return 1; }
        if (c == '0') { out[0] = 0x0B; return 1; }
        for (const char* row : {kLetterRowKeys, kHomeRowKeys, kBottomRowKeys}) {
            // Compares addresses, not text: `row` points at one of the three arrays in the list.
            const uint8_t first = row == kLetterRowKeys ? 0x10 : row == kHomeRowKeys ? 0x1E : 0x2C;
            for (int i = 0; row[i]; ++i)
                if (row[i] == c) { out[0] = static_cast<uint8_t>(first + i); return 1; }
        }
        // Punctuation is not accepted as a single character here; it has names such as COMMA or
        // SLASH.
        return 0;
    }
    for (const PcKeyName& k : kPcNames) {
        if (name != k.name) continue;
        if (!k.grey) { out[0] = k.make; return 1; }
        out[0] = 0xE0;
        out[1] = k.make;
        return 2;
    }
    return 0;
}

// "CTRL+ALT+DELETE" at frame 100 gives $1D $38 at 100, $E0 $53 at 101, $E0 $D3 at 104 and $9D $B8
// at 105. On false nothing has been added to `out`.
bool tap_pc_keys(const std::string& spec, uint32_t frame, std::vector<TimedCode>& out) {
    uint8_t mods[8];
    int nmods = 0;
    uint8_t key[2];
    int nkey = 0;
    size_t pos = 0;
    for (;;) {
        // '+' always separates, so the plus keys must be named (EQUALS, KPPLUS). An empty part, as
        // in "CTRL+", is an unknown name and fails.
        size_t plus = spec.find('+', pos);
        std::string part = spec.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
        uint8_t codes[2];
        int n = pc_key_by_name(part, codes);
        if (n == 0) return false;
        if (plus == std::string::npos) {
            nkey = n;
            key[0] = codes[0];
            key[1] = codes[1];
            break;
        }
        // The limit counts code bytes, not keys: a modifier with the $E0 prefix, such as RCTRL,
        // takes two.
        if (nmods + n > 8) return false;
        for (int i = 0; i < n; ++i) mods[nmods++] = codes[i];
        pos = plus + 1;
    }
    schedule_press(mods, nmods, key, nkey, frame, out);
    return true;
}

bool TextTypist::add(const std::string& text, uint32_t start_frame, std::string& error) {
    // Strokes are collected here and joined to strokes_ only once the whole text has parsed, so a
    // failed call changes neither the queue nor end_frame_.
    std::vector<Stroke> added;
    uint32_t frame = std::max(start_frame, end_frame_);
    for (size_t i = 0; i < text.size(); ++i) {
        Stroke s{};
        s.frame = frame;
        if (text[i] == '{') {
            size_t close = text.find('}', i + 1);
            if (close == std::string::npos) {
                error = "unclosed '{' in the text to type";
                return false;
            }
            std::string name = text.substr(i + 1, close - i - 1);
            // Both lookups run, since either side may read the keyboard when the stroke is due.
            // "CTRL-C" has only a Plus/4 form and "PGUP" only a PC form; one form is enough.
            s.plus4 = plus4_key_by_name(name, s.combo);
            s.pc_count = static_cast<uint8_t>(pc_key_by_name(name, s.pc_codes));
            if (!s.plus4 && !s.pc_count) {
                error = "no key named '" + name + "'";
                return false;
            }
            i = close;
        } else {
            s.plus4 = char_to_combo(text[i], s.combo);
            if (pc_key_for_char(text[i], s.pc_codes[0], s.pc_shift)) s.pc_count = 1;
            if (!s.plus4 && !s.pc_count) {
                error = std::string("no key types '") + text[i] + "'";
                return false;
            }
        }
        // Scheduled only to learn where the stroke ends; the codes are dropped and made again at
        // delivery. "a!" from frame 100 puts 'a' at 100 and '!' at 106, with the end at 114. A
        // stroke without a Plus/4 form takes one frame.
        std::vector<TimedCode> scratch;
        frame = s.plus4 ? schedule_combo(s.combo, frame, scratch) : frame + 1;
        added.push_back(s);
    }
    strokes_.insert(strokes_.end(), added.begin(), added.end());
    end_frame_ = frame;
    return true;
}

void TextTypist::frame_end(Machine& m, uint32_t frame) {
    // Each pass sends what is due, then may start one stroke; the next pass sends that stroke's
    // first codes in this same frame. Its release lies frames ahead, so pending_ is then not empty
    // and the loop ends.
    for (;;) {
        size_t sent = 0;
        while (sent < pending_.size() && pending_[sent].frame <= frame)
            keyboard_interrupt(m, pending_[sent++].code);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent));
        // An active front end stops new strokes from starting, but codes already pending have
        // still gone out above.
        if (!pending_.empty() || m.frontend_active) return;
        // pending_ runs empty at the last release, before the gap is over, so busy_until_ must
        // hold back the next stroke.
        if (next_ >= strokes_.size() || frame < busy_until_ || frame < strokes_[next_].frame) return;
        const Stroke& s = strokes_[next_++];
        // Scheduled from the current frame, not the stroke's own, so one started late keeps its
        // full hold and gap. A stroke without a Plus/4 form is dropped here and the loop tries the
        // next.
        if (s.plus4) busy_until_ = schedule_combo(s.combo, frame, pending_);
    }
}

bool TextTypist::idle(Machine& m, uint32_t next_other_frame) {
    // A key still held from the machine's side is let go first.
    if (!pending_.empty()) {
        // Sent in order whatever their frames, so a press not yet delivered still comes before its
        // release. The call returns true although no new stroke was started.
        for (const TimedCode& c : pending_) keyboard_interrupt(m, c.code);
        pending_.clear();
        return true;
    }
    while (next_ < strokes_.size() && strokes_[next_].frame <= next_other_frame) {
        const Stroke& s = strokes_[next_++];
        // A stroke without a PC form is passed over for good, as next_ has already moved on.
        if (!s.pc_count) continue;
        if (s.pc_shift) keyboard_interrupt(m, 0x2A);
        // For a grey key this sends the prefix and then the make code, $E0 $48 for Up; the release
        // loop sends $E0 $C8, because setting bit 7 leaves $E0 unchanged.
        for (int i = 0; i < s.pc_count; ++i) keyboard_interrupt(m, s.pc_codes[i]);
        for (int i = 0; i < s.pc_count; ++i) keyboard_interrupt(m, static_cast<uint8_t>(s.pc_codes[i] | 0x80));
        // $AA is the release of Left Shift, $2A with bit 7 set; it comes last so that Shift covers
        // the whole key press.
        if (s.pc_shift) keyboard_interrupt(m, 0xAA);
        return true;
    }
    return false;
}
