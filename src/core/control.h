// Loop continuation: how the main loop is told to reset, hand over to a
// front end or stop. reset_machine and exit_emulator abandon the current call
// chain from any depth; they are thrown as LoopJump and caught at the top of
// the main loop (they happen rarely, so the cost of the unwind never matters).
#pragma once
#include <cstdint>

enum class LoopContinuation : uint8_t {
    run_slot,
    reset_machine,
    enter_monitor,
    enter_file_manager,
    exit_emulator,
    ask_exit,            // the quit box (right mouse button, SysRq) at an instruction boundary
    request_tape_image,  // the datasette started without an image: the file panel asks for one
};

struct LoopJump {
    LoopContinuation target;
};

// Abandon the call chain and reset the machine (JAM opcodes, monitor reset,
// the reset hot key once it reaches the loop).
[[noreturn]] void jump_to_reset();
// Abandon the call chain and shut down.
[[noreturn]] void jump_to_exit();
// Abandon the call chain and go on with the loop from the machine state as
// it stands (a snapshot replaced it from a frame end).
[[noreturn]] void jump_to_loop();
