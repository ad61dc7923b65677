// The operations on their own: decimal arithmetic, the undocumented
// combinations and their constants, flags that must stay unchanged.
#include <gtest/gtest.h>

#include "cpu/operations.h"
#include "cpu_fixture.h"

namespace {

using cpu_test::hex;

constexpr uint8_t N = 0x80, V = 0x40, D = 0x08, Z = 0x02, C = 0x01;

struct ArithCase {
    const char* what;
    bool subtract;
    uint8_t a, m, p_in;
    uint8_t a_out, flags_out;  // N V Z C after the operation
};

// Decimal results as the NMOS chip produces them (valid and invalid digits).
const ArithCase kArith[] = {
    {"99 + 01", false, 0x99, 0x01, D, 0x00, N | C},
    {"50 + 50 (hi $A0 before adjustment)", false, 0x50, 0x50, D, 0x00, N | V | C},
    {"0F + 01, invalid low digit", false, 0x0F, 0x01, D, 0x16, 0},
    {"58 + 46 + 1: N, V from the half-adjusted sum", false, 0x58, 0x46, D | C, 0x05, N | V | C},
    {"12 + 34", false, 0x12, 0x34, D, 0x46, 0},
    {"99 + 99 + 1", false, 0x99, 0x99, D | C, 0x99, V | C},
    {"00 + 00: Z from the binary sum", false, 0x00, 0x00, D, 0x00, Z},
    {"FF + FF, invalid digits", false, 0xFF, 0xFF, D, 0x54, N | C},
    {"00 - 01", true, 0x00, 0x01, D | C, 0x99, N},
    {"46 - 12", true, 0x46, 0x12, D | C, 0x34, C},
    {"40 - 13", true, 0x40, 0x13, D | C, 0x27, C},
    {"32 - 02 - 1", true, 0x32, 0x02, D, 0x29, C},
    {"12 - 21", true, 0x12, 0x21, D | C, 0x91, N},
    {"binary 7F + 01", false, 0x7F, 0x01, 0, 0x80, N | V},
    {"binary FF + 01", false, 0xFF, 0x01, 0, 0x00, Z | C},
    {"binary 80 - 01", true, 0x80, 0x01, C, 0x7F, V | C},
    {"binary 00 - 00 - 1", true, 0x00, 0x00, 0, 0xFF, N},
};

TEST(Operations, AddAndSubtractBinaryAndDecimal) {
    for (const ArithCase& t : kArith) {
        CpuCore c{};
        c.A = t.a;
        c.P = static_cast<uint8_t>(0x30 | t.p_in);
        if (t.subtract) cpu::op_sbc(c, t.m);
        else cpu::op_adc(c, t.m);
        EXPECT_EQ(c.A, t.a_out) << t.what << ": A = " << hex(c.A, 2);
        EXPECT_EQ(c.P & (N | V | Z | C), t.flags_out) << t.what << ": P = " << hex(c.P, 2);
        EXPECT_EQ(c.P & (0x30 | D), 0x30 | (t.p_in & D)) << t.what;
    }
}

TEST(Operations, UnstableCombinationsUseTheConstantEE) {
    CpuCore c{};
    c.P = 0x30;
    c.A = 0x00;
    c.X = 0x12;
    cpu::apply_read<cpu::Op::LXA>(c, 0xFF);
    EXPECT_EQ(c.A, 0xEE);
    EXPECT_EQ(c.X, 0xEE);
    EXPECT_EQ(c.P & (N | Z), N);

    c.A = 0x00;
    c.X = 0xFF;
    cpu::apply_read<cpu::Op::TXAAND>(c, 0xFF);  // (A OR $EE) AND X AND M
    EXPECT_EQ(c.A, 0xEE);
    c.A = 0x11;
    c.X = 0x0F;
    cpu::apply_read<cpu::Op::TXAAND>(c, 0xF7);
    EXPECT_EQ(c.A, 0x07);
    EXPECT_EQ(c.X, 0x0F);
}

TEST(Operations, SbxIgnoresCarryAndDecimalAndKeepsV) {
    CpuCore c{};
    c.P = 0x30 | D | V;  // C clear: no borrow in anyway
    c.A = 0xF0;
    c.X = 0x3C;
    cpu::apply_read<cpu::Op::SBX>(c, 0x31);  // (A AND X) = $30, - $31
    EXPECT_EQ(c.X, 0xFF);
    EXPECT_EQ(c.A, 0xF0);
    EXPECT_EQ(c.P & (N | V | Z | C), N | V);
    cpu::apply_read<cpu::Op::SBX>(c, 0x00);  // now (A AND X) = $F0
    EXPECT_EQ(c.X, 0xF0);
    EXPECT_EQ(c.P & (N | V | Z | C), N | V | C);
}

TEST(Operations, AndRorBinaryAndDecimal) {
    struct Case {
        uint8_t a, m, p_in, a_out, flags_out;
    };
    const Case cases[] = {
        // binary: C = bit 6, V = bit 6 XOR bit 5 of the result
        {0xFF, 0xFF, C, 0xFF, N | C},
        {0x80, 0xFF, 0, 0x40, V | C},
        {0x01, 0xFF, 0, 0x00, Z},
        // decimal: N = C in, both digits adjusted from t = A AND M
        {0xFF, 0xFF, D | C, 0x55, N | C},  // $FF -> $F5 (low digit) -> $55 (high digit, wraps), C
        {0x12, 0xFF, D, 0x09, 0},          // t $12: $09, no fix
        {0x0A, 0xFF, D, 0x0B, 0},          // t $0A: $05 low fix -> $0B
        {0x60, 0xFF, D, 0x90, V | C},      // t $60: $30 high fix -> $90, C; V from $30
    };
    for (const Case& t : cases) {
        CpuCore c{};
        c.P = static_cast<uint8_t>(0x30 | t.p_in);
        c.A = t.a;
        cpu::apply_read<cpu::Op::ANDROR>(c, t.m);
        EXPECT_EQ(c.A, t.a_out) << "A " << hex(t.a, 2) << " P " << hex(t.p_in, 2);
        EXPECT_EQ(c.P & (N | V | Z | C), t.flags_out) << "A " << hex(t.a, 2) << " P " << hex(t.p_in, 2);
    }
}

TEST(Operations, BitCopiesBits7And6EvenWhenTheAndIsZero) {
    CpuCore c{};
    c.P = 0x30;
    c.A = 0x01;
    cpu::apply_read<cpu::Op::BIT>(c, 0xC0);
    EXPECT_EQ(c.P & (N | V | Z), N | V | Z);
    EXPECT_EQ(c.A, 0x01);
    cpu::apply_read<cpu::Op::BIT>(c, 0x01);
    EXPECT_EQ(c.P & (N | V | Z), 0);
}

TEST(Operations, CombinedReadModifyWrites) {
    CpuCore c{};
    c.P = 0x30 | D | C;
    c.A = 0x10;
    // RORADC: ROR through C (C in 1) gives $C0 and C = 0, then decimal $10 + $C0
    EXPECT_EQ(cpu::apply_rmw<cpu::Op::RORADC>(c, 0x80), 0xC0);
    EXPECT_EQ(c.A, 0x30);
    EXPECT_EQ(c.P & C, C);  // $10 + $C0 = $D0 in decimal: high digit adjusted
    // INCSBC: $FF + 1 = $00, then A - $00 with borrow from C
    c.P = 0x30;
    c.A = 0x05;
    EXPECT_EQ(cpu::apply_rmw<cpu::Op::INCSBC>(c, 0xFF), 0x00);
    EXPECT_EQ(c.A, 0x04);
    // DECCMP compares with the decremented byte
    c.A = 0x41;
    EXPECT_EQ(cpu::apply_rmw<cpu::Op::DECCMP>(c, 0x42), 0x41);
    EXPECT_EQ(c.P & (Z | C), Z | C);
    EXPECT_EQ(c.A, 0x41);
}

}  // namespace
