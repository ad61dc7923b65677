// The micro-steps: one function per step of step_graph.h, each doing exactly
// one cycle's work. The steps are templates over the bus they run on, so the
// machine (MemoryBus, machine_bus.h) and the bare CPU of the tests (a flat
// 64 KB RAM with an access log, flat_bus.h) run the very same step code, each
// compiled for its own bus with nothing in between.
//
// A bus type B provides the CpuCore as `b.cpu` and a specialisation of
// CpuBus<B> with:
//   uint8_t read(B&, uint16_t addr)               a bus read
//   void write(B&, uint16_t addr, uint8_t v)       a bus write
//   uint8_t stack_read(B&, uint8_t s)              RAM at $0100 + s
//   void stack_write(B&, uint8_t s, uint8_t v)
//   bool irq_line(B&)                              the interrupt request ($FF09 bit 7)
//   void jam(B&)                                   the machine reset of a JAM opcode
#pragma once
#include <array>
#include <cstdint>
#include <utility>

#include "cpu/cpu.h"
#include "cpu/operations.h"
#include "cpu/step_graph.h"

namespace cpu {

template <class Bus>
struct CpuBus;

template <class Bus>
using StepFn = void (*)(Bus&);

template <class Bus>
inline uint8_t read_pc(Bus& b) {
    return CpuBus<Bus>::read(b, b.cpu.PC++);
}

template <class Bus>
inline void push(Bus& b, uint8_t v) {
    CpuBus<Bus>::stack_write(b, b.cpu.S, v);
    --b.cpu.S;
}

template <class Bus>
inline uint8_t pull(Bus& b) {
    return CpuBus<Bus>::stack_read(b, b.cpu.S);
}

// The interrupt check that closes every instruction, as the tail of its last
// cycle. The NMOS core polls the interrupt line in the cycle before the last
// one, so an interrupt that fired while this step was already the next one
// (irq_marker == self) came too late and waits for the end of the next
// instruction. `i_flag` is the I flag the poll saw: P as the instruction
// leaves it, except after CLI, SEI and PLP, which change I in their last
// cycle, after the poll. While the line is high the marker is cleared at
// every instruction end, so it only ever tells about the instruction in
// progress; while it is low the marker does not matter, and the line going
// low records it afresh.
template <class Bus, StepId self>
inline void end_of_instruction(Bus& b, uint8_t i_flag) {
    CpuCore& c = b.cpu;
    c.next_step = kStepFetchOpcode;
    if (!CpuBus<Bus>::irq_line(b)) [[likely]]
        return;
    const bool fired_before_last_cycle = c.irq_marker == self;
    c.irq_marker = kNoStep;
    if (!i_flag && !fired_before_last_cycle) c.next_step = kStepIrqFirst;
}

template <class Bus, StepId self>
inline void end_of_instruction(Bus& b) {
    end_of_instruction<Bus, self>(b, b.cpu.P & kFlagI);
}

// A taken branch that stays in its page polls in its first two cycles only,
// not again in its third: an interrupt that fired after its opcode fetch
// (while the offset read or the taken cycle was next) waits for the end of
// the next instruction.
template <class Bus, StepId self>
inline void end_of_short_branch(Bus& b) {
    CpuCore& c = b.cpu;
    if (c.irq_marker == self || is_branch_offset_step(c.irq_marker)) c.irq_marker = self;
    end_of_instruction<Bus, self>(b);
}

constexpr bool crosses_page(uint16_t base, uint8_t index) { return (base & 0xFF) + index > 0xFF; }

// Cycle 4 of abs,X / abs,Y and cycle 5 of (zp),Y: add the index to `addr`.
// A read without carry reads and operates now; with carry the cycle only
// fixes the high byte. Stores and read-modify-writes always take this cycle
// idle; SHA & co. first keep the unindexed high byte plus one.
template <class Bus, StepId self, StepId next, Op O>
inline void index_cycle(Bus& b, uint16_t& addr, uint8_t index) {
    CpuCore& c = b.cpu;
    constexpr Kind kind = kind_of(O);
    if constexpr (kind == Kind::read || kind == Kind::nop) {
        if (!crosses_page(addr, index)) {
            addr = static_cast<uint16_t>(addr + index);
            if constexpr (kind == Kind::read) apply_read<O>(c, CpuBus<Bus>::read(b, addr));
            end_of_instruction<Bus, self>(b);
            return;
        }
    }
    if constexpr (stores_high_byte(O)) c.rmw_data = static_cast<uint8_t>((addr >> 8) + 1);
    addr = static_cast<uint16_t>(addr + index);
    c.next_step = next;
}

// Each step is compiled with its bus accessors inlined (flatten): the RAM and
// ROM paths of the decoder then cost no call.
template <class Bus, Act A, Op O>
[[gnu::flatten]] void run_step(Bus& b) {
    using Port = CpuBus<Bus>;
    constexpr StepId self = id_of(key(A, O));
    constexpr StepKey next_key = next_of(key(A, O));
    constexpr StepId next = next_key.valid() ? id_of(next_key) : kNoStep;
    CpuCore& c = b.cpu;

    // --- instruction boundary and interrupt entry
    if constexpr (A == Act::fetch_opcode) {
        c.next_step = opcode_table[read_pc(b)];
    } else if constexpr (A == Act::end_of_instruction) {
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::irq_idle_1 || A == Act::irq_idle_2) {
        c.next_step = next;
    } else if constexpr (A == Act::irq_push_pch || A == Act::brk_push_pch || A == Act::jsr_push_pch) {
        push(b, static_cast<uint8_t>(c.PC >> 8));
        c.next_step = next;
    } else if constexpr (A == Act::irq_push_pcl || A == Act::brk_push_pcl || A == Act::jsr_push_pcl) {
        push(b, static_cast<uint8_t>(c.PC));
        c.next_step = next;
    } else if constexpr (A == Act::irq_push_p) {
        push(b, static_cast<uint8_t>(c.P & ~kFlagB));
        c.P |= kFlagI;
        c.next_step = next;
    } else if constexpr (A == Act::vector_lo) {
        c.PC = static_cast<uint16_t>((c.PC & 0xFF00) | Port::read(b, 0xFFFE));
        c.next_step = next;
    } else if constexpr (A == Act::vector_hi) {
        // No interrupt check: the handler's first instruction always runs.
        c.PC = static_cast<uint16_t>((c.PC & 0x00FF) | Port::read(b, 0xFFFF) << 8);
        c.next_step = kStepFetchOpcode;
    } else if constexpr (A == Act::jam) {
        Port::jam(b);

    // --- implied and immediate
    } else if constexpr (A == Act::implied) {
        if constexpr (O == Op::CLI || O == Op::SEI) {
            const uint8_t i_polled = c.P & kFlagI;  // the poll came before the flag changed
            apply_implied<O>(c);
            end_of_instruction<Bus, self>(b, i_polled);
        } else {
            apply_implied<O>(c);
            end_of_instruction<Bus, self>(b);
        }
    } else if constexpr (A == Act::imm) {
        if constexpr (O == Op::NOP) ++c.PC;  // skips its operand unread
        else apply_read<O>(c, read_pc(b));
        end_of_instruction<Bus, self>(b);

    // --- address cycles
    } else if constexpr (A == Act::zp_addr || A == Act::zpx_addr || A == Act::zpy_addr ||
                         A == Act::abs_lo || A == Act::abx_lo || A == Act::aby_lo ||
                         A == Act::izx_zp || A == Act::izy_zp) {
        c.eff_addr = read_pc(b);
        c.next_step = next;
    } else if constexpr (A == Act::abs_hi || A == Act::abx_hi || A == Act::aby_hi) {
        c.eff_addr = static_cast<uint16_t>(c.eff_addr | read_pc(b) << 8);
        c.next_step = next;
    } else if constexpr (A == Act::zpx_index || A == Act::izx_index) {
        c.eff_addr = static_cast<uint8_t>(c.eff_addr + c.X);
        c.next_step = next;
    } else if constexpr (A == Act::zpy_index) {
        c.eff_addr = static_cast<uint8_t>(c.eff_addr + c.Y);
        c.next_step = next;
    } else if constexpr (A == Act::abx_index) {
        index_cycle<Bus, self, next, O>(b, c.eff_addr, c.X);
    } else if constexpr (A == Act::aby_index) {
        index_cycle<Bus, self, next, O>(b, c.eff_addr, c.Y);
    } else if constexpr (A == Act::izx_ptr_lo || A == Act::izy_ptr_lo) {
        c.indirect_addr = Port::read(b, c.eff_addr);
        c.next_step = next;
    } else if constexpr (A == Act::izx_ptr_hi || A == Act::izy_ptr_hi) {
        const uint8_t hi = Port::read(b, static_cast<uint8_t>(c.eff_addr + 1));
        c.indirect_addr = static_cast<uint16_t>(c.indirect_addr | hi << 8);
        c.next_step = next;
    } else if constexpr (A == Act::izy_index) {
        index_cycle<Bus, self, next, O>(b, c.indirect_addr, c.Y);

    // --- operand cycles
    } else if constexpr (A == Act::read_eff) {
        apply_read<O>(c, Port::read(b, c.eff_addr));
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::read_ind) {
        apply_read<O>(c, Port::read(b, c.indirect_addr));
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::write_eff) {
        Port::write(b, c.eff_addr, store_value<O>(c, c.rmw_data));
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::write_ind) {
        Port::write(b, c.indirect_addr, store_value<O>(c, c.rmw_data));
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::rmw_read_eff) {
        c.rmw_data = Port::read(b, c.eff_addr);
        c.next_step = next;
    } else if constexpr (A == Act::rmw_read_ind) {
        c.rmw_data = Port::read(b, c.indirect_addr);
        c.next_step = next;
    } else if constexpr (A == Act::rmw_unchanged_eff) {
        Port::write(b, c.eff_addr, c.rmw_data);
        c.next_step = next;
    } else if constexpr (A == Act::rmw_unchanged_ind) {
        Port::write(b, c.indirect_addr, c.rmw_data);
        c.next_step = next;
    } else if constexpr (A == Act::rmw_result_eff) {
        Port::write(b, c.eff_addr, apply_rmw<O>(c, c.rmw_data));
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::rmw_result_ind) {
        Port::write(b, c.indirect_addr, apply_rmw<O>(c, c.rmw_data));
        end_of_instruction<Bus, self>(b);

    // --- BRK and the stack instructions
    } else if constexpr (A == Act::brk_skip) {
        ++c.PC;  // the byte after BRK is skipped unread
        c.next_step = next;
    } else if constexpr (A == Act::brk_push_p) {
        push(b, c.P);
        c.P |= kFlagI;
        c.next_step = next;
    } else if constexpr (A == Act::php_idle || A == Act::pha_idle || A == Act::plp_idle ||
                         A == Act::pla_idle || A == Act::jsr_idle || A == Act::rts_idle ||
                         A == Act::rti_idle) {
        c.next_step = next;
    } else if constexpr (A == Act::php_push) {
        push(b, c.P | kFlagB);
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::pha_push) {
        push(b, c.A);
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::plp_inc_s || A == Act::pla_inc_s || A == Act::rts_inc_s ||
                         A == Act::rti_inc_s) {
        ++c.S;
        c.next_step = next;
    } else if constexpr (A == Act::plp_pull) {
        const uint8_t i_polled = c.P & kFlagI;  // the poll came before the pull
        c.P = pull(b) | kFlag5 | kFlagB;
        end_of_instruction<Bus, self>(b, i_polled);
    } else if constexpr (A == Act::pla_pull) {
        c.A = pull(b);
        set_nz(c, c.A);
        end_of_instruction<Bus, self>(b);

    // --- jumps and returns
    } else if constexpr (A == Act::jsr_lo || A == Act::jmp_lo || A == Act::jmpi_lo) {
        c.eff_addr = read_pc(b);
        c.next_step = next;
    } else if constexpr (A == Act::jsr_hi || A == Act::jmp_hi) {
        // PC is not incremented: it is replaced by the target
        c.eff_addr = static_cast<uint16_t>(c.eff_addr | Port::read(b, c.PC) << 8);
        c.PC = c.eff_addr;
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::jmpi_hi) {
        c.eff_addr = static_cast<uint16_t>(c.eff_addr | read_pc(b) << 8);
        c.next_step = next;
    } else if constexpr (A == Act::jmpi_ptr_lo) {
        c.indirect_addr = Port::read(b, c.eff_addr);
        c.next_step = next;
    } else if constexpr (A == Act::jmpi_ptr_hi) {
        // the pointer's high byte comes from the same page: ($10FF) reads $10FF and $1000
        const uint16_t hi_addr = static_cast<uint16_t>((c.eff_addr & 0xFF00) | ((c.eff_addr + 1) & 0xFF));
        c.indirect_addr = static_cast<uint16_t>(c.indirect_addr | Port::read(b, hi_addr) << 8);
        c.PC = c.indirect_addr;
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::rts_pull_pcl || A == Act::rti_pull_pcl) {
        c.PC = static_cast<uint16_t>((c.PC & 0xFF00) | pull(b));
        ++c.S;
        c.next_step = next;
    } else if constexpr (A == Act::rts_pull_pch) {
        c.PC = static_cast<uint16_t>((c.PC & 0x00FF) | pull(b) << 8);
        c.next_step = next;
    } else if constexpr (A == Act::rts_inc_pc) {
        ++c.PC;
        end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::rti_pull_p) {
        c.P = pull(b) | kFlag5 | kFlagB;
        ++c.S;
        c.next_step = next;
    } else if constexpr (A == Act::rti_pull_pch) {
        c.PC = static_cast<uint16_t>((c.PC & 0x00FF) | pull(b) << 8);
        end_of_instruction<Bus, self>(b);

    // --- branches
    } else if constexpr (A == Act::branch_offset) {
        c.rmw_data = read_pc(b);
        if (branch_taken<O>(c.P)) c.next_step = next;
        else end_of_instruction<Bus, self>(b);
    } else if constexpr (A == Act::branch_take) {
        const uint16_t target = static_cast<uint16_t>(c.PC + static_cast<int8_t>(c.rmw_data));
        const bool same_page = ((target ^ c.PC) & 0xFF00) == 0;
        c.PC = target;
        if (same_page) end_of_short_branch<Bus, self>(b);
        else c.next_step = next;  // the fourth cycle: end_of_instruction on its own
    } else {
        static_assert(A == Act::count, "step without a body");
    }
}

template <class Bus, std::size_t... I>
constexpr std::array<StepFn<Bus>, kStepCount> make_step_table(std::index_sequence<I...>) {
    return {{&run_step<Bus, kStepList.keys[I].act, kStepList.keys[I].op>...}};
}

// The step functions by StepId, for one bus.
template <class Bus>
inline constexpr std::array<StepFn<Bus>, kStepCount> kStepFns =
    make_step_table<Bus>(std::make_index_sequence<kStepCount>{});

// A step followed by the next one (the two cycles of a double-clock slot).
// Each step has its own jump to its successor, so the host's branch
// predictor sees each step's successors apart.
template <class Bus, Act A, Op O>
[[gnu::flatten]] void run_step_pair(Bus& b) {
    run_step<Bus, A, O>(b);
    kStepFns<Bus>[b.cpu.next_step](b);
}

template <class Bus, std::size_t... I>
constexpr std::array<StepFn<Bus>, kStepCount> make_pair_table(std::index_sequence<I...>) {
    return {{&run_step_pair<Bus, kStepList.keys[I].act, kStepList.keys[I].op>...}};
}

template <class Bus>
inline constexpr std::array<StepFn<Bus>, kStepCount> kStepPairFns =
    make_pair_table<Bus>(std::make_index_sequence<kStepCount>{});

// Run the step in next_step: one CPU cycle.
template <class Bus>
inline void run_next_step(Bus& b) {
    kStepFns<Bus>[b.cpu.next_step](b);
}

template <class Bus>
inline void cpu_run_slice(Bus& b) {
    const int8_t mode = b.cpu.slot_mode;
    if (mode == 2) {
        kStepPairFns<Bus>[b.cpu.next_step](b);
    } else if (mode == 1) {
        run_next_step(b);
    } else if (mode < 0) {
        // the TED holds the bus: only a pending write cycle completes
        if (kIsWriteCycle[b.cpu.next_step]) run_next_step(b);
    }
}

template <class Bus>
inline void cpu_step_one_cycle(Bus& b) {
    CpuCore& c = b.cpu;
    if (c.slot_mode > 0) {
        run_next_step(b);
        --c.slot_mode;
        ++c.monitor_cycle_count;
    } else if (c.slot_mode < 0 && kIsWriteCycle[c.next_step]) {
        // the allowance of a halted slot is not consumed
        run_next_step(b);
        ++c.monitor_cycle_count;
    }
}

}  // namespace cpu
