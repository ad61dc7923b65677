// The operations of the instruction set: what an instruction computes in its
// final cycle, as small functions over the register file and the operand
// byte. They never touch the bus; the cycle steps (steps.h) call them with the
// byte they read and write back what they return.
//
// Decimal mode follows the NMOS chip, invalid BCD digits included: ADC and SBC
// adjust the nibbles as the chip's adder does, with Z from the binary sum and
// N, V from the half-adjusted high nibble (ADC) or from the binary difference
// (SBC). The two unstable combinations TXAAND and LXA use the constant $EE.
#pragma once
#include <array>
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/opcodes.h"

namespace cpu {

// The masks are the bit positions in P. N is also the sign bit of a result, and N and V match bits
// 7 and 6 of the operand, which lets BIT copy them across unshifted.
constexpr uint8_t kFlagN = 0x80;
constexpr uint8_t kFlagV = 0x40;
constexpr uint8_t kFlag5 = 0x20;
constexpr uint8_t kFlagB = 0x10;
constexpr uint8_t kFlagD = 0x08;
constexpr uint8_t kFlagI = 0x04;
constexpr uint8_t kFlagZ = 0x02;
constexpr uint8_t kFlagC = 0x01;
// The constant that the unstable TXAAND and LXA OR into A.
constexpr uint8_t kUnstableMagic = 0xEE;

// Changes only the bits of the mask, so bit 5, B and the other flags keep their state.
inline void set_flag(CpuCore& c, uint8_t flag, bool on) {
    c.P = static_cast<uint8_t>(on ? (c.P | flag) : (c.P & ~flag));
}

// N and Z of each byte value, so that setting them costs one lookup.
constexpr std::array<uint8_t, 256> build_nz_table() {
    // Entry $00 is $02 (Z), entries $01 to $7F are 0, and entries $80 to $FF are $80 (N).
    std::array<uint8_t, 256> t{};
    for (int r = 0; r < 256; ++r) t[r] = static_cast<uint8_t>((r & kFlagN) | (r == 0 ? kFlagZ : 0));
    return t;
}
inline constexpr std::array<uint8_t, 256> kNzFlags = build_nz_table();

inline void set_nz(CpuCore& c, uint8_t r) {
    c.P = static_cast<uint8_t>((c.P & ~(kFlagN | kFlagZ)) | kNzFlags[r]);
}

// C is bit 0 of P, so the result is 0 or 1 and can be added or shifted as a number.
inline uint8_t carry_in(const CpuCore& c) { return c.P & kFlagC; }

// Binary example with carry clear: $50 + $50 gives $A0 with N and V set and C clear. Decimal
// example: $99 + $01 gives lo 10, adjusted to $10, which lifts hi from $90 to $A0; the final $60
// turns that into $00 with C set.
inline void op_adc(CpuCore& c, uint8_t m) {
    const unsigned a = c.A;
    const unsigned cin = carry_in(c);
    if (!(c.P & kFlagD)) {
        const unsigned s = a + m + cin;
        set_flag(c, kFlagC, s > 0xFF);
        // V is set when both operands have the same sign and the sum has the other one.
        set_flag(c, kFlagV, (~(a ^ m) & (a ^ s) & 0x80) != 0);
        c.A = static_cast<uint8_t>(s);
        set_nz(c, c.A);
        return;
    }
    // Taken from the binary sum, so $99 + $01 leaves Z clear ($9A) although A ends as $00.
    set_flag(c, kFlagZ, ((a + m + cin) & 0xFF) == 0);
    unsigned lo = (a & 0x0F) + (m & 0x0F) + cin;
    // With invalid digits lo can reach 31, or 37 after the adjustment, but still passes just one
    // carry to the high nibble below.
    if (lo >= 0x0A) lo += 6;
    unsigned hi = (a & 0xF0) + (m & 0xF0);
    // The overflow has to be remembered before hi is cut to eight bits; otherwise the final
    // adjustment and C would miss it.
    bool carried = hi > 0xFF;
    hi &= 0xFF;
    if (lo >= 0x10) {
        hi += 0x10;
        carried = carried || hi > 0xFF;
        hi &= 0xFF;
    }
    // N and V use hi after the low carry but before the $60 adjustment, so this must stay ahead of
    // the code below.
    set_flag(c, kFlagN, (hi & 0x80) != 0);
    set_flag(c, kFlagV, ((a ^ hi) & 0x80) != 0 && ((a ^ m) & 0x80) == 0);
    unsigned r = (hi & 0xF0) | (lo & 0x0F);
    const bool adjust = carried || r >= 0xA0;
    if (adjust) r = (r + 0x60) & 0xFF;
    set_flag(c, kFlagC, adjust);
    c.A = static_cast<uint8_t>(r);
}

inline void op_sbc(CpuCore& c, uint8_t m) {
    const int a = c.A;
    // Carry works as an inverted borrow: with C clear one more is subtracted.
    const int borrow_in = 1 - carry_in(c);
    const int d = a - m - borrow_in;
    // C, V, N and Z come from the binary difference in both modes and are settled before A
    // changes; the decimal path below corrects only A.
    set_flag(c, kFlagC, d >= 0);
    set_flag(c, kFlagV, ((a ^ m) & (a ^ d) & 0x80) != 0);
    set_nz(c, static_cast<uint8_t>(d));
    if (!(c.P & kFlagD)) {
        c.A = static_cast<uint8_t>(d);
        return;
    }
    // With carry set, $10 - $01 gives lo -1, corrected to -7, whose low nibble is 9; hi drops from
    // $10 to 0, so A is $09. $00 - $01 borrows from the high nibble too: $F0 less $60 is $90, and
    // A is $99.
    int lo = (a & 0x0F) - (m & 0x0F) - borrow_in;
    int hi = (a & 0xF0) - (m & 0xF0);
    bool borrowed = hi < 0;
    hi &= 0xFF;
    if (lo < 0) {
        lo -= 6;
        hi -= 0x10;
        borrowed = borrowed || hi < 0;
        hi &= 0xFF;
    }
    if (borrowed) hi = (hi - 0x60) & 0xFF;
    c.A = static_cast<uint8_t>((hi & 0xF0) | (lo & 0x0F));
}

// A subtraction that keeps only the flags; carry in and decimal mode play no part. Comparing $10
// with $20 clears C and sets N, from the difference $F0.
inline void op_compare(CpuCore& c, uint8_t reg, uint8_t m) {
    set_flag(c, kFlagC, reg >= m);
    set_nz(c, static_cast<uint8_t>(reg - m));
}

inline uint8_t op_asl(CpuCore& c, uint8_t v) {
    set_flag(c, kFlagC, (v & 0x80) != 0);
    const uint8_t r = static_cast<uint8_t>(v << 1);
    set_nz(c, r);
    return r;
}

inline uint8_t op_lsr(CpuCore& c, uint8_t v) {
    set_flag(c, kFlagC, (v & 0x01) != 0);
    const uint8_t r = static_cast<uint8_t>(v >> 1);
    set_nz(c, r);
    return r;
}

inline uint8_t op_rol(CpuCore& c, uint8_t v) {
    // The old carry must enter the result before the next line replaces it with bit 7 of v.
    const uint8_t r = static_cast<uint8_t>((v << 1) | carry_in(c));
    set_flag(c, kFlagC, (v & 0x80) != 0);
    set_nz(c, r);
    return r;
}

inline uint8_t op_ror(CpuCore& c, uint8_t v) {
    // As in op_rol, the old carry is used first: it becomes bit 7, and bit 0 of v then becomes the
    // new carry.
    const uint8_t r = static_cast<uint8_t>((v >> 1) | (carry_in(c) << 7));
    set_flag(c, kFlagC, (v & 0x01) != 0);
    set_nz(c, r);
    return r;
}

// ANDs A with the operand, then rotates right through carry, with its own rules for C and V.
// Decimal example with carry clear and t = $55: the rotation gives $2A, the low adjustment $20,
// the high one $80, with C and V set.
inline void op_arr(CpuCore& c, uint8_t m) {
    const uint8_t t = c.A & m;
    const uint8_t cin = carry_in(c);
    uint8_t a = static_cast<uint8_t>((t >> 1) | (cin << 7));
    // N, Z and V describe the rotated value before any decimal adjustment.
    set_nz(c, a);
    set_flag(c, kFlagV, (((a >> 6) ^ (a >> 5)) & 1) != 0);
    if (!(c.P & kFlagD)) {
        set_flag(c, kFlagC, (a & 0x40) != 0);
        c.A = a;
        return;
    }
    set_flag(c, kFlagN, cin != 0);
    // The tests look at the nibbles of t, before the rotation. The low adjustment is masked so
    // that it carries nothing into the high nibble.
    if ((t & 0x0F) + (t & 0x01) > 5) a = static_cast<uint8_t>((a & 0xF0) | ((a + 6) & 0x0F));
    const bool high_adjust = (t >> 4) + ((t >> 4) & 1) > 5;
    if (high_adjust) a = static_cast<uint8_t>(a + 0x60);
    set_flag(c, kFlagC, high_adjust);
    c.A = a;
}

// Operations that take the operand byte: the read instructions and the
// immediate-only undocumented ones.
template <Op O>
inline void apply_read(CpuCore& c, uint8_t m) {
    // Only the branch for O is compiled. The static_assert at the end makes the build fail when an
    // operation in the read range has no branch here.
    if constexpr (O == Op::ORA) { c.A |= m; set_nz(c, c.A); }
    else if constexpr (O == Op::AND) { c.A &= m; set_nz(c, c.A); }
    else if constexpr (O == Op::EOR) { c.A ^= m; set_nz(c, c.A); }
    else if constexpr (O == Op::ADC) op_adc(c, m);
    else if constexpr (O == Op::SBC) op_sbc(c, m);
    else if constexpr (O == Op::CMP) op_compare(c, c.A, m);
    else if constexpr (O == Op::CPX) op_compare(c, c.X, m);
    else if constexpr (O == Op::CPY) op_compare(c, c.Y, m);
    else if constexpr (O == Op::BIT) {
        // Z comes from A AND the operand, but N and V are bits 7 and 6 of the operand itself; A is
        // unchanged.
        c.P = static_cast<uint8_t>((c.P & ~(kFlagN | kFlagV | kFlagZ)) | (m & (kFlagN | kFlagV)) |
                                   ((c.A & m) == 0 ? kFlagZ : 0));
    }
    else if constexpr (O == Op::LDA) { c.A = m; set_nz(c, m); }
    else if constexpr (O == Op::LDX) { c.X = m; set_nz(c, m); }
    else if constexpr (O == Op::LDY) { c.Y = m; set_nz(c, m); }
    else if constexpr (O == Op::LDXLDA) { c.A = c.X = m; set_nz(c, m); }
    else if constexpr (O == Op::LAS) { c.A = c.X = c.S = m & c.S; set_nz(c, c.A); }
    else if constexpr (O == Op::ANC) { c.A &= m; set_nz(c, c.A); set_flag(c, kFlagC, (c.A & 0x80) != 0); }
    else if constexpr (O == Op::ANDLSR) { c.A = op_lsr(c, c.A & m); }
    else if constexpr (O == Op::ANDROR) op_arr(c, m);
    else if constexpr (O == Op::TXAAND) { c.A = (c.A | kUnstableMagic) & c.X & m; set_nz(c, c.A); }
    else if constexpr (O == Op::LXA) { c.A = c.X = (c.A | kUnstableMagic) & m; set_nz(c, c.A); }
    else if constexpr (O == Op::SBX) {
        // Subtracts without carry in or decimal mode and leaves A alone: A AND X = $05 with
        // operand $06 gives X = $FF and C clear.
        const uint8_t ax = c.A & c.X;
        set_flag(c, kFlagC, ax >= m);
        c.X = static_cast<uint8_t>(ax - m);
        set_nz(c, c.X);
    }
    else static_assert(kind_of(O) != Kind::read, "read operation without a body");
}

// The value a store instruction writes. For SHA, SHX, SHY and SHS, `h_plus_1`
// is the high byte of the unindexed address plus one; SHS also loads S.
template <Op O>
inline uint8_t store_value(CpuCore& c, uint8_t h_plus_1) {
    // No store touches the flags. SHS with A $FF, X $0F and h_plus_1 $13 sets S to $0F and returns
    // $03.
    if constexpr (O == Op::STA) return c.A;
    else if constexpr (O == Op::STX) return c.X;
    else if constexpr (O == Op::STY) return c.Y;
    else if constexpr (O == Op::STXSTA) return c.A & c.X;
    else if constexpr (O == Op::SHA) return c.A & c.X & h_plus_1;
    else if constexpr (O == Op::SHX) return c.X & h_plus_1;
    else if constexpr (O == Op::SHY) return c.Y & h_plus_1;
    else if constexpr (O == Op::SHS) { c.S = c.A & c.X; return c.S & h_plus_1; }
    else static_assert(kind_of(O) != Kind::store, "store operation without a body");
}

// Names the stores whose value depends on h_plus_1; it must agree with the branches of
// store_value.
constexpr bool stores_high_byte(Op op) {
    return op == Op::SHA || op == Op::SHX || op == Op::SHY || op == Op::SHS;
}

// Read-modify-write: returns the byte written back; the combined undocumented
// ones then apply their second operation to A with that byte.
template <Op O>
inline uint8_t apply_rmw(CpuCore& c, uint8_t m) {
    // In the combined forms the carry left by the shift feeds the second operation. RORADC with
    // $03, A $10 and carry clear rotates to $01 with C set, so A becomes $12 while $01 is
    // returned. INC and DEC leave C alone.
    if constexpr (O == Op::ASL) return op_asl(c, m);
    else if constexpr (O == Op::LSR) return op_lsr(c, m);
    else if constexpr (O == Op::ROL) return op_rol(c, m);
    else if constexpr (O == Op::ROR) return op_ror(c, m);
    else if constexpr (O == Op::INC) { const uint8_t r = static_cast<uint8_t>(m + 1); set_nz(c, r); return r; }
    else if constexpr (O == Op::DEC) { const uint8_t r = static_cast<uint8_t>(m - 1); set_nz(c, r); return r; }
    else if constexpr (O == Op::ASLORA) { const uint8_t r = op_asl(c, m); apply_read<Op::ORA>(c, r); return r; }
    else if constexpr (O == Op::ROLAND) { const uint8_t r = op_rol(c, m); apply_read<Op::AND>(c, r); return r; }
    else if constexpr (O == Op::LSREOR) { const uint8_t r = op_lsr(c, m); apply_read<Op::EOR>(c, r); return r; }
    else if constexpr (O == Op::RORADC) { const uint8_t r = op_ror(c, m); op_adc(c, r); return r; }
    else if constexpr (O == Op::DECCMP) { const uint8_t r = static_cast<uint8_t>(m - 1); op_compare(c, c.A, r); return r; }
    else if constexpr (O == Op::INCSBC) { const uint8_t r = static_cast<uint8_t>(m + 1); op_sbc(c, r); return r; }
    else static_assert(kind_of(O) != Kind::rmw, "read-modify-write operation without a body");
}

// Implied instructions, including the accumulator forms of the shifts.
template <Op O>
inline void apply_implied(CpuCore& c) {
    // The counters wrap, so INX from $FF gives $00 and sets Z. TXS is the one transfer that sets
    // no flags. The accumulator shifts reuse apply_rmw on A.
    if constexpr (O == Op::CLC) set_flag(c, kFlagC, false);
    else if constexpr (O == Op::SEC) set_flag(c, kFlagC, true);
    else if constexpr (O == Op::CLI) set_flag(c, kFlagI, false);
    else if constexpr (O == Op::SEI) set_flag(c, kFlagI, true);
    else if constexpr (O == Op::CLV) set_flag(c, kFlagV, false);
    else if constexpr (O == Op::CLD) set_flag(c, kFlagD, false);
    else if constexpr (O == Op::SED) set_flag(c, kFlagD, true);
    else if constexpr (O == Op::TAX) { c.X = c.A; set_nz(c, c.X); }
    else if constexpr (O == Op::TXA) { c.A = c.X; set_nz(c, c.A); }
    else if constexpr (O == Op::TAY) { c.Y = c.A; set_nz(c, c.Y); }
    else if constexpr (O == Op::TYA) { c.A = c.Y; set_nz(c, c.A); }
    else if constexpr (O == Op::TSX) { c.X = c.S; set_nz(c, c.X); }
    else if constexpr (O == Op::TXS) c.S = c.X;
    else if constexpr (O == Op::INX) { ++c.X; set_nz(c, c.X); }
    else if constexpr (O == Op::INY) { ++c.Y; set_nz(c, c.Y); }
    else if constexpr (O == Op::DEX) { --c.X; set_nz(c, c.X); }
    else if constexpr (O == Op::DEY) { --c.Y; set_nz(c, c.Y); }
    else if constexpr (O == Op::NOP) {}
    else if constexpr (kind_of(O) == Kind::rmw) c.A = apply_rmw<O>(c, c.A);
    else static_assert(kind_of(O) != Kind::implied, "implied operation without a body");
}

// Depends on P alone and changes nothing; an operation that is not a branch gives false.
template <Op O>
constexpr bool branch_taken(uint8_t p) {
    if constexpr (O == Op::BPL) return !(p & kFlagN);
    else if constexpr (O == Op::BMI) return (p & kFlagN) != 0;
    else if constexpr (O == Op::BVC) return !(p & kFlagV);
    else if constexpr (O == Op::BVS) return (p & kFlagV) != 0;
    else if constexpr (O == Op::BCC) return !(p & kFlagC);
    else if constexpr (O == Op::BCS) return (p & kFlagC) != 0;
    else if constexpr (O == Op::BNE) return !(p & kFlagZ);
    else if constexpr (O == Op::BEQ) return (p & kFlagZ) != 0;
    else return false;
}

}  // namespace cpu
