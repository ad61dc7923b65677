// Scripted typing and the key maps of the hosts: characters become Plus/4
// key combinations and then PC scan codes that the keyboard handler turns
// back into the same Plus/4 keys; USB key numbers become set-1 codes.
#include <map>
#include <vector>

#include "input/typing.h"
#include "input/usb_keys.h"
#include "input_fixture.h"

namespace {

// The distinct matrix states in order, with runs collapsed.
std::vector<std::string> chords(const std::vector<std::string>& frames) {
    // A run of equal samples shrinks to one entry, so "", "", "1,2", "1,2", "" becomes "", "1,2",
    // "". Empty states are kept, because a released key between two presses is part of what the
    // tests compare.
    std::vector<std::string> out;
    for (const std::string& f : frames)
        if (out.empty() || out.back() != f) out.push_back(f);
    return out;
}

// Stands in for the machine's frame loop: timed codes go through the real keyboard handler, and
// the matrix is sampled as text once per frame. The tests then compare key positions instead of
// scan codes.
class TypingTest : public InputTest {
protected:
    // Plays timed codes frame by frame and returns the matrix seen after
    // each frame (as the firmware's once-per-frame scan sees it).
    std::vector<std::string> play(const std::vector<TimedCode>& codes) {
        // Grouping by frame keeps the order of codes that share a frame, which matters for an 0xE0
        // prefix and the byte after it.
        std::map<uint32_t, std::vector<uint8_t>> by_frame;
        uint32_t last = 0;
        for (const TimedCode& c : codes) {
            by_frame[c.frame].push_back(c.code);
            last = std::max(last, c.frame);
        }
        std::vector<std::string> seen;
        // The loop includes the last frame, so the final release is sampled too. A frame without
        // codes still yields a sample, since by_frame[f] is then an empty list.
        for (uint32_t f = 0; f <= last; ++f) {
            // The frame's codes are all delivered before the sample is taken, so a key pressed and
            // released within one frame would not show up.
            for (uint8_t c : by_frame[f]) keyboard_interrupt(m(), c);
            seen.push_back(pressed());
        }
        return seen;
    }
};

}  // namespace

// Covers a plain letter, a shifted character, a capital and RETURN. The capital L gives the same
// unshifted key as a small l would, while the quote needs SHIFT down before the 2 and up after it.
TEST_F(TypingTest, TextTypesThePlus4KeysOneAtATime) {
    std::vector<TimedCode> codes;
    std::string error;
    uint32_t frame = 10;
    ASSERT_TRUE(type_text("a\"L\n", frame, codes, error)) << error;
    // The first code falls exactly on the requested start frame; frames 0 to 9 therefore give the
    // leading empty state in the expected list.
    ASSERT_EQ(codes.front().frame, 10u);
    std::vector<std::string> frames = play(codes);
    // A (1,2); SHIFT (1,7) around 2 (7,3); L (5,2); RETURN (0,1).
    const std::vector<std::string> expected = {
        "", "1,2", "", "1,7", "1,7 7,3", "1,7", "", "5,2", "", "0,1", "",
    };
    EXPECT_EQ(chords(frames), expected);
    // Each key is held for at least the hold time, so a once-per-frame scan sees it.
    int run = 0, shortest = 1000;
    // Measures the shortest press. Frames with SHIFT alone count as a gap, so for the quote only
    // the frames showing "1,7 7,3" are counted. The last press is measured as well, because play
    // ends with the frame of its release.
    for (size_t i = 10; i < frames.size(); ++i) {
        if (!frames[i].empty() && frames[i] != "1,7") ++run;
        else if (run) shortest = std::min(shortest, run), run = 0;
    }
    EXPECT_GE(shortest, static_cast<int>(kTypeHoldFrames));
    // type_text moves frame past the text it has placed, so a caller can pass the same variable on
    // for the next text.
    EXPECT_GT(frame, codes.back().frame) << "the next text must start after the gap";
}

// Without an empty frame between the two presses, the firmware's scan would see one long "o", and
// chords would collapse it to a single "4,6". The text starts at frame 0, so the list has no
// leading empty state.
TEST_F(TypingTest, RepeatedCharactersAreSeparatePresses) {
    std::vector<TimedCode> codes;
    std::string error;
    uint32_t frame = 0;
    ASSERT_TRUE(type_text("oo", frame, codes, error));
    std::vector<std::string> frames = play(codes);
    EXPECT_EQ(chords(frames), (std::vector<std::string>{"4,6", "", "4,6", ""}));
}

