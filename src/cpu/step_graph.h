// The step table: every micro-step of the CPU as a pair (cycle action,
// operation), its successor and its StepId, all computed at compile time from
// the opcode map.
//
// A cycle action names what one cycle does on the bus (`abs_lo` reads the low
// address byte at PC, `rmw_unchanged_eff` writes the read byte back, ...).
// Actions that behave alike for every instruction (the opcode fetch, the
// interrupt sequence, the taken-branch cycle, the vector reads) carry no
// operation, so all instructions share that one step; an action whose work or
// successor depends on the instruction is one step per operation, so that
// for example every ORA addressing mode ends in the same `read_eff ORA` step.
//
// Starting from the opcode fetch, the interrupt sequence and the first step of
// each opcode, the builder follows the successors and numbers every step it
// meets once; that numbering is the StepId.
#pragma once
#include <array>
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/opcodes.h"

namespace cpu {

enum class Act : uint8_t {
    fetch_opcode,        // read PC, PC + 1, decode
    end_of_instruction,  // no bus access: the interrupt check as a cycle of its own
    irq_idle_1, irq_idle_2, irq_push_pch, irq_push_pcl, irq_push_p,
    vector_lo, vector_hi,  // read $FFFE / $FFFF (interrupt and BRK)
    jam,                 // reset the machine
    implied,             // no bus access; the operation
    imm,                 // read PC, operate (NOP: PC + 1 without reading)
    zp_addr, zpx_addr, zpy_addr,    // read PC into eff_addr (hi = 0)
    zpx_index, zpy_index,           // no bus access; lo + index within page 0
    abs_lo, abs_hi, abx_lo, abx_hi, aby_lo, aby_hi,  // read PC into eff_addr lo / hi
    abx_index, aby_index,           // lo + index; read now without carry, else no bus access
    izx_zp, izx_index, izx_ptr_lo, izx_ptr_hi,
    izy_zp, izy_ptr_lo, izy_ptr_hi, izy_index,
    read_eff, read_ind,             // read the operand, operate
    write_eff, write_ind,           // write the stored value
    rmw_read_eff, rmw_unchanged_eff, rmw_result_eff,
    rmw_read_ind, rmw_unchanged_ind, rmw_result_ind,
    brk_skip, brk_push_pch, brk_push_pcl, brk_push_p,
    php_idle, php_push, pha_idle, pha_push,
    plp_idle, plp_inc_s, plp_pull, pla_idle, pla_inc_s, pla_pull,
    jsr_lo, jsr_idle, jsr_push_pch, jsr_push_pcl, jsr_hi,
    rts_idle, rts_inc_s, rts_pull_pcl, rts_pull_pch, rts_inc_pc,
    rti_idle, rti_inc_s, rti_pull_p, rti_pull_pcl, rti_pull_pch,
    jmp_lo, jmp_hi, jmpi_lo, jmpi_hi, jmpi_ptr_lo, jmpi_ptr_hi,
    branch_offset,       // read the offset; not taken: done
    branch_take,         // no bus access; PC + offset; same page: done
    count
};

inline constexpr const char* kActNames[] = {
    "fetch_opcode", "end_of_instruction",
    "irq_idle_1", "irq_idle_2", "irq_push_pch", "irq_push_pcl", "irq_push_p",
    "vector_lo", "vector_hi", "jam", "implied", "imm",
    "zp_addr", "zpx_addr", "zpy_addr", "zpx_index", "zpy_index",
    "abs_lo", "abs_hi", "abx_lo", "abx_hi", "aby_lo", "aby_hi", "abx_index", "aby_index",
    "izx_zp", "izx_index", "izx_ptr_lo", "izx_ptr_hi",
    "izy_zp", "izy_ptr_lo", "izy_ptr_hi", "izy_index",
    "read_eff", "read_ind", "write_eff", "write_ind",
    "rmw_read_eff", "rmw_unchanged_eff", "rmw_result_eff",
    "rmw_read_ind", "rmw_unchanged_ind", "rmw_result_ind",
    "brk_skip", "brk_push_pch", "brk_push_pcl", "brk_push_p",
    "php_idle", "php_push", "pha_idle", "pha_push",
    "plp_idle", "plp_inc_s", "plp_pull", "pla_idle", "pla_inc_s", "pla_pull",
    "jsr_lo", "jsr_idle", "jsr_push_pch", "jsr_push_pcl", "jsr_hi",
    "rts_idle", "rts_inc_s", "rts_pull_pcl", "rts_pull_pch", "rts_inc_pc",
    "rti_idle", "rti_inc_s", "rti_pull_p", "rti_pull_pcl", "rti_pull_pch",
    "jmp_lo", "jmp_hi", "jmpi_lo", "jmpi_hi", "jmpi_ptr_lo", "jmpi_ptr_hi",
    "branch_offset", "branch_take",
};
static_assert(sizeof kActNames / sizeof kActNames[0] == static_cast<int>(Act::count));

struct StepKey {
    Act act = Act::count;
    Op op = Op::none;
    constexpr bool valid() const { return act != Act::count; }
    friend constexpr bool operator==(StepKey, StepKey) = default;
};

constexpr bool is_write_action(Act a) {
    switch (a) {
    case Act::irq_push_pch: case Act::irq_push_pcl: case Act::irq_push_p:
    case Act::write_eff: case Act::write_ind:
    case Act::rmw_unchanged_eff: case Act::rmw_result_eff:
    case Act::rmw_unchanged_ind: case Act::rmw_result_ind:
    case Act::brk_push_pch: case Act::brk_push_pcl: case Act::brk_push_p:
    case Act::php_push: case Act::pha_push:
    case Act::jsr_push_pch: case Act::jsr_push_pcl:
        return true;
    default:
        return false;
    }
}

// Whether the action's work or successor depends on the operation.
constexpr bool op_matters(Act a) {
    switch (a) {
    case Act::implied: case Act::imm:
    case Act::zp_addr: case Act::zpx_addr: case Act::zpy_addr:
    case Act::zpx_index: case Act::zpy_index:
    case Act::abs_lo: case Act::abs_hi: case Act::abx_lo: case Act::abx_hi:
    case Act::aby_lo: case Act::aby_hi: case Act::abx_index: case Act::aby_index:
    case Act::izx_zp: case Act::izx_index: case Act::izx_ptr_lo: case Act::izx_ptr_hi:
    case Act::izy_zp: case Act::izy_ptr_lo: case Act::izy_ptr_hi: case Act::izy_index:
    case Act::read_eff: case Act::read_ind: case Act::write_eff: case Act::write_ind:
    case Act::rmw_read_eff: case Act::rmw_unchanged_eff: case Act::rmw_result_eff:
    case Act::rmw_read_ind: case Act::rmw_unchanged_ind: case Act::rmw_result_ind:
    case Act::branch_offset:
        return true;
    default:
        return false;
    }
}

constexpr StepKey key(Act a, Op op = Op::none) { return StepKey{a, op_matters(a) ? op : Op::none}; }

// The step that takes the operand once its address is complete.
constexpr StepKey operand_step(Op op, bool indirect) {
    switch (kind_of(op)) {
    case Kind::read: return key(indirect ? Act::read_ind : Act::read_eff, op);
    case Kind::store: return key(indirect ? Act::write_ind : Act::write_eff, op);
    case Kind::rmw: return key(indirect ? Act::rmw_read_ind : Act::rmw_read_eff, op);
    default: return key(Act::end_of_instruction);  // the NOPs never touch their operand
    }
}

// The successor of a step: the step of the next cycle when the instruction
// goes on. Steps that end the instruction (or may end it, as a branch or an
// indexed read without carry) have the end as their other way out.
constexpr StepKey next_of(StepKey k) {
    const Op op = k.op;
    switch (k.act) {
    case Act::irq_idle_1: return key(Act::irq_idle_2);
    case Act::irq_idle_2: return key(Act::irq_push_pch);
    case Act::irq_push_pch: return key(Act::irq_push_pcl);
    case Act::irq_push_pcl: return key(Act::irq_push_p);
    case Act::irq_push_p: return key(Act::vector_lo);
    case Act::vector_lo: return key(Act::vector_hi);
    case Act::zp_addr: return operand_step(op, false);
    case Act::zpx_addr: return key(Act::zpx_index, op);
    case Act::zpy_addr: return key(Act::zpy_index, op);
    case Act::zpx_index: case Act::zpy_index: return operand_step(op, false);
    case Act::abs_lo: return key(Act::abs_hi, op);
    case Act::abs_hi: return operand_step(op, false);
    case Act::abx_lo: return key(Act::abx_hi, op);
    case Act::abx_hi: return key(Act::abx_index, op);
    case Act::aby_lo: return key(Act::aby_hi, op);
    case Act::aby_hi: return key(Act::aby_index, op);
    case Act::abx_index: case Act::aby_index: return operand_step(op, false);
    case Act::izx_zp: return key(Act::izx_index, op);
    case Act::izx_index: return key(Act::izx_ptr_lo, op);
    case Act::izx_ptr_lo: return key(Act::izx_ptr_hi, op);
    case Act::izx_ptr_hi: return operand_step(op, true);
    case Act::izy_zp: return key(Act::izy_ptr_lo, op);
    case Act::izy_ptr_lo: return key(Act::izy_ptr_hi, op);
    case Act::izy_ptr_hi: return key(Act::izy_index, op);
    case Act::izy_index: return operand_step(op, true);
    case Act::rmw_read_eff: return key(Act::rmw_unchanged_eff, op);
    case Act::rmw_unchanged_eff: return key(Act::rmw_result_eff, op);
    case Act::rmw_read_ind: return key(Act::rmw_unchanged_ind, op);
    case Act::rmw_unchanged_ind: return key(Act::rmw_result_ind, op);
    case Act::brk_skip: return key(Act::brk_push_pch);
    case Act::brk_push_pch: return key(Act::brk_push_pcl);
    case Act::brk_push_pcl: return key(Act::brk_push_p);
    case Act::brk_push_p: return key(Act::vector_lo);
    case Act::php_idle: return key(Act::php_push);
    case Act::pha_idle: return key(Act::pha_push);
    case Act::plp_idle: return key(Act::plp_inc_s);
    case Act::plp_inc_s: return key(Act::plp_pull);
    case Act::pla_idle: return key(Act::pla_inc_s);
    case Act::pla_inc_s: return key(Act::pla_pull);
    case Act::jsr_lo: return key(Act::jsr_idle);
    case Act::jsr_idle: return key(Act::jsr_push_pch);
    case Act::jsr_push_pch: return key(Act::jsr_push_pcl);
    case Act::jsr_push_pcl: return key(Act::jsr_hi);
    case Act::rts_idle: return key(Act::rts_inc_s);
    case Act::rts_inc_s: return key(Act::rts_pull_pcl);
    case Act::rts_pull_pcl: return key(Act::rts_pull_pch);
    case Act::rts_pull_pch: return key(Act::rts_inc_pc);
    case Act::rti_idle: return key(Act::rti_inc_s);
    case Act::rti_inc_s: return key(Act::rti_pull_p);
    case Act::rti_pull_p: return key(Act::rti_pull_pcl);
    case Act::rti_pull_pcl: return key(Act::rti_pull_pch);
    case Act::jmp_lo: return key(Act::jmp_hi);
    case Act::jmpi_lo: return key(Act::jmpi_hi);
    case Act::jmpi_hi: return key(Act::jmpi_ptr_lo);
    case Act::jmpi_ptr_lo: return key(Act::jmpi_ptr_hi);
    case Act::branch_offset: return key(Act::branch_take);
    case Act::branch_take: return key(Act::end_of_instruction);
    default: return StepKey{};  // ends the instruction (or the sequence) only
    }
}

// Cycle 2 of an opcode: its `opcode_table` entry.
constexpr StepKey first_step(uint8_t opcode) {
    const Op op = op_of(opcode);
    const Mode mode = mode_of(opcode);
    switch (op) {
    case Op::BRK: return key(Act::brk_skip);
    case Op::JSR: return key(Act::jsr_lo);
    case Op::RTS: return key(Act::rts_idle);
    case Op::RTI: return key(Act::rti_idle);
    case Op::PHP: return key(Act::php_idle);
    case Op::PHA: return key(Act::pha_idle);
    case Op::PLP: return key(Act::plp_idle);
    case Op::PLA: return key(Act::pla_idle);
    case Op::JMP: return key(mode == Mode::ind ? Act::jmpi_lo : Act::jmp_lo);
    case Op::JAM: return key(Act::jam);
    default: break;
    }
    switch (mode) {
    case Mode::imp: return key(Act::implied, op);
    case Mode::imm: return key(Act::imm, op);
    case Mode::zp: return key(Act::zp_addr, op);
    case Mode::zpx: return key(Act::zpx_addr, op);
    case Mode::zpy: return key(Act::zpy_addr, op);
    case Mode::abs: return key(Act::abs_lo, op);
    case Mode::abx: return key(Act::abx_lo, op);
    case Mode::aby: return key(Act::aby_lo, op);
    case Mode::izx: return key(Act::izx_zp, op);
    case Mode::izy: return key(Act::izy_zp, op);
    case Mode::rel: return key(Act::branch_offset, op);
    case Mode::ind: break;
    }
    return StepKey{};
}

constexpr int kMaxSteps = 1024;

struct StepList {
    std::array<StepKey, kMaxSteps> keys{};
    int count = 0;
};

constexpr StepList build_step_list() {
    StepList list;
    auto add = [&list](StepKey k) {
        for (int i = 0; i < list.count; ++i)
            if (list.keys[i] == k) return;
        list.keys[list.count++] = k;
    };
    add(key(Act::fetch_opcode));
    add(key(Act::end_of_instruction));
    add(key(Act::irq_idle_1));
    for (int opcode = 0; opcode < 256; ++opcode) add(first_step(static_cast<uint8_t>(opcode)));
    for (int i = 0; i < list.count; ++i) {
        const StepKey next = next_of(list.keys[i]);
        if (next.valid()) add(next);
    }
    return list;
}

inline constexpr StepList kStepList = build_step_list();
constexpr int kStepCount = kStepList.count;
static_assert(kStepCount < kMaxSteps);

// StepId of each (action, operation) pair; kNoStep where the pair is no step.
struct StepIndex {
    StepId id[static_cast<int>(Act::count)][static_cast<int>(Op::count)];
};

constexpr StepIndex build_step_index() {
    StepIndex index{};
    for (auto& row : index.id)
        for (auto& v : row) v = kNoStep;
    for (int i = 0; i < kStepCount; ++i)
        index.id[static_cast<int>(kStepList.keys[i].act)][static_cast<int>(kStepList.keys[i].op)] =
            static_cast<StepId>(i);
    return index;
}

inline constexpr StepIndex kStepIndex = build_step_index();

constexpr StepId id_of(StepKey k) {
    return kStepIndex.id[static_cast<int>(k.act)][static_cast<int>(k.op)];
}

static_assert(id_of(key(Act::fetch_opcode)) == kStepFetchOpcode);
static_assert(id_of(key(Act::end_of_instruction)) == kStepEndOfInstruction);
static_assert(id_of(key(Act::irq_idle_1)) == kStepIrqFirst);

// Every successor and every opcode's first step is a numbered step.
constexpr bool step_list_is_closed() {
    for (int i = 0; i < kStepCount; ++i) {
        const StepKey next = next_of(kStepList.keys[i]);
        if (next.valid() && id_of(next) == kNoStep) return false;
    }
    for (int opcode = 0; opcode < 256; ++opcode)
        if (!first_step(static_cast<uint8_t>(opcode)).valid()) return false;
    return true;
}
static_assert(step_list_is_closed());

// Name of a step for messages: its action and, where it has one, its operation.
inline const char* step_action_name(StepId id) {
    return id < kStepCount ? kActNames[static_cast<int>(kStepList.keys[id].act)] : "(none)";
}
inline const char* step_op_name(StepId id) {
    return id < kStepCount ? kOpNames[static_cast<int>(kStepList.keys[id].op)] : "";
}

// `opcode_table`: the first micro-step of each opcode.
constexpr std::array<StepId, 256> build_opcode_table() {
    std::array<StepId, 256> t{};
    for (int opcode = 0; opcode < 256; ++opcode) t[opcode] = id_of(first_step(static_cast<uint8_t>(opcode)));
    return t;
}

inline constexpr std::array<StepId, 256> opcode_table = build_opcode_table();

constexpr std::array<bool, kStepCount> build_write_flags() {
    std::array<bool, kStepCount> w{};
    for (int i = 0; i < kStepCount; ++i) w[i] = is_write_action(kStepList.keys[i].act);
    return w;
}

// `is_write_cycle` of every step, by StepId.
inline constexpr std::array<bool, kStepCount> kIsWriteCycle = build_write_flags();

constexpr std::array<bool, kStepCount> build_branch_offset_flags() {
    std::array<bool, kStepCount> f{};
    for (int i = 0; i < kStepCount; ++i) f[i] = kStepList.keys[i].act == Act::branch_offset;
    return f;
}

inline constexpr std::array<bool, kStepCount> kIsBranchOffset = build_branch_offset_flags();

// True for the offset reads of the eight branches (the cycle after their opcode fetch).
constexpr bool is_branch_offset_step(StepId id) { return id < kStepCount && kIsBranchOffset[id]; }

}  // namespace cpu
