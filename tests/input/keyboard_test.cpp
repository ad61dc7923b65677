// The keyboard handler seen from the machine: PC scan codes in, the key
// matrix out through $FD30/$FF08, the lock keys, the abort key and the key
// queue of the front ends.
#include <vector>

#include "input_fixture.h"

namespace {

struct KeyCase {
    const char* pc_key;
    std::vector<uint8_t> make;  // as the keyboard sends it ($E0 prefix included)
    Pos plus4;                  // the Plus/4 key's place in the matrix
};

// Expected places are those of the Plus/4 keyboard's matrix, by key name.
const KeyCase kKeys[] = {
    {"Esc", {0x01}, {6, 4}},         {"1", {0x02}, {7, 0}},          {"2", {0x03}, {7, 3}},
    {"3", {0x04}, {1, 0}},           {"4", {0x05}, {1, 3}},          {"5", {0x06}, {2, 0}},
    {"6", {0x07}, {2, 3}},           {"7", {0x08}, {3, 0}},          {"8", {0x09}, {3, 3}},
    {"9", {0x0A}, {4, 0}},           {"0", {0x0B}, {4, 3}},          {"minus: +", {0x0C}, {6, 6}},
    {"equals: -", {0x0D}, {5, 6}},   {"Backspace: INST/DEL", {0x0E}, {0, 0}},
    {"Tab: RUN/STOP", {0x0F}, {7, 7}},
    {"Q", {0x10}, {7, 6}},           {"W", {0x11}, {1, 1}},          {"E", {0x12}, {1, 6}},
    {"R", {0x13}, {2, 1}},           {"T", {0x14}, {2, 6}},          {"Y", {0x15}, {3, 1}},
    {"U", {0x16}, {3, 6}},           {"I", {0x17}, {4, 1}},          {"O", {0x18}, {4, 6}},
    {"P", {0x19}, {5, 1}},           {"[: @", {0x1A}, {0, 7}},       {"]: pound", {0x1B}, {0, 2}},
    {"Enter: RETURN", {0x1C}, {0, 1}}, {"Ctrl", {0x1D}, {7, 2}},
    {"A", {0x1E}, {1, 2}},           {"S", {0x1F}, {1, 5}},          {"D", {0x20}, {2, 2}},
    {"F", {0x21}, {2, 5}},           {"G", {0x22}, {3, 2}},          {"H", {0x23}, {3, 5}},
    {"J", {0x24}, {4, 2}},           {"K", {0x25}, {4, 5}},          {"L", {0x26}, {5, 2}},
    {";: colon", {0x27}, {5, 5}},    {"': semicolon", {0x28}, {6, 2}}, {"`: *", {0x29}, {6, 1}},
    {"Left Shift", {0x2A}, {1, 7}},  {"backslash: =", {0x2B}, {6, 5}},
    {"Z", {0x2C}, {1, 4}},           {"X", {0x2D}, {2, 7}},          {"C", {0x2E}, {2, 4}},
    {"V", {0x2F}, {3, 7}},           {"B", {0x30}, {3, 4}},          {"N", {0x31}, {4, 7}},
    {"M", {0x32}, {4, 4}},           {",", {0x33}, {5, 7}},          {".", {0x34}, {5, 4}},
    {"/", {0x35}, {6, 7}},           {"Right Shift", {0x36}, {1, 7}}, {"keypad *", {0x37}, {6, 1}},
    {"Alt: C=", {0x38}, {7, 5}},     {"Space", {0x39}, {7, 4}},
    {"F1", {0x3B}, {0, 4}},          {"F2", {0x3C}, {0, 5}},         {"F3", {0x3D}, {0, 6}},
    {"F4: HELP", {0x3E}, {0, 3}},
    {"keypad 7: CLEAR/HOME", {0x47}, {7, 1}}, {"keypad 8: CRSR UP", {0x48}, {5, 3}},
    {"keypad minus", {0x4A}, {5, 6}},         {"keypad 4: CRSR LEFT", {0x4B}, {6, 0}},
    {"keypad 5: .", {0x4C}, {5, 4}},          {"keypad 6: CRSR RIGHT", {0x4D}, {6, 3}},
    {"keypad plus", {0x4E}, {6, 6}},          {"keypad 2: CRSR DOWN", {0x50}, {5, 0}},
    {"keypad 0: INST/DEL", {0x52}, {0, 0}},   {"keypad .: INST/DEL", {0x53}, {0, 0}},
    // grey keys act as their keypad twins
    {"grey Home", {0xE0, 0x47}, {7, 1}},      {"grey Up", {0xE0, 0x48}, {5, 3}},
    {"grey Left", {0xE0, 0x4B}, {6, 0}},      {"grey Right", {0xE0, 0x4D}, {6, 3}},
    {"grey Down", {0xE0, 0x50}, {5, 0}},      {"grey Insert", {0xE0, 0x52}, {0, 0}},
    {"grey Delete", {0xE0, 0x53}, {0, 0}},    {"keypad Enter", {0xE0, 0x1C}, {0, 1}},
    {"right Ctrl", {0xE0, 0x1D}, {7, 2}},     {"right Alt", {0xE0, 0x38}, {7, 5}},
    {"keypad /", {0xE0, 0x35}, {6, 7}},
};

std::vector<uint8_t> break_of(const std::vector<uint8_t>& make) {
    std::vector<uint8_t> out = make;
    out.back() |= 0x80;
    return out;
}

}  // namespace

