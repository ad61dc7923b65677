// BASIC as a user meets it: number output checked against the value the
// machine really holds, powers with negative exponents, statements that an
// error cut short leaving no trace in the next ones, DELETE's ranges, and
// messages inside a screen window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/basic_helpers.h"

namespace {

using basic_test::Basic;

// The value of the 5-byte float at addr, exactly (32-bit mantissa).
double unpacked(const Basic& b, uint16_t addr) {
    uint8_t e = b.ram(addr);
    if (e == 0) return 0;
    uint32_t m = static_cast<uint32_t>((b.ram(addr + 1) | 0x80) << 24 | b.ram(addr + 2) << 16 |
                                       b.ram(addr + 3) << 8 | b.ram(addr + 4));
    double v = std::ldexp(static_cast<double>(m), e - 128 - 32);
    return b.ram(addr + 1) & 0x80 ? -v : v;
}

// How the machine's BASIC prints v: a blank or '-', nine significant digits
// rounded, trailing zeros dropped; E notation below 0.01 and from 1E+09 on.
std::string commodore_format(double v) {
    if (v == 0) return " 0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8e", std::fabs(v));  // d.dddddddde±XX, rounded exactly
    std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 8);
    int exp10 = std::atoi(buf + 11);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = v < 0 ? "-" : " ";
    if (exp10 >= 0 && exp10 <= 8) {
        std::string whole = digits.substr(0, std::min<size_t>(digits.size(), static_cast<size_t>(exp10) + 1));
        whole.resize(static_cast<size_t>(exp10) + 1, '0');
        out += whole;
        if (digits.size() > static_cast<size_t>(exp10) + 1) out += "." + digits.substr(static_cast<size_t>(exp10) + 1);
    } else if (exp10 == -1 || exp10 == -2) {
        out += exp10 == -1 ? "." : ".0";
        out += digits;
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
        out += e;
    }
    return out;
}

// The texts PRINT may show for v: its nine-digit rounding, and when the
// number scaled to nine digits lies within half a unit of its 32-bit
// mantissa of the rounding point (one correctly rounded multiplication can
// land either side), the other rounding too.
std::vector<std::string> acceptable(double v) {
    std::vector<std::string> out = {commodore_format(v)};
    if (v == 0) return out;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8e", std::fabs(v));
    int exp10 = std::atoi(buf + 11);
    long double scaled = std::fabs(static_cast<long double>(v)) * std::pow(10.0L, 8 - exp10);
    long double whole = std::floor(scaled);
    long double half_ulp = std::ldexp(1.0L, std::ilogb(scaled) + 1 - 32) / 2;
    if (std::fabs(scaled - whole - 0.5L) < half_ulp) {
        long double other = scaled - whole < 0.5L ? whole + 1 : whole;
        double alt = static_cast<double>(other * std::pow(10.0L, exp10 - 8));
        out.push_back(commodore_format(v < 0 ? -alt : alt));
    }
    return out;
}

// A = literal, then PRINT A: what is shown must be the nine-digit rounding of
// the number A holds (one exact power of ten scales these, so only one
// rounding of the machine's arithmetic comes in).
TEST(BasicQaNumbers, PrintShowsNineCorrectlyRoundedDigits) {
    const char* literals[] = {
        // nine significant digits next to a power of ten: must not carry over
        ".999999998", ".999999997", "9.99999999", "99.9999999", "99999999.9", "9999.99999",
        ".0999999998", "-9.99999999", "999999998", "99999998.7",
        // ordinary values
        "1", "-5", ".1", ".5", "1.5", "12345.678", "123456789", "1E8", ".01", ".001",
        "1E9", "1.5E-10", "-1.5E-10", "3.14159265", "100.000001", "2.71828183E12",
        "12345678.9", "1234567.89", ".0123456789", "7E-3", "6.02214076E11",
    };
    Basic b;
    for (const char* lit : literals) {
        std::string cmd = std::string("A=") + lit + ":PRINT A";
        auto out = b.said(cmd);
        uint16_t a = static_cast<uint16_t>(b.ram16(0x2D) + 2);  // A is the first variable
        ASSERT_EQ(out.size(), 1u) << cmd;
        auto ok = acceptable(unpacked(b, a));
        EXPECT_NE(std::find(ok.begin(), ok.end(), out[0]), ok.end())
            << cmd << " showed " << out[0] << ", holds " << unpacked(b, a) << ", expected " << ok[0];
    }
}

