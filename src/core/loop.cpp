#include "core/loop.h"

#include <cstddef>
#include <utility>

#include "core/machine.h"
#include "cpu/machine_bus.h"
#include "ted/slot_engine.h"

namespace {

// A run of slots of one allowance (1 or 2 cycles each) as a chain of CPU
// cycles: each step jumps to the next one through a dispatch of its own, so
// that the host's branch predictor learns each step's successors apart
// instead of guessing every step from one shared call. Between two slots the
// slot counter and HPOS advance; a slot that set group_break ends the run.
// `second` is 1 for two cycles a slot (then an odd count of cycles left
// means the slot's second cycle is next), else 0; one table serves both.
// Returns the cycles left unrun (0 when the run completed). A template only
// so that its table is built once the class is complete.
template <class M = Machine>
struct SlotChain {
    using Fn = unsigned (*)(M&, unsigned cycles_left, unsigned second);

    template <cpu::Act A, cpu::Op O>
    [[gnu::flatten]] static unsigned step(M& m, unsigned cycles_left, unsigned second) {
        cpu::run_step<M, A, O>(m);
        --cycles_left;
        if (cycles_left & second) return kFns[m.cpu.next_step](m, cycles_left, second);
        if (cycles_left == 0 || m.ted.group_break) [[unlikely]]
            return cycles_left;
        ++m.cycle_count;
        ++m.ted.HPOS;
        return kFns[m.cpu.next_step](m, cycles_left, second);
    }

    template <std::size_t... I>
    static constexpr std::array<Fn, cpu::kStepCount> make(std::index_sequence<I...>) {
        return {{&step<cpu::kStepList.keys[I].act, cpu::kStepList.keys[I].op>...}};
    }
    static constexpr std::array<Fn, cpu::kStepCount> kFns = make(std::make_index_sequence<cpu::kStepCount>{});
};

// The CPU part of the slots in a group, for an allowance of 1 or 2 cycles.
struct CpuCycles {
    // One slot's cycles.
    template <int Mode>
    [[gnu::always_inline]] static void run(Machine& m) {
        if constexpr (Mode == 2)
            cpu::kStepPairFns<Machine>[m.cpu.next_step](m);
        else
            cpu::run_next_step(m);
    }
    // Up to `count` slots from `hpos`, each counted and its HPOS set before
    // its cycles run; returns the slots run.
    template <int Mode>
    [[gnu::always_inline]] static unsigned run_slots(Machine& m, unsigned hpos, unsigned count) {
        ++m.cycle_count;
        m.ted.HPOS = static_cast<uint16_t>(hpos + 1);
        const unsigned left = SlotChain<>::kFns[m.cpu.next_step](m, Mode * count, Mode - 1);
        return count - left / Mode;
    }
};

// The slots from HPOS H to Last, which hold the line events, one after the
// other with what each slot does resolved when compiled, and each slot's CPU
// cycles dispatched from a call of its own. Leaves the stretch, as the loop
// would, after a slot that moved HPOS elsewhere, asked for a loop
// continuation or completed the run.
template <unsigned H, unsigned Last, class Done>
[[gnu::always_inline]] inline void run_stretch(Machine& m, Host& host, Done& done) {
    m.cpu.slot_mode = ted_slot_engine::run_slot_at<H>(m, host);
    cpu::cpu_run_slice(m);
    if constexpr (H < Last) {
        if (m.ted.HPOS != H + 1 || m.loop_continuation != LoopContinuation::run_slot || done()) return;
        run_stretch<H + 1, Last>(m, host, done);
    }
}

template <class Done>
[[gnu::always_inline]] inline void run_until(Machine& m, Host& host, Done done) {
    do {
        // The stretch from the line end to the first cell (HPOS $31-$38,
        // six line events). The events at $26-$29 stay with the generic
        // slot: unrolled as well, they made bitmap screens slower.
        if (m.ted.HPOS == 0x31) {
            run_stretch<0x31, 0x38>(m, host, done);
        } else if (!ted_slot_engine::run_group<CpuCycles>(m)) {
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