TEST_F(InputTest, EachPcKeyPressesItsPlus4KeyAndReleasesIt) {
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(k.pc_key);
        input_power_on(m());
        for (uint8_t c : k.make) keyboard_interrupt(m(), c);
        EXPECT_EQ(pressed(), pos_text(k.plus4));
        for (uint8_t c : break_of(k.make)) keyboard_interrupt(m(), c);
        EXPECT_EQ(pressed(), "");
    }
}

TEST_F(InputTest, KeysOutsideTheMatrixLeaveItAlone) {
    // F5 F6 F7 F8 F9 F10 F11 F12, keypad 9 1 3, $55, the 102nd key,
    // $00, codes past the table, and the grey keys whose twins are ignored.
    const std::vector<std::vector<uint8_t>> codes = {
        {0x3F}, {0x40}, {0x41}, {0x42}, {0x43}, {0x44}, {0x57}, {0x58}, {0x49}, {0x4F}, {0x51},
        {0x55}, {0x56}, {0x00}, {0x59}, {0x7F}, {0xE0, 0x49}, {0xE0, 0x4F}, {0xE0, 0x51},
    };
    for (const auto& make : codes) {
        SCOPED_TRACE(make.back());
        for (uint8_t c : make) keyboard_interrupt(m(), c);
        EXPECT_EQ(pressed(), "");
        for (uint8_t c : break_of(make)) keyboard_interrupt(m(), c);
    }
    EXPECT_FALSE(m().keyboard.play);
    EXPECT_FALSE(m().keyboard.record);
}

TEST_F(InputTest, BothShiftsShareOneMatrixKey) {
    send({0x2A, 0x36});
    EXPECT_TRUE(key_down(kShift.row, kShift.column));
    send({0xB6});  // Right Shift up while Left Shift is still held
    EXPECT_FALSE(key_down(kShift.row, kShift.column));
}

TEST_F(InputTest, ShiftLockHoldsShiftThroughOtherKeys) {
    send({0x3A, 0xBA});  // Caps Lock pressed and released
    EXPECT_TRUE(m().keyboard.shift_lock);
    EXPECT_EQ(pressed(), pos_text(kShift));
    send({0x1E, 0x9E});  // A
    EXPECT_EQ(pressed(), pos_text(kShift));
    send({0x2A, 0xAA});  // a real Shift pressed and released
    EXPECT_EQ(pressed(), pos_text(kShift));
    EXPECT_EQ(keyboard_leds(m()), 0x04);

    send({0x3A, 0xBA});
    EXPECT_FALSE(m().keyboard.shift_lock);
    EXPECT_EQ(pressed(), "");
    send({0x1E, 0x9E});
    EXPECT_EQ(pressed(), "");
}

TEST_F(InputTest, CapsLockAlsoTogglesTheHostsCapsFlag) {
    send({0x3A, 0xBA});
    EXPECT_EQ(m().keyboard.host_flags & kLockShift, kLockShift);
    send({0x3A, 0xBA});
    EXPECT_EQ(m().keyboard.host_flags & kLockShift, 0);
}