TEST(BasicQaNumbers, PowersWithNegativeWholeExponents) {
    // b^-n is as small as it is: down to the smallest number, then 0, never
    // an overflow of b^n on the way.
    struct Case {
        const char* expr;
        double value;                            // 0: prints 0
    } cases[] = {
        {"2^-127", std::ldexp(1.0, -127)}, {"2^-128", std::ldexp(1.0, -128)}, {"2^-130", 0},
        {"10^-39", 0},                     {"10^-200", 0},                    {".5^-3", 8},
        {"4^-1", .25},                     {"(-2)^-3", -.125},               {"10^-9", 1e-9},
    };
    Basic b;
    for (const Case& c : cases) {
        std::string cmd = std::string("PRINT ") + c.expr;
        auto out = b.said(cmd);
        ASSERT_EQ(out.size(), 1u) << cmd;
        if (c.value == 0) {
            EXPECT_EQ(out[0], " 0") << cmd;
            continue;
        }
        // scaling 2^-127 to nine digits takes several roundings: the last
        // digit may be one off
        EXPECT_NEAR(std::stod(out[0]), c.value, std::fabs(c.value) * 1.1e-8) << cmd << " showed " << out[0];
        EXPECT_EQ(out[0].size(), commodore_format(c.value).size()) << cmd << " showed " << out[0];
    }
    EXPECT_EQ(b.said("PRINT .5^-128"), std::vector<std::string>{"?OVERFLOW  ERROR"});
    EXPECT_EQ(b.said("PRINT 0^-1"), std::vector<std::string>{"?DIVISION BY ZERO  ERROR"});
}

TEST(BasicQaErrors, AStatementCutShortLeavesNoFlagBehind) {
    // Each failing command first, then one that must work as if it had not
    // happened: a DIM stopped by REDIM'D ARRAY must not make the next array
    // reference a DIM, a FOR stopped in its variable must not make the next
    // array a plain variable.
    struct Case {
        const char* failing;
        const char* message;
        const char* then;
        const char* shown;
    } cases[] = {
        {"DIM D(2):DIM D(3)", "?REDIM'D ARRAY  ERROR", "Q(1)=5:PRINT Q(1);Q(2)", " 5  0"},
        {"DIM E(-1)", "?ILLEGAL QUANTITY  ERROR", "PRINT R(3)", " 0"},
        {"FOR 1=1 TO 2", "?SYNTAX  ERROR", "Z(3)=4:PRINT Z(3)", " 4"},
    };
    Basic b;
    for (const Case& c : cases) {
        EXPECT_EQ(b.said(c.failing), std::vector<std::string>{c.message}) << c.failing;
        EXPECT_EQ(b.said(c.then), std::vector<std::string>{c.shown}) << c.failing << " / " << c.then;
    }
    // the same inside a program caught by TRAP
    b.enter("10 TRAP 100:DIM A(2):DIM A(2)");
    b.enter("20 S(1)=7:PRINT S(1):END");
    b.enter("100 RESUME NEXT");
    EXPECT_EQ(b.said("RUN"), std::vector<std::string>{" 7"});
}

TEST(BasicQaProgram, DeleteTakesOnlyTheRangeGiven) {
    // DELETE without a range is an error: it must not empty the program.
    struct Case {
        const char* command;
        const char* message;                     // nullptr: none
        std::vector<std::string> left;
    } cases[] = {
        {"DELETE", "?SYNTAX  ERROR", {"10 A=1", "20 B=2", "30 C=3"}},
        {"DELETE 30-10", nullptr, {"10 A=1", "20 B=2", "30 C=3"}},
        {"DELETE 15", nullptr, {"10 A=1", "20 B=2", "30 C=3"}},
        {"DELETE 20", nullptr, {"10 A=1", "30 C=3"}},
        {"DELETE 20-", nullptr, {"10 A=1"}},
        {"DELETE -20", nullptr, {"30 C=3"}},
        {"DELETE 10-20", nullptr, {"30 C=3"}},
    };
    for (const Case& c : cases) {
        Basic b;
        for (const char* l : {"10 A=1", "20 B=2", "30 C=3"}) b.enter(l);
        auto said = b.said(c.command);
        EXPECT_EQ(said, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.command;
        EXPECT_EQ(b.said("LIST"), c.left) << c.command;
    }
}

TEST(BasicQaScreen, MessagesInAWindowFollowOnTheNextRow) {
    // A window whose left edge is column 5: the cursor at that edge counts as
    // the start of a row, so neither the error nor READY. gets an empty row
    // before it.
    Basic b;
    b.type("POKE 2023,5:SCNCLR\n");
    b.run(60);
    b.type("?1/0\n");
    b.run(60);
    // what the window shows of a row (columns 0-4 keep what was there before)
    auto in_window = [&](int r) {
        const std::string l = b.line(r);
        return l.size() > 5 ? l.substr(5) : std::string();
    };
    int command = -1;
    for (int r = 0; r < 25; ++r)
        if (in_window(r) == "?1/0") command = r;
    ASSERT_GE(command, 0) << b.text();
    EXPECT_EQ(in_window(command + 1), "?DIVISION BY ZERO  ERROR") << b.text();
    EXPECT_EQ(in_window(command + 2), "READY.") << b.text();
}

}  // namespace