// Letters lose their case: 'Q' and 'q' are the same key without modifiers. Shifted characters give
// the key of their unshifted partner plus kComboShift, as '?' does with the (6,7) of '/'.
TEST_F(TypingTest, CharactersMapToTheirPlus4Combinations) {
    struct Case {
        char c;
        Pos key;
        uint8_t modifiers;
    };
    const Case cases[] = {
        {'Q', {7, 6}, 0},          {'q', {7, 6}, 0},           {'7', {3, 0}, 0},
        {' ', {7, 4}, 0},          {'\n', {0, 1}, 0},          {'@', {0, 7}, 0},
        {'+', {6, 6}, 0},          {'-', {5, 6}, 0},           {'*', {6, 1}, 0},
        {'=', {6, 5}, 0},          {':', {5, 5}, 0},           {';', {6, 2}, 0},
        {',', {5, 7}, 0},          {'.', {5, 4}, 0},           {'/', {6, 7}, 0},
        {'!', {7, 0}, kComboShift}, {'$', {1, 3}, kComboShift}, {'(', {3, 3}, kComboShift},
        {'?', {6, 7}, kComboShift}, {'<', {5, 7}, kComboShift}, {'>', {5, 4}, kComboShift},
        {'[', {5, 5}, kComboShift}, {']', {6, 2}, kComboShift}, {'\\', {0, 2}, 0},
    };
    for (const Case& c : cases) {
        KeyCombo combo{};
        // ASSERT ends the test at a character without a mapping, so the fields below are compared
        // only after a successful lookup.
        ASSERT_TRUE(char_to_combo(c.c, combo)) << c.c;
        EXPECT_EQ(combo.entry, matrix_entry(c.key.row, c.key.column)) << c.c;
        EXPECT_EQ(combo.modifiers, c.modifiers) << c.c;
    }
    KeyCombo combo;
    EXPECT_FALSE(char_to_combo('~', combo));
    EXPECT_FALSE(char_to_combo('\t', combo));
}

// Names in braces stand for single keys or chords and may be written in small letters. A name can
// bring its own modifier, as {CLR} does with SHIFT.
TEST_F(TypingTest, KeyNamesInBracesAndErrors) {
    std::vector<TimedCode> codes;
    std::string error;
    uint32_t frame = 0;
    ASSERT_TRUE(type_text("{CLR}{cbm-q}", frame, codes, error)) << error;
    std::vector<std::string> frames = play(codes);
    // SHIFT with CLEAR/HOME (7,1); then C= (7,5) with Q (7,6).
    EXPECT_EQ(chords(frames),
              (std::vector<std::string>{"1,7", "1,7 7,1", "1,7", "", "7,5", "7,5 7,6", "7,5", ""}));

    codes.clear();
    // Three kinds of bad text are refused: an unknown name, a brace that is never closed, and a
    // character without a key in the middle of good text. The message must quote the unknown name
    // so that the user can find it.
    EXPECT_FALSE(type_text("{NOSUCHKEY}", frame, codes, error));
    EXPECT_NE(error.find("NOSUCHKEY"), std::string::npos);
    EXPECT_FALSE(type_text("{F1", frame, codes, error));
    EXPECT_FALSE(type_text("tab\there", frame, codes, error));
}

// For a start at frame 100, SHIFT goes down at 100 and F11 at 101; F11 comes up at 104 and SHIFT
// at 105. A release is the make code with bit 7 set, so 0x57 becomes 0xD7.
TEST_F(TypingTest, PcKeyTapsHoldModifiersAroundTheKey) {
    std::vector<TimedCode> codes;
    ASSERT_TRUE(tap_pc_keys("SHIFT+F11", 100, codes));
    const std::vector<std::pair<uint32_t, uint8_t>> expected = {
        {100, 0x2A}, {101, 0x57}, {104, 0xD7}, {105, 0xAA}};
    // The sizes must agree before the loop, which indexes expected by the position in codes.
    ASSERT_EQ(codes.size(), expected.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].frame, expected[i].first);
        EXPECT_EQ(codes[i].code, expected[i].second);
    }
    uint8_t bytes[2];
    // The result is the number of bytes in the key's make code, 0 for an unknown name. The cursor
    // key and keypad 8 share 0x48 and differ only in the 0xE0 prefix, so the count matters as much
    // as the bytes.
    EXPECT_EQ(pc_key_by_name("up", bytes), 2);
    EXPECT_EQ(bytes[0], 0xE0);
    EXPECT_EQ(bytes[1], 0x48);
    EXPECT_EQ(pc_key_by_name("KP8", bytes), 1);
    EXPECT_EQ(bytes[0], 0x48);
    EXPECT_EQ(pc_key_by_name("m", bytes), 1);
    EXPECT_EQ(bytes[0], 0x32);
    EXPECT_EQ(pc_key_by_name("F13", bytes), 0);
    // A valid modifier does not save an unknown key: the combination as a whole is refused.
    EXPECT_FALSE(tap_pc_keys("SHIFT+NOPE", 0, codes));
}