TEST_F(InputTest, FakeShiftsAroundGreyKeysChangeNothing) {
    // Grey Up with Num Lock on: fake Left Shift down, Up, Up released, fake shift up.
    send({0xE0, 0x2A, 0xE0, 0x48});
    EXPECT_EQ(pressed(), "5,3");
    send({0xE0, 0xC8, 0xE0, 0xAA});
    EXPECT_EQ(pressed(), "");

    // With a real Shift held the keyboard sends a fake Shift release first;
    // SHIFT stays down.
    send({0x2A, 0xE0, 0xAA, 0xE0, 0x4B});
    EXPECT_EQ(pressed(), "1,7 6,0");
    send({0xE0, 0xCB, 0xE0, 0x2A});
    EXPECT_EQ(pressed(), "1,7");
    // Right Shift's fake counterpart is ignored too.
    send({0xE0, 0xB6});
    EXPECT_EQ(pressed(), "1,7");
}

TEST_F(InputTest, ScrollLockIsPlayAndNumLockIsRecord) {
    auto fd10_sense = [&] { return read_byte(m(), 0xFD10) & 0x04; };
    EXPECT_EQ(fd10_sense(), 0x04);

    send({0x46, 0xC6});  // Scroll Lock: PLAY
    EXPECT_TRUE(m().keyboard.play);
    EXPECT_FALSE(m().keyboard.record);
    EXPECT_EQ(fd10_sense(), 0);
    EXPECT_EQ(keyboard_leds(m()), 0x01);
    EXPECT_EQ(m().keyboard.host_flags & 0x70, kLockPlay);

    send({0x45, 0xC5});  // Num Lock: RECORD, and PLAY follows it
    EXPECT_TRUE(m().keyboard.record);
    EXPECT_TRUE(m().keyboard.play);
    EXPECT_EQ(keyboard_leds(m()), 0x03);

    send({0x46, 0xC6});  // PLAY up takes RECORD with it
    EXPECT_FALSE(m().keyboard.play);
    EXPECT_FALSE(m().keyboard.record);
    EXPECT_EQ(fd10_sense(), 0x04);

    send({0x45, 0xC5});
    send({0x45, 0xC5});  // RECORD off: PLAY off as well
    EXPECT_FALSE(m().keyboard.record);
    EXPECT_FALSE(m().keyboard.play);
    EXPECT_EQ(keyboard_leds(m()), 0);
    EXPECT_EQ(pressed(), "");
}

TEST_F(InputTest, LockKeysActWhileAFrontEndIsActiveAndAreNotQueued) {
    m().frontend_active = true;
    send({0x46, 0xC6});
    EXPECT_TRUE(m().keyboard.play);
    send({0x45, 0xC5});
    EXPECT_TRUE(m().keyboard.record);
    HostKey key;
    EXPECT_FALSE(host_key_pop(m(), key));
}

TEST_F(InputTest, SysRqReleaseAsksForTheQuitBoxInEveryState) {
    // The press does nothing, the release asks; the frame-end poll opens the
    // box while emulating, a waiting front end opens it over its screen.
    send({0x54});
    EXPECT_EQ(m().run.quit_request, kQuitNone);
    send({0xD4});
    EXPECT_EQ(m().run.quit_request, kQuitAbort);
    EXPECT_FALSE(m().aborted);
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::ask_exit);

    input_power_on(m());
    m().run.quit_request = kQuitNone;
    m().frontend_active = true;
    send({0x54, 0xD4});
    EXPECT_EQ(m().run.quit_request, kQuitAbort);
    HostKey key;
    EXPECT_FALSE(host_key_pop(m(), key)) << "SysRq is not a front-end key";

    // While the box is open a second SysRq asks for nothing more.
    m().run.quit_request = kQuitNone;
    m().run.quit_box_open = true;
    send({0x54, 0xD4});
    EXPECT_EQ(m().run.quit_request, kQuitNone);
}

TEST_F(InputTest, FrontEndsGetKeysWithCharactersAndTheMatrixStaysUp) {
    m().frontend_active = true;
    send({0x1E, 0x9E});                    // a
    send({0x2A, 0x1E, 0x9E, 0xAA});        // Shift+a
    send({0x03, 0x83});                    // 2
    send({0x36, 0x03, 0x83, 0xB6});        // Shift+2 on a US layout
    send({0xE0, 0x48, 0xE0, 0xC8});        // grey Up: the keypad 8 code, no character
    send({0x1D, 0x2E, 0xAE, 0x9D});        // Ctrl+C
    send({0x1C, 0x9C});                    // Enter
    send({0x3A, 0xBA, 0x1E, 0x9E});        // Caps Lock, then a
    const HostKey expected[] = {{0x1E, 'a'}, {0x1E, 'A'}, {0x03, '2'}, {0x03, '@'},
                                {0x48, 0},   {0x2E, 3},   {0x1C, '\r'}, {0x1E, 'A'}};
    for (const HostKey& e : expected) {
        HostKey key{};
        ASSERT_TRUE(host_key_pop(m(), key));
        EXPECT_EQ(key.scan_code, e.scan_code);
        EXPECT_EQ(key.ascii, e.ascii) << "scan code " << int(e.scan_code);
    }
    HostKey key;
    EXPECT_FALSE(host_key_pop(m(), key));
    // Only the shift lock touched the matrix.
    EXPECT_EQ(pressed(), pos_text(kShift));
}

