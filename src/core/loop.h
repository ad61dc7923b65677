// The main loop's body: TED slots and the CPU cycles each one grants, with
// the slot routine and the CPU's dispatch inlined into one loop.
#pragma once
#include <cstdint>

struct Machine;
class Host;

// Runs slots until loop_continuation asks for something other than the next
// slot (the caller resets it and acts on it).
void run_slots(Machine& m, Host& host);

// As run_slots, but returns also once `frames` frames have ended (benchmarks
// and tests). A restart of the statistics (frame_count back to 1) in the
// middle ends the run early.
void run_frames(Machine& m, Host& host, uint32_t frames);