// USB HID usages (the numbering of the USB keyboard page, also SDL's
// scancodes) through the key map and the handler to the Plus/4 matrix.
TEST_F(TypingTest, UsbKeysReachTheMatrixThroughTheirPcCodes) {
    struct Case {
        const char* key;
        uint16_t usage;
        std::vector<uint8_t> make;
        const char* plus4;  // pressed keys, "" for keys outside the matrix
    };
    // Several PC keys may share one matrix position: Backspace, Insert, Delete, keypad 0 and the
    // keypad point all give "0,0".
    const Case cases[] = {
        {"a", 0x04, {0x1E}, "1,2"},
        {"z", 0x1D, {0x2C}, "1,4"},
        {"1", 0x1E, {0x02}, "7,0"},
        {"0", 0x27, {0x0B}, "4,3"},
        {"Enter", 0x28, {0x1C}, "0,1"},
        {"Esc", 0x29, {0x01}, "6,4"},
        {"Backspace", 0x2A, {0x0E}, "0,0"},
        {"Tab", 0x2B, {0x0F}, "7,7"},
        {"Space", 0x2C, {0x39}, "7,4"},
        {"grave", 0x35, {0x29}, "6,1"},
        {"slash", 0x38, {0x35}, "6,7"},
        {"Caps Lock", 0x39, {0x3A}, "1,7"},
        {"F1", 0x3A, {0x3B}, "0,4"},
        {"F4", 0x3D, {0x3E}, "0,3"},
        {"F11", 0x44, {0x57}, ""},
        {"F12", 0x45, {0x58}, ""},
        {"Print Screen as SysRq", 0x46, {0x54}, ""},
        {"Scroll Lock", 0x47, {0x46}, ""},
        {"Insert", 0x49, {0xE0, 0x52}, "0,0"},
        {"Home", 0x4A, {0xE0, 0x47}, "7,1"},
        {"Delete", 0x4C, {0xE0, 0x53}, "0,0"},
        {"Right", 0x4F, {0xE0, 0x4D}, "6,3"},
        {"Left", 0x50, {0xE0, 0x4B}, "6,0"},
        {"Down", 0x51, {0xE0, 0x50}, "5,0"},
        {"Up", 0x52, {0xE0, 0x48}, "5,3"},
        {"Num Lock", 0x53, {0x45}, ""},
        {"keypad /", 0x54, {0xE0, 0x35}, "6,7"},
        {"keypad *", 0x55, {0x37}, "6,1"},
        {"keypad -", 0x56, {0x4A}, "5,6"},
        {"keypad +", 0x57, {0x4E}, "6,6"},
        {"keypad Enter", 0x58, {0xE0, 0x1C}, "0,1"},
        {"keypad 2", 0x5A, {0x50}, "5,0"},
        {"keypad 5", 0x5D, {0x4C}, "5,4"},
        {"keypad 8", 0x60, {0x48}, "5,3"},
        {"keypad 0", 0x62, {0x52}, "0,0"},
        {"keypad .", 0x63, {0x53}, "0,0"},
        {"102nd key", 0x64, {0x56}, ""},
        {"left Ctrl", 0xE0, {0x1D}, "7,2"},
        {"left Shift", 0xE1, {0x2A}, "1,7"},
        {"left Alt", 0xE2, {0x38}, "7,5"},
        {"right Ctrl", 0xE4, {0xE0, 0x1D}, "7,2"},
        {"right Shift", 0xE5, {0x36}, "1,7"},
        {"right Alt", 0xE6, {0xE0, 0x38}, "7,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each row starts from a fresh keyboard. Otherwise the SysRq key, whose release is not
        // delivered below, or Caps Lock could leave state behind for the next row.
        input_power_on(m());
        uint8_t out[4];
        int n = usb_key_to_set1(c.usage, true, out);
        // The length is asserted first because the loop below reads c.make up to n.
        ASSERT_EQ(n, static_cast<int>(c.make.size()));
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], c.make[i]);
        for (int i = 0; i < n; ++i) keyboard_interrupt(m(), out[i]);
        EXPECT_EQ(pressed(), c.plus4);
        n = usb_key_to_set1(c.usage, false, out);
        ASSERT_EQ(n, static_cast<int>(c.make.size()));
        // The release bit belongs to the last byte: Up is E0 48 when pressed and ends in C8 when
        // released.
        EXPECT_EQ(out[n - 1], c.make.back() | 0x80);
        if (c.usage == 0x46) continue;  // SysRq released aborts
        for (int i = 0; i < n; ++i) keyboard_interrupt(m(), out[i]);
        // Caps Lock is exempt from the check that a release leaves the matrix empty.
        if (c.usage != 0x39) {
            EXPECT_EQ(pressed(), "");
        }
    }
    uint8_t out[4];
    EXPECT_EQ(usb_key_to_set1(0x48, true, out), 0) << "Pause sends nothing";
    // Usage 0 and a number beyond one byte must also give no codes.
    EXPECT_EQ(usb_key_to_set1(0x00, true, out), 0);
    EXPECT_EQ(usb_key_to_set1(0x200, true, out), 0);
}

