// Hot keys and mouse buttons at frame end: only releases act, only the last
// key event counts, and the file manager is refused while the tape runs.
#include "input_fixture.h"

namespace {

struct HotKeyCase {
    const char* key;
    uint8_t make;
    LoopContinuation action;
};

const HotKeyCase kHotKeys[] = {
    {"F9", 0x43, LoopContinuation::enter_monitor},
    {"F10", 0x44, LoopContinuation::exit_emulator},
    {"F11", 0x57, LoopContinuation::reset_machine},
    {"F12", 0x58, LoopContinuation::enter_file_manager},
};

constexpr uint8_t kMotorOff = 0x08;  // processor port bit 3

}  // namespace

TEST_F(InputTest, HotKeysActOnReleaseAtTheFrameEndOnce) {
    for (const HotKeyCase& k : kHotKeys) {
        SCOPED_TRACE(k.key);
        m().loop_continuation = LoopContinuation::run_slot;
        send({k.make});
        poll();
        EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot) << "acted while pressed";
        send({static_cast<uint8_t>(k.make | 0x80)});
        EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot) << "acted before the frame end";
        poll();
        EXPECT_EQ(m().loop_continuation, k.action);
        m().loop_continuation = LoopContinuation::run_slot;
        poll();
        EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot) << "acted twice";
    }
}

TEST_F(InputTest, AHotKeyFollowedByAnyKeyEventBeforeTheFrameEndIsLost) {
    send({0x43, 0xC3, 0x1E});  // F9 released, then A pressed
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot);
    send({0x9E, 0x43, 0xC3, 0x46});  // even a key outside the matrix counts
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot);
}

TEST_F(InputTest, ShiftF11SelectsRomBeforeTheResetAndF11AloneKeepsRam) {
    set_rom_visible(m(), false);
    send({0x57, 0xD7});
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::reset_machine);
    EXPECT_FALSE(rom_visible(m()));

    m().loop_continuation = LoopContinuation::run_slot;
    send({0x36, 0x57, 0xD7});  // Right Shift held
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::reset_machine);
    EXPECT_TRUE(rom_visible(m()));
}

TEST_F(InputTest, F12IsRefusedOnlyWhilePlayIsDownAndTheMotorRuns) {
    struct Case {
        bool play;
        bool motor_on;
        bool opens;
    };
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "play " << c.play << " motor " << c.motor_on);
        input_power_on(m());
        m().keyboard.play = c.play;
        m().mem.port_latch = c.motor_on ? 0xC0 : 0xC0 | kMotorOff;
        m().loop_continuation = LoopContinuation::run_slot;
        send({0x58, 0xD8});
        poll();
        EXPECT_EQ(m().loop_continuation,
                  c.opens ? LoopContinuation::enter_file_manager : LoopContinuation::run_slot);
    }
}

TEST_F(InputTest, F5SwitchesToTheNextSoundMode) {
    uint8_t before = m().host_config & 3;
    send({0x3F, 0xBF});
    poll();
    EXPECT_EQ(m().host_config & 3, (before + 1) % 4);  // TED, speaker, FM, none
    EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot);
}

TEST_F(InputTest, MouseButtonsActWhileHeldAndOnlyWithAMouse) {
    host_.set_mouse_buttons(0x01);
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot) << "no mouse at start-up";

    host_.set_mouse_present(true);
    input_start(m(), host_);
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::enter_file_manager);

    // The right button asks first: the quit box at the next instruction boundary.
    m().loop_continuation = LoopContinuation::run_slot;
    host_.set_mouse_buttons(0x02);
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::ask_exit);
    EXPECT_EQ(m().run.quit_request, kQuitAsk);
    m().run.quit_request = kQuitNone;  // as the box does when it closes

    // The left button is refused like F12 while the tape runs; a pressed
    // button still ends the poll, so a released hot key waits.
    m().loop_continuation = LoopContinuation::run_slot;
    m().keyboard.play = true;
    m().mem.port_latch = 0xC0;
    host_.set_mouse_buttons(0x01);
    send({0x43, 0xC3});
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::run_slot);
    host_.set_mouse_buttons(0);
    poll();
    EXPECT_EQ(m().loop_continuation, LoopContinuation::enter_monitor);
}

TEST_F(InputTest, HotKeysReachTheLoopFromAHeadlessRun) {
    // F10 pressed at the end of frame 3 and released at the end of frame 5:
    // the run stops there, long before its frame limit.
    host_.schedule_key(3, 0x44);
    host_.schedule_key(5, 0xC4);
    host_.set_frame_limit(50);
    machine_start(m(), host_);
    machine_run(m(), host_);
    EXPECT_EQ(host_.frames(), 5u);
    EXPECT_FALSE(m().aborted);
}