TEST_F(InputTest, WithNumLockTheKeypadTypesDigitsAndTheGreyKeysStayEditingKeys) {
    // Num Lock is RECORD here; the line editors must still see the grey
    // arrows as arrows, as a PC's keyboard service reports them.
    m().frontend_active = true;
    send({0x45, 0xC5});
    ASSERT_TRUE(m().keyboard.record);
    send({0x48, 0xC8, 0x53, 0xD3});                        // keypad 8, keypad .
    send({0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x4B, 0xE0, 0xCB,  // grey Up, Left
          0xE0, 0x52, 0xE0, 0xD2, 0xE0, 0x53, 0xE0, 0xD3}); // grey Insert, Delete
    const HostKey expected[] = {{0x48, '8'}, {0x53, '.'}, {0x48, 0}, {0x4B, 0}, {0x52, 0}, {0x53, 0}};
    for (const HostKey& e : expected) {
        HostKey key{};
        ASSERT_TRUE(host_key_pop(m(), key));
        EXPECT_EQ(key.scan_code, e.scan_code);
        EXPECT_EQ(key.ascii, e.ascii) << "scan code " << int(e.scan_code);
    }
}

TEST_F(InputTest, HostShiftStateFollowsBothShiftKeys) {
    m().frontend_active = true;
    send({0x2A});
    EXPECT_EQ(host_shift_flags(m()), kHostLeftShift);
    send({0x36});
    EXPECT_EQ(host_shift_flags(m()), kHostLeftShift | kHostRightShift);
    send({0xAA, 0xB6});
    EXPECT_EQ(host_shift_flags(m()), 0);
}

TEST_F(InputTest, HostModifiersFollowTheKeysWhileTheMachineHasTheKeyboard) {
    // Shift held when a front end is left and let go in the machine: the
    // next front end must not type shifted characters (and the other way
    // round for Ctrl pressed in the machine).
    m().frontend_active = true;
    send({0x2A});
    m().frontend_active = false;
    send({0xAA, 0x1D});
    m().frontend_active = true;
    EXPECT_EQ(host_shift_flags(m()), kHostCtrl);
    send({0x9D, 0x02, 0x82});                   // Ctrl let go, then 1
    HostKey key{};
    ASSERT_TRUE(host_key_pop(m(), key));
    EXPECT_EQ(key.ascii, '1');
}

TEST_F(InputTest, ReleasingAllKeysKeepsALockedShift) {
    send({0x1E, 0x11});
    keyboard_release_all(m());
    EXPECT_EQ(pressed(), "");
    send({0x3A, 0xBA, 0x1E});
    keyboard_release_all(m());
    EXPECT_EQ(pressed(), pos_text(kShift));
}

TEST_F(InputTest, StartUpTakesCapsLockAsShiftLockAndStartsPlayAndRecordOff) {
    host_.set_keyboard_lock_flags(kLockPlay | kLockRecord | kLockShift);
    input_start(m(), host_);
    EXPECT_TRUE(m().keyboard.shift_lock);
    EXPECT_FALSE(m().keyboard.play);
    EXPECT_FALSE(m().keyboard.record);
    EXPECT_EQ(pressed(), pos_text(kShift));
    EXPECT_EQ(host_.leds(), 0x04);

    // At exit Num Lock and Scroll Lock are as found; Caps Lock as the shift
    // lock was left.
    send({0x3A, 0xBA});
    input_shutdown(m(), host_);
    EXPECT_EQ(host_.restored_locks(), kLockPlay | kLockRecord);
}

TEST_F(InputTest, SnapshotLockStateRoundTrips) {
    keyboard_set_lock_state(m(), kLockPlay | kLockShift);
    EXPECT_EQ(keyboard_lock_state(m()), kLockPlay | kLockShift);
    EXPECT_EQ(pressed(), pos_text(kShift));
    keyboard_set_lock_state(m(), 0);
    EXPECT_EQ(pressed(), "");
}