TEST_F(TypingTest, TypistTypesPlus4KeysIntoTheRunningMachineFromItsFrame) {
    TextTypist typist;
    std::string error;
    ASSERT_TRUE(typist.add("a\"~", 10, error)) << error;  // "~" has no Plus/4 key: skipped here
    std::vector<std::string> frames;
    // Frames are counted up from 1 as the running machine would do it, and the matrix is sampled
    // after the typist has acted, so a press placed at frame 10 shows in that frame's sample.
    for (uint32_t f = 1; f < 60; ++f) {
        typist.frame_end(m(), f);
        frames.push_back(pressed());
        if (f < 10) { EXPECT_EQ(frames.back(), "") << "typed before its frame"; }
    }
    EXPECT_TRUE(typist.done());
    EXPECT_EQ(chords(frames), (std::vector<std::string>{"", "1,2", "", "1,7", "1,7 7,3", "1,7", ""}));
}

// With a front end active, the text becomes host keys in a queue and not matrix presses. "~" is
// typed here because the PC keyboard has it, while {CLR} is skipped.
TEST_F(TypingTest, TypistTypesPcKeysIntoAWaitingFrontEnd) {
    TextTypist typist;
    std::string error;
    ASSERT_TRUE(typist.add("D 1000\n\"~{CLR}{UP}", 10, error)) << error;
    m().frontend_active = true;
    // The second argument is the frame of the next scripted key. The text is due at 10, so a
    // scripted key at 5 holds it back; UINT32_MAX below lets the text run to its end.
    EXPECT_FALSE(typist.idle(m(), 5)) << "a scripted key due earlier goes first";
    int typed = 0;
    while (typist.idle(m(), UINT32_MAX)) ++typed;
    EXPECT_EQ(typed, 10);  // {CLR} has no PC key
    // A newline arrives as '\r', and a key without a character, such as {UP}, has ASCII 0. The
    // quote carries the scan code of its US key, 0x28.
    const HostKey expected[] = {{0x20, 'D'}, {0x39, ' '}, {0x02, '1'}, {0x0B, '0'}, {0x0B, '0'},
                                {0x0B, '0'}, {0x1C, '\r'}, {0x28, '"'}, {0x29, '~'}, {0x48, 0}};
    for (const HostKey& e : expected) {
        HostKey key{};
        ASSERT_TRUE(host_key_pop(m(), key));
        EXPECT_EQ(key.scan_code, e.scan_code);
        EXPECT_EQ(key.ascii, e.ascii);
    }
    HostKey key;
    // The queue must now be empty, which rules out a stray entry for {CLR}.
    EXPECT_FALSE(host_key_pop(m(), key));
    EXPECT_EQ(pressed(), "") << "the machine's matrix saw the front end's keys";
    // Characters without a key are let through by add, but an unknown name in braces is still an
    // error.
    EXPECT_FALSE(typist.add("{NOPE}", 0, error));
}
