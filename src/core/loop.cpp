#include "core/loop.h"

#include "core/machine.h"
#include "cpu/machine_bus.h"
#include "ted/slot_engine.h"

namespace {

// The CPU part of a slot in a group, for an allowance of 1 or 2 cycles.
struct CpuCycles {
    template <int Mode>
    [[gnu::always_inline]] static void run(Machine& m) {
        if constexpr (Mode == 2)
            cpu::kStepPairFns<Machine>[m.cpu.next_step](m);
        else
            cpu::run_next_step(m);
    }
};

template <class Done>
[[gnu::always_inline]] inline void run_until(Machine& m, Host& host, Done done) {
    do {
        if (!ted_slot_engine::run_group<CpuCycles>(m)) {
            // one slot the generic way; an allowance of 0 runs no CPU cycle
            m.cpu.slot_mode = ted_slot_engine::run_slot(m, host);
            cpu::cpu_run_slice(m);
        }
    } while (m.loop_continuation == LoopContinuation::run_slot && !done());
}

}  // namespace

void run_slots(Machine& m, Host& host) {
    run_until(m, host, [] { return false; });
}

void run_frames(Machine& m, Host& host, uint32_t frames) {
    const uint32_t start = m.frame_count;
    run_until(m, host, [&] { return m.frame_count - start >= frames; });
}
