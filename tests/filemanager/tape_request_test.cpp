// The file manager entered from the running machine: through the hot key in
// the main loop, and modally by the datasette when the tape starts without
// an image.
#include "core/bus.h"
#include "fm_fixture.h"
#include "tape/tape.h"

namespace {

using EntryTest = FileManagerTest;

// The motor goes on with PLAY down, as the KERNAL starts the tape: $0001 bit 3
// cleared through the bus.
void start_motor(Machine& m) {
    write_byte(m, 0x0000, static_cast<uint8_t>(m.mem.port_ddr | kPortMotorOff));
    write_byte(m, 0x0001, static_cast<uint8_t>(m.mem.port_latch & ~kPortMotorOff));
}

// The deck only asks: the loop runs the request at the next instruction
// boundary, with the Host it passes (none is kept anywhere).
TEST_F(EntryTest, TheMotorStartAsksTheLoopAndTheTapeTurnsWithoutACassetteMeanwhile) {
    m.keyboard.play = true;
    start_motor(m);
    EXPECT_EQ(m.loop_continuation, LoopContinuation::request_tape_image);
    EXPECT_FALSE(tape_image_attached(m));
    EXPECT_FALSE(m.frontend_active);
    EXPECT_FALSE(host.text.shown);

    // A front end stepping the machine (the Monitor's run commands) gets no request.
    m.loop_continuation = LoopContinuation::run_slot;
    write_byte(m, 0x0001, static_cast<uint8_t>(m.mem.port_latch | kPortMotorOff));
    m.frontend_active = true;
    start_motor(m);
    EXPECT_EQ(m.loop_continuation, LoopContinuation::run_slot);
}

TEST_F(EntryTest, TheTapeAsksForAnImageUntilOneIsAttached) {
    write("A.CTF", {0, 0, 1, 0, 1, 0});
    m.keyboard.play = true;
    start_motor(m);
    // The message box first; any key, then the panel. Esc without an image:
    // the box again; then the image is attached with F7 and Esc goes back.
    host.type("x{ESC}");
    host.type("x" + keys_to("A.CTF") + "{F7}{ESC}");
    run_tape_image_request(m, host);
    EXPECT_TRUE(tape_image_attached(m));
    EXPECT_FALSE(m.frontend_active);
    EXPECT_FALSE(host.text.shown);
    EXPECT_FALSE(m.file_manager.modal);
    EXPECT_EQ(m.loop_continuation, LoopContinuation::run_slot);
    // The deck is armed again: the next port read prepares the image.
    EXPECT_FALSE(m.tape.prepared);
    read_byte(m, 0x0001);
    EXPECT_TRUE(m.tape.prepared);
}

TEST_F(EntryTest, TheRequestShowsItsMessageOverThePanel) {
    m.keyboard.play = true;
    start_motor(m);
    try {
        run_tape_image_request(m, host);
    } catch (const LoopJump&) {                // the script ends while the box waits
    }
    EXPECT_EQ(cells(8, 16, 50), "ASSIGN A FILE FOR THE CBM DEVICE #1");
    EXPECT_EQ(static_cast<uint8_t>(cells(7, 14, 14)[0]), 0xC9);
    EXPECT_EQ(cells(1, 7, 10), "\xBA" "D#\xB3");  // the panel beneath
}

TEST_F(EntryTest, LettingPlayGoEndsTheRequest) {
    m.keyboard.play = true;
    start_motor(m);
    host.type("x{SCROLLLOCK}{ESC}");           // Scroll Lock is PLAY: released
    run_tape_image_request(m, host);
    EXPECT_FALSE(m.keyboard.play);
    EXPECT_FALSE(tape_image_attached(m));
    EXPECT_FALSE(m.frontend_active);
}

TEST_F(EntryTest, LoadWithPlayDownAsksForTheTapeFromTheRunningMachine) {
    // The firmware starts the motor; the loop shows the request; the image
    // attached there plays, and the emulation goes on.
    write("A.CTF", {0, 0, 1, 0, 1, 0});
    machine_power_on(m);
    m.joysticks.mouse_present = true;
    start_in(dir);
    machine_reset(m);
    m.keyboard.play = true;
    std::string error;
    ASSERT_TRUE(host.typist().add("LOAD\n", 100, error)) << error;
    host.type("x" + keys_to("A.CTF") + "{F7}{ESC}");
    host.set_frame_limit(400);
    machine_run(m, host);
    EXPECT_TRUE(tape_image_attached(m));
    EXPECT_GE(host.frames(), 400u);
    EXPECT_FALSE(m.frontend_active);
}

TEST_F(EntryTest, F12InTheRunningMachineOpensThePanel) {
    // F12 released at a frame end: the loop finishes the instruction and runs
    // the file manager; F2 saves the program there; Esc goes back.
    host.schedule_key(60, 0x58);
    host.schedule_key(61, 0xD8);
    host.type("{F2}fromloop\n{ESC}");
    host.set_frame_limit(120);
    machine_run(m, host);
    EXPECT_TRUE(exists("FROMLOOP.PRG"));
    EXPECT_GE(host.frames(), 120u);            // the emulation went on after it
}

TEST_F(EntryTest, LeavingWithF10WaitsForItsRelease) {
    // F10 pressed leaves; its release, which in the machine is the exit hot
    // key, comes afterwards and is discarded.
    host.raw(0x44);
    host.raw(0xC4);
    EXPECT_TRUE(run());
    EXPECT_EQ(m.keyboard.previous_code, 0xC4);
    EXPECT_EQ(m.keyboard.last_key, 0);
    frame_end_poll(m, host);
    EXPECT_EQ(m.loop_continuation, LoopContinuation::run_slot);
}

}  // namespace
