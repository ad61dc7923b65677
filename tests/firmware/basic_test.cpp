// The built-in BASIC on the emulated machine, driven through the keyboard and
// read back from the screen and RAM: start-up, line entry and LIST with the
// machine's own token values, RUN, expressions and number output, strings,
// variables in memory, control flow, errors, POKE, SYS and machine code
// behind a SYS line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_fixture.h"
#include "firmware/basic_helpers.h"

namespace {

using basic_test::Basic;
using basic_test::keywords;
using basic_test::line_bytes;
using basic_test::line_listing;
using basic_test::packed;
using basic_test::token_of;

// PRINT expr shows exactly one row, `shown`.
void expect_printed(Basic& b, const char* expr, const char* shown) {
    std::string cmd = std::string("PRINT ") + expr;
    auto out = b.said(cmd);
    ASSERT_EQ(out.size(), 1u) << cmd;
    EXPECT_EQ(out[0], shown) << cmd;
}

TEST(BasicStart, BannerFreeBytesAndPointers) {
    Basic b;
    ASSERT_TRUE(b.wait_idle(200));
    std::string screen = b.text();
    EXPECT_NE(screen.find("60671 BYTES FREE"), std::string::npos) << screen;
    EXPECT_NE(screen.find("READY."), std::string::npos);
    EXPECT_EQ(b.ram16(0x2B), 0x1001);           // TXTTAB
    EXPECT_EQ(b.ram16(0x2D), 0x1003);           // VARTAB of the empty program
    EXPECT_EQ(b.ram16(0x2F), 0x1003);
    EXPECT_EQ(b.ram16(0x31), 0x1003);
    EXPECT_EQ(b.ram16(0x37), 0xFD00);           // MEMSIZ
    EXPECT_EQ(b.ram16(0x33), 0xFD00);           // FRETOP
    EXPECT_EQ(b.ram(0x1000), 0);
    EXPECT_EQ(b.ram16(0x1001), 0);              // end link
    // the BASIC vectors lead into the BASIC ROM
    for (uint16_t v = 0x0300; v < 0x0312; v += 2) {
        uint16_t target = b.ram16(v);
        EXPECT_TRUE(target >= 0x8000 && target < 0xC000) << std::hex << v << " " << target;
    }
}

TEST(BasicStart, ChrgetInRamReadsTheTextPointer) {
    Basic b;
    // TXTPTR before " 5:" at $3100: CHRGET skips the blank, gives '5' with C=0
    b.poke_text(0x3100, " 5:");
    b.m->mem.ram[0x3B] = 0xFF;
    b.m->mem.ram[0x3C] = 0x30;
    auto r = b.call(0x0473);
    EXPECT_EQ(r.a, '5');
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(b.ram16(0x3B), 0x3101);
    r = b.call(0x0473);                          // ':' ends a statement
    EXPECT_EQ(r.a, ':');
    EXPECT_TRUE(r.zero());
}

TEST(BasicDirect, PrintEvaluatesWithPrecedence) {
    Basic b;
    EXPECT_EQ(b.said("PRINT 2+3*4"), std::vector<std::string>{" 14"});
}

TEST(BasicDirect, NumbersPrintInTheMachinesFormat) {
    // Nine significant digits, a blank or '-' in front, E notation below 0.01
    // and from 1E+09 on, as the machine's BASIC prints them.
    struct Case {
        const char* expr;
        const char* shown;
    } cases[] = {
        {"1/3", " .333333333"},    {"2/3", " .666666667"},      {"-5", "-5"},
        {".1", " .1"},             {"123456789", " 123456789"}, {"1E9", " 1E+09"},
        {".01", " .01"},           {".001", " 1E-03"},          {"2147483648", " 2.14748365E+09"},
        {"-1.5E-10", "-1.5E-10"},  {"4/3*3", " 4"},             {"7/2", " 3.5"},
        {"INT(-1.5)", "-2"},       {"SQR(16)", " 4"},           {"1E3", " 1000"},
        {"NOT 0", "-1"},           {"5 AND 3", " 1"},           {"300 OR 1", " 301"},
        {"1<2", "-1"},             {"2<=1", " 0"},              {"-2*-3", " 6"},
    };
    Basic b;
    for (const Case& c : cases) expect_printed(b, c.expr, c.shown);
}

// Program text with the operator characters + - * / ^ < = > outside quotes
// as their tokens; keywords are written {WORD}.
std::string with_operator_tokens(const std::string& text) {
    std::string out;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && std::string("+-*/^<=>").find(c) != std::string::npos)
            out += std::string("{") + c + "}";
        else
            out += c;
    }
    return out;
}

TEST(BasicDirect, RelationsAfterEveryKindOfOperand) {
    // Each left side below is worth 2 (or "AB"); it is compared with 1, 2 and
    // 3 ("AA", "AB", "AC") by each relation in each spelling BASIC accepts,
    // and the truth values come from comparing the values here.
    struct Left {
        const char* text;
        bool is_string;
    } lefts[] = {
        {"2", false},         {"A", false},        {"(2)", false},    {"{ABS}(-2)", false},
        {"1+1", false},       {"3-1", false},      {"A*1", false},    {"4/2", false},
        {"A^1", false},       {"--2", false},    {"A%+0", false},   {"1+{ABS}(1)", false},
        {"\"AB\"", true},     {"A$", true},        {"\"A\"+\"B\"", true},
    };
    const char* ops[] = {"<", "=", ">", "<=", "=<", ">=", "=>", "<>", "><", "< ="};
    const char* num_right[] = {"1", "2", "3"};
    const char* str_right[] = {"\"AA\"", "\"AB\"", "\"AC\""};
    auto truth = [](const std::string& op, int cmp) {  // cmp: sign of left - right
        bool lt = op.find('<') != std::string::npos, eq = op.find('=') != std::string::npos,
             gt = op.find('>') != std::string::npos;
        return (cmp < 0 && lt) || (cmp == 0 && eq) || (cmp > 0 && gt);
    };
    std::vector<std::pair<uint16_t, std::string>> lines;
    std::vector<std::string> want;
    uint16_t number = 10;
    lines.push_back({number++, "A{=}2:A%{=}2:A${=}\"AB\""});
    for (const Left& l : lefts)
        for (int r = 0; r < 3; ++r) {
            std::string text = "{PRINT}";
            std::string shown;
            for (const char* op : ops) {
                if (text.size() > 7) text += ";";
                text += std::string(l.text) + op + (l.is_string ? str_right[r] : num_right[r]);
                shown += truth(op, 1 - r) ? "-1 " : " 0 ";
            }
            lines.push_back({number++, with_operator_tokens(text)});
            while (shown.back() == ' ') shown.pop_back();
            want.push_back(shown);
        }
    Basic b;
    // a few lines a run, so that the output stays on the screen
    for (size_t first = 1; first < lines.size(); first += 12) {
        std::vector<std::pair<uint16_t, std::string>> part = {lines[0]};
        size_t last = std::min(first + 12, lines.size());
        part.insert(part.end(), lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(last));
        b.enter("SCNCLR");
        b.put_program(part);
        EXPECT_EQ(b.said("RUN", 3000), std::vector<std::string>(want.begin() + static_cast<long>(first - 1),
                                                              want.begin() + static_cast<long>(last - 1)))
            << "lines " << lines[first].first << "-" << lines[last - 1].first;
    }
    // relations bind more tightly than NOT, AND and OR, less than arithmetic
    struct Case {
        const char* expr;
        const char* shown;
    } cases[] = {
        {"NOT 1+1<=2", " 0"},  {"1 AND 1+1<=2", " 1"}, {"0 OR 1+1>=3", " 0"},
        {"(1+1<=2)*3", "-3"},  {"1<2=-1", "-1"},        {"1+1<=3;1+3>=2;1+1<>3", "-1 -1 -1"},
    };
    for (const Case& c : cases) expect_printed(b, c.expr, c.shown);
    // a relation character twice is no relation
    for (const char* twice : {"PRINT 1<<2", "PRINT 1+1==2", "PRINT 1>=>2"})
        EXPECT_EQ(b.said(twice), std::vector<std::string>{"?SYNTAX  ERROR"}) << twice;
}

TEST(BasicProgram, SieveCountsThePrimesBelowAThousand) {
    Basic b;
    b.put_program({
        {10, "N{=}999:{DIM} F(N)"},
        {20, "{FOR} I{=}2 {TO} N:{IF} F(I) {THEN} 40"},
        {30, "C{=}C{+}1:{IF} I{+}I{<}{=}N {THEN} {FOR} J{=}I{+}I {TO} N {STEP} I:F(J){=}1:{NEXT}"},
        {40, "{NEXT}:{PRINT} C"},
    });
    EXPECT_EQ(b.said("RUN", 6000), std::vector<std::string>{" 168"});
}

TEST(BasicDirect, PowerBindsTighterThanUnaryMinus) {
    Basic b;
    b.put_program({{10, "{PRINT} {-}2{^}2;2{^}{-}1;2{^}10;({-}2){^}3;2{^}.5"}});
    EXPECT_EQ(b.said("RUN"), std::vector<std::string>{"-4  .5  1024 -8  1.41421356"});
}

TEST(BasicDirect, PrintSeparatorsAndZones) {
    Basic b;
    EXPECT_EQ(b.said("PRINT \"A\",\"B\";\"C\";1;-2"), std::vector<std::string>{"A         BC 1 -2"});
    EXPECT_EQ(b.said("PRINT TAB(5);\"X\";SPC(3);\"Y\""), std::vector<std::string>{"     X   Y"});
}

TEST(BasicProgram, TypedProgramListsBackAndRuns) {
    const std::vector<std::string> program = {
        "10 FOR I=1 TO 3",
        "20 GOSUB 100",
        "30 NEXT I",
        "40 PRINT \"DONE\"",
        "50 END",
        "100 PRINT \"I=\";I*2",
        "110 RETURN",
    };
    Basic b;
    // typed out of order: storage sorts by line number
    for (int i : {6, 0, 1, 5, 2, 3, 4}) b.enter(program[static_cast<size_t>(i)]);
    EXPECT_EQ(b.said("LIST"), program);
    b.enter("RUN");
    std::vector<std::string> expected = {"I= 2", "I= 4", "I= 6", "DONE"};
    EXPECT_EQ(b.output_of("RUN"), expected);
}

TEST(BasicProgram, LinesAreReplacedDeletedAndListedByRange) {
    Basic b;
    b.enter("10 PRINT 1");
    b.enter("20 PRINT 2");
    b.enter("30 PRINT 3");
    b.enter("20 PRINT \"TWO\"");
    b.enter("30");
    b.enter("5 REM FIRST");
    EXPECT_EQ(b.said("LIST"), (std::vector<std::string>{"5 REM FIRST", "10 PRINT 1", "20 PRINT \"TWO\""}));
    EXPECT_EQ(b.said("LIST 10-"), (std::vector<std::string>{"10 PRINT 1", "20 PRINT \"TWO\""}));
    EXPECT_EQ(b.said("LIST -10"), (std::vector<std::string>{"5 REM FIRST", "10 PRINT 1"}));
    EXPECT_EQ(b.said("LIST 20"), (std::vector<std::string>{"20 PRINT \"TWO\""}));
    b.enter("NEW");
    EXPECT_EQ(b.ram16(0x1001), 0);
    EXPECT_EQ(b.ram16(0x2D), 0x1003);
}

TEST(BasicTokens, TypedLineIsStoredWithTheMachinesTokenValues) {
    Basic b;
    // "?" is PRINT; text in quotes, after REM and in DATA stays as typed
    b.enter("10 IF A<>B THEN ?\"FOR\";LEFT$(X$,2):GOTO 10");
    b.enter("20 DATA PRINT,GOTO:REM TO");
    std::vector<uint8_t> want = line_bytes(10, "{IF} A{<}{>}B {THEN} {PRINT}\"FOR\";{LEFT$}(X$,2):{GOTO} 10");
    std::vector<uint8_t> want2 = line_bytes(20, "{DATA} PRINT,GOTO:{REM} TO");
    uint16_t second = b.ram16(0x1001);
    ASSERT_EQ(second, 0x1001 + 2 + want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(b.ram(static_cast<uint16_t>(0x1003 + i)), want[i]) << i;
    for (size_t i = 0; i < want2.size(); ++i)
        EXPECT_EQ(b.ram(static_cast<uint16_t>(second + 2 + i)), want2[i]) << i;
    EXPECT_EQ(b.ram16(static_cast<uint16_t>(second + 2 + want2.size())), 0);
}

TEST(BasicTokens, EveryTokenOfTheMachineListsAsItsKeyword) {
    // A program as the real machine stores it, each line holding a few
    // tokens, built from the machine's token table; LIST must spell them.
    const auto& k = keywords();
    std::vector<std::pair<uint16_t, std::string>> lines;
    std::vector<std::string> listing;
    uint16_t number = 1000;
    for (size_t i = 0; i < k.size(); i += 3) {
        std::string text;
        for (size_t j = i; j < i + 3 && j < k.size(); ++j) {
            if (k[j] == "^") continue;           // shown as an arrow, checked below
            text += "{" + k[j] + "} ";
        }
        lines.push_back({number, text});
        listing.push_back(line_listing(number, text));
        ++number;
    }
    lines.push_back({2000, "A{=}2{^}3:{PRINT} \"{PRINT}\""});  // power; a token inside quotes
    Basic b;
    b.put_program(lines);
    for (size_t first = 0; first < listing.size(); first += 15) {
        size_t last = std::min(first + 15, listing.size()) - 1;
        std::string cmd = "LIST " + std::to_string(1000 + first) + "-" + std::to_string(1000 + last);
        b.enter(cmd, 3000);
        auto out = b.output_of(cmd);
        std::vector<std::string> want(listing.begin() + static_cast<long>(first), listing.begin() + static_cast<long>(last + 1));
        for (auto& w : want)
            while (!w.empty() && w.back() == ' ') w.pop_back();
        EXPECT_EQ(out, want) << cmd;
    }
    b.enter("LIST 2000");
    int row = -1;
    for (int r = 0; r < 25; ++r)
        if (b.line(r).rfind("2000 ", 0) == 0) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(b.screen(row, 8), 0x1E);          // the up-arrow's screen code
    // inside quotes the byte is not a token: shown as its character
    EXPECT_EQ(b.line(row).substr(0, 8), "2000 A=2");
    EXPECT_EQ(b.line(row).substr(9, 9), "3:PRINT \"");
}

TEST(BasicProgram, RunsMachineCodeBehindASysLine) {
    // 10 SYS 4109, the end link, then code at 4109 ($100D): border = 0,
    // a mark in the screen's last row, back to BASIC.
    Basic b;
    b.put_program({{10, "{SYS}4109"}});
    ASSERT_EQ(b.ram16(0x2D), 0x100D);
    const std::vector<uint8_t> code = {
        0xA9, 0x00, 0x8D, 0x19, 0xFF,   // lda #0; sta $FF19
        0xA9, 0x01, 0x8D, 0xE7, 0x0F,   // lda #1 ('A'); sta $0FE7
        0x60,                           // rts
    };
    for (size_t i = 0; i < code.size(); ++i) b.m->mem.ram[0x100D + i] = code[i];
    b.set_vartab(static_cast<uint16_t>(0x100D + code.size()));  // as a loader sets it
    b.enter("RUN");
    EXPECT_EQ(b.m->ted.reg[0x19] & 0x7F, 0);
    EXPECT_EQ(b.screen(24, 39), 1);
    EXPECT_TRUE(b.wait_idle(10));
    // the loaded code survived RUN's CLR (variables start behind it)
    EXPECT_EQ(b.ram16(0x2D), 0x100D + code.size());
}

TEST(BasicProgram, TextAndStringsUnderTheRomWork) {
    // Program text moved to $8001, under the BASIC ROM: every read of it
    // must reach the RAM there.
    Basic b;
    b.enter("POKE 43,1:POKE 44,128:POKE 32768,0:NEW");
    b.enter("10 FOR I=1 TO 3:A$=A$+CHR$(64+I):NEXT");
    b.enter("20 DATA 7,\"DAT\":READ X,Y$:PRINT A$;X;Y$");
    b.enter("30 GOSUB 50:PRINT \"BACK\":END");
    b.enter("50 PRINT \"SUB\":RETURN");
    EXPECT_EQ(b.ram(0x8005), token_of("FOR"));    // stored in the RAM under the ROM
    EXPECT_EQ(b.said("LIST 20"), std::vector<std::string>{"20 DATA 7,\"DAT\":READ X,Y$:PRINT A$;X;Y$"});
    EXPECT_EQ(b.said("RUN"), (std::vector<std::string>{"ABC 7 DAT", "SUB", "BACK"}));
}

TEST(BasicMachine, PokeChangesTheBorder) {
    Basic b;
    EXPECT_EQ(b.m->ted.reg[0x19] & 0x7F, 0x6E);
    b.enter("POKE 65305,0");
    EXPECT_EQ(b.m->ted.reg[0x19] & 0x7F, 0x00);
    b.enter("POKE 65305,PEEK(65305)+50");
    EXPECT_EQ(b.m->ted.reg[0x19] & 0x7F, 50);
}

TEST(BasicMachine, SysPassesRegistersThroughTheSaveArea) {
    Basic b;
    // $3000: stx $3100; tay (Y = A); ldx #$55; inc $3101; rts
    const std::vector<uint8_t> code = {0x8E, 0x00, 0x31, 0xA8, 0xA2, 0x55, 0xEE, 0x01, 0x31, 0x60};
    for (size_t i = 0; i < code.size(); ++i) b.m->mem.ram[0x3000 + i] = code[i];
    b.enter("POKE 2034,7:POKE 2035,9:SYS 12288");
    EXPECT_EQ(b.ram(0x3100), 9);                 // X came from $07F3
    EXPECT_EQ(b.ram(0x3101), 1);                 // the routine ran once
    EXPECT_EQ(b.said("PRINT PEEK(2036);PEEK(2035)"),
              std::vector<std::string>{" 7  85"});  // Y = A, X = $55 back in $07F4/$07F3
}

TEST(BasicVariables, ValuesSitInTheMachinesVariableFormat) {
    Basic b;
    b.enter("A=1.5:B%=-2:C$=\"HI\":D=-1E-3");
    uint16_t v = b.ram16(0x2D);
    auto var = [&](int n) { return static_cast<uint16_t>(v + 7 * n); };
    // float: name bytes plain
    EXPECT_EQ(b.ram(var(0)), 'A');
    EXPECT_EQ(b.ram(var(0) + 1), 0);
    auto a = packed(1.5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.ram(static_cast<uint16_t>(var(0) + 2 + i)), a[static_cast<size_t>(i)]);
    // integer: both name bytes with bit 7, value high byte first
    EXPECT_EQ(b.ram(var(1)), 'B' | 0x80);
    EXPECT_EQ(b.ram(var(1) + 1), 0x80);
    EXPECT_EQ(b.ram(var(1) + 2), 0xFF);
    EXPECT_EQ(b.ram(var(1) + 3), 0xFE);
    // string: second name byte with bit 7, length and address of the text
    EXPECT_EQ(b.ram(var(2)), 'C');
    EXPECT_EQ(b.ram(var(2) + 1), 0x80);
    EXPECT_EQ(b.ram(var(2) + 2), 2);
    uint16_t text = static_cast<uint16_t>(b.ram(var(2) + 3) | b.ram(var(2) + 4) << 8);
    EXPECT_EQ(b.ram(text), 'H');
    EXPECT_EQ(b.ram(text + 1), 'I');
    EXPECT_GE(text, b.ram16(0x33));              // in the string space
    auto d = packed(-1e-3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.ram(static_cast<uint16_t>(var(3) + 2 + i)), d[static_cast<size_t>(i)]);
    EXPECT_EQ(b.ram16(0x2F), var(4));            // arrays start after them
}

TEST(BasicStrings, FunctionsAndConcatenation) {
    struct Case {
        const char* expr;
        const char* shown;
    } cases[] = {
        {"LEFT$(\"HELLO\",2)+RIGHT$(\"HI\",1)", "HEI"},
        {"MID$(\"HELLO\",2,3);MID$(\"HELLO\",4)", "ELLLO"},
        {"LEN(\"ABC\");ASC(\"A\");CHR$(66)", " 3  65 B"},
        {"STR$(12.5);VAL(\" -3.5E1X\")", " 12.5-35"},
        {"\"AB\"<\"B\";\"A\"=\"A\";\"A\"<\"AB\"", "-1 -1 -1"},
        {"\"B\">\"AB\";\"B\"<\"AB\";\"\"=\"\"", "-1  0 -1"},
        {"HEX$(255);DEC(\"1F\")", "00FF 31"},
        {"INSTR(\"HELLO\",\"L\");INSTR(\"A\",\"B\")", " 3  0"},
        {"ERR$(11)", "SYNTAX"},
    };
    Basic b;
    for (const Case& c : cases) expect_printed(b, c.expr, c.shown);
}

TEST(BasicStrings, GarbageCollectionKeepsEveryStringInUse) {
    // A small string space (top lowered to $2000) filled and refilled many
    // times: every element must still hold what was last put there.
    Basic b;
    b.enter("10 POKE 55,0:POKE 56,32:CLR:DIM A$(20),B(20)");
    b.enter("20 FOR I=1 TO 400:J=INT(RND(1)*21):A$(J)=STR$(I)+\"ABCDEFGHIJKLMNOP\":B(J)=I:NEXT");
    b.enter("25 NV=1:Q=FRE(0)");                 // a new variable moves the arrays
    b.enter("30 E=0:FOR J=0 TO 20:IF B(J)=0 THEN 50");
    b.enter("40 IF A$(J)<>STR$(B(J))+\"ABCDEFGHIJKLMNOP\" THEN E=E+1");
    b.enter("50 NEXT:PRINT \"ERRORS\";E;FRE(0)>0");
    b.enter("RUN", 20000);
    EXPECT_EQ(b.output_of("RUN"), std::vector<std::string>{"ERRORS 0 -1"});
    EXPECT_LT(b.ram16(0x33), 0x2000);             // the strings live below the new top
}

TEST(BasicVariables, ArraysAndIntegersBeyondOneByte) {
    Basic b;
    b.enter("DIM A%(300),B$(2,300):A%(300)=-12345:B$(2,299)=\"Z\"");
    EXPECT_EQ(b.said("PRINT A%(300);B$(2,299);A%(0);B$(1,1)"), std::vector<std::string>{"-12345 Z 0"});
    EXPECT_EQ(b.said("A%(301)=1"), std::vector<std::string>{"?BAD SUBSCRIPT  ERROR"});
    EXPECT_EQ(b.said("A%=40000"), std::vector<std::string>{"?ILLEGAL QUANTITY  ERROR"});
    EXPECT_EQ(b.said("DIM A%(5)"), std::vector<std::string>{"?REDIM'D ARRAY  ERROR"});
}

TEST(BasicMachine, SoundRunsForItsDuration) {
    Basic b;
    b.enter("VOL 8:SOUND 1,800,30");
    const uint8_t* r = b.m->ted.reg;
    EXPECT_EQ(r[0x0E] | (r[0x12] & 3) << 8, 800);
    EXPECT_EQ(r[0x11] & 0x1F, 0x18);             // voice 1 on, volume 8
    b.run(40);                                   // 30 jiffies: half a second
    EXPECT_EQ(r[0x11] & 0x10, 0);
    // a second note on a busy voice waits for the first
    b.type("SOUND 2,600,30:SOUND 2,700,30\n");
    b.run(10);
    EXPECT_EQ(r[0x0F] | (r[0x10] & 3) << 8, 600);
    EXPECT_EQ(r[0x11] & 0x20, 0x20);
    b.run(25);
    EXPECT_EQ(r[0x0F] | (r[0x10] & 3) << 8, 700);
    EXPECT_EQ(r[0x11] & 0x20, 0x20);
    b.run(40);
    EXPECT_EQ(r[0x11] & 0x20, 0);
}

TEST(BasicProgram, ControlFlowStatements) {
    Basic b;
    b.enter("10 FOR I=10 TO 1 STEP -4:PRINT I;:NEXT:PRINT");
    b.enter("20 FOR I=1 TO 3:ON I GOSUB 100,110,120:NEXT:PRINT");
    b.enter("30 IF 1=2 THEN PRINT \"NO\":ELSE PRINT \"ELSE\"");
    b.enter("40 I=0:DO WHILE I<3:I=I+1:PRINT I;:LOOP:PRINT");
    b.enter("50 DO:I=I-1:IF I=1 THEN EXIT");
    b.enter("60 LOOP:PRINT \"EXIT\";I");
    b.enter("70 DEF FNS(X)=X*X+1:PRINT FNS(3);X");
    b.enter("80 RESTORE 200:READ A$,N:PRINT A$;N:END");
    b.enter("100 PRINT \"A\";:RETURN");
    b.enter("110 PRINT \"B\";:RETURN");
    b.enter("120 PRINT \"C\";:RETURN");
    b.enter("190 DATA NOT THIS");
    b.enter("200 DATA \"X,Y\",-7");
    b.enter("RUN", 3000);
    std::vector<std::string> want = {" 10  6  2", "ABC", "ELSE", " 1  2  3", "EXIT 1", " 10  0", "X,Y-7"};
    EXPECT_EQ(b.output_of("RUN"), want);
}

TEST(BasicErrors, MessagesInTheMachinesStyle) {
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"FOO", "?SYNTAX  ERROR"},
        {"PRINT 1/0", "?DIVISION BY ZERO  ERROR"},
        {"X$=1", "?TYPE MISMATCH  ERROR"},
        {"LOAD \"X\",4", "?DEVICE NOT PRESENT  ERROR"},
        {"RETURN", "?RETURN WITHOUT GOSUB  ERROR"},
        {"CONT", "?CAN'T CONTINUE  ERROR"},
        {"PRINT 1E39", "?OVERFLOW  ERROR"},
        {"INPUT A", "?ILLEGAL DIRECT  ERROR"},
        {"SCRATCH", "?MISSING FILE NAME  ERROR"},
        {"HEADER", "?MISSING FILE NAME  ERROR"},
        {"COPY \"A\"", "?MISSING FILE NAME  ERROR"},  // the second name is missing
        {"RENAME \"A\"", "?MISSING FILE NAME  ERROR"},
        {"PRINT ERR$(36)", "BAD DISK"},                   // the last message
    };
    Basic b;
    for (const Case& c : cases) EXPECT_EQ(b.said(c.command), std::vector<std::string>{c.message}) << c.command;
    b.enter("10 GOTO 20");
    EXPECT_EQ(b.said("RUN"), std::vector<std::string>{"?UNDEF'D STATEMENT  ERROR IN 10"});
}

TEST(BasicErrors, TrapCatchesAnErrorAndResumeGoesOn) {
    Basic b;
    b.enter("10 TRAP 100:PRINT 1/0:PRINT \"ON\":END");
    b.enter("100 PRINT ER;EL;ERR$(ER):RESUME NEXT");
    EXPECT_EQ(b.said("RUN"), (std::vector<std::string>{" 20  10 DIVISION BY ZERO", "ON"}));
}

// HELP lists the line of the last error with the statement in which it was
// found flashing (bit 7 of the colour bytes): from the statement's first
// character (after the ':' or the line number) through the character the
// interpreter was looking at when it found the error.
TEST(BasicErrors, HelpFlashesTheStatementWhereTheErrorWasFound) {
    struct Case {
        const char* line;      // as LIST shows it
        const char* flashing;  // the part of it that flashes
    } cases[] = {
        {"10 A=1:PRINT 1/0:B=2", "PRINT 1/0:"},     // the ':' where the division came
        {"10 PRINT 1/0", "PRINT 1/0"},              // first statement, at the line's end
        {"10 A=1:B=(2:C=3", "B=(2:"},               // ')' expected at the ':'
        {"10 X=1:IF X THEN Y=1/0", "IF X THEN Y=1/0"},
        {"10 A$=\"A:B\":C=1/0", "C=1/0"},            // ':' in quotes separates nothing
    };
    Basic b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        b.enter("NEW");
        b.enter(c.line);
        ASSERT_EQ(b.said("RUN").size(), 1u);  // the error message
        auto row_after = [&](const char* command) {
            b.enter("SCNCLR");
            b.enter(command);
            int row = -1;
            for (int r = 0; r < 24; ++r)
                if (b.line(r) == command) row = r + 1;
            return row;
        };
        const int row = row_after("HELP");
        ASSERT_GE(row, 1);
        const std::string shown = b.line(row);
        ASSERT_EQ(shown, c.line);
        const size_t from = shown.find(c.flashing), to = from + std::string(c.flashing).size();
        for (size_t col = 0; col < 40; ++col)
            EXPECT_EQ((b.colour(row, static_cast<int>(col)) & 0x80) != 0, col >= from && col < to) << col;
        for (int col = 0; col < 40; ++col) EXPECT_EQ(b.colour(row + 1, col) & 0x80, 0) << "READY. row";
        // LIST shows the same line without flashing
        const int listed = row_after("LIST");
        ASSERT_GE(listed, 1);
        ASSERT_EQ(b.line(listed), c.line);
        for (int col = 0; col < 40; ++col) EXPECT_EQ(b.colour(listed, col) & 0x80, 0) << col;
    }
    // an error in direct mode has no line: HELP lists nothing
    b.enter("PRINT 1/0");
    EXPECT_EQ(b.said("HELP"), std::vector<std::string>{});
    // RESUME still runs the failed statement again
    b.enter("NEW");
    b.enter("10 TRAP 100:X=0:PRINT 10/X:END");
    b.enter("100 X=2:RESUME");
    EXPECT_EQ(b.said("RUN"), std::vector<std::string>{" 5"});
}

TEST(BasicErrors, RunStopBreaksAndContContinues) {
    Basic b;
    b.enter("10 I=I+1:GOTO 10");
    b.type("RUN\n");
    b.run(30);
    b.tap(fw::kStop);
    ASSERT_TRUE(b.wait_idle(100));
    auto out = b.output_of("RUN");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "BREAK IN 10");
    EXPECT_EQ(b.said("PRINT I>0"), std::vector<std::string>{"-1"});
    b.type("CONT\n");
    b.run(30);
    b.tap(fw::kStop);
    ASSERT_TRUE(b.wait_idle(100));
    EXPECT_EQ(b.output_of("CONT"), std::vector<std::string>{"BREAK IN 10"});
}

TEST(BasicInput, InputAndGetTakeTypedValues) {
    Basic b;
    b.enter("10 INPUT \"NAME\";N$:INPUT A,B:PRINT N$;A+B");
    b.type("RUN\n");
    b.run(20);
    b.type("BOB\n");
    b.run(20);
    b.type("1,2\n");
    ASSERT_TRUE(b.wait_idle(300));
    EXPECT_EQ(b.output_of("RUN"), (std::vector<std::string>{"NAME? BOB", "? 1,2", "BOB 3"}));
    b.enter("20 GETKEY K$:PRINT \"KEY \";K$;ASC(K$)");
    b.type("GOTO 20\n");
    b.run(20);
    b.type("Q");
    ASSERT_TRUE(b.wait_idle(200));
    EXPECT_EQ(b.output_of("GOTO 20"), std::vector<std::string>{"KEY Q 81"});
}

TEST(BasicDisk, SaveLoadDirectoryAndFilesOnDrive8) {
    drive_test::TempDir dir;                     // the PC directory drive 8 serves
    Basic b;
    b.enter("10 PRINT \"ON DISK\"");
    b.enter("20 A=1");
    std::vector<uint8_t> program(b.m->mem.ram + 0x1001, b.m->mem.ram + b.ram16(0x2D));
    b.enter("DSAVE \"PROG\"");
    // the file holds the load address $1001 and the program as it is in RAM
    drive_test::Bytes file = dir.read("PROG.P00");
    ASSERT_GE(file.size(), 26u + 2);
    drive_test::Bytes body(file.begin() + 26, file.end());
    ASSERT_EQ(body.size(), program.size() + 2);
    EXPECT_EQ(body[0], 0x01);
    EXPECT_EQ(body[1], 0x10);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), body.begin() + 2));
    EXPECT_EQ(b.said("VERIFY \"PROG\",8").back(), "OK");
    b.enter("NEW");
    b.enter("DIRECTORY");
    auto listing = b.output_of("DIRECTORY");
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[1].substr(0, 11), "1    \"PROG\"");
    EXPECT_NE(listing[2].find("BLOCKS FREE."), std::string::npos);
    b.enter("DLOAD \"PROG\"");
    EXPECT_EQ(b.ram16(0x2D), 0x1001 + program.size());
    EXPECT_EQ(b.said("RUN"), std::vector<std::string>{"ON DISK"});
    // sequential files: OPEN, PRINT#, INPUT#, CLOSE; SCRATCH and DS$
    b.enter("OPEN 2,8,2,\"SEQ,S,W\":PRINT#2,\"AB\":CLOSE 2");
    b.enter("OPEN 3,8,3,\"SEQ,S,R\":INPUT#3,X$:CLOSE 3");
    EXPECT_EQ(b.said("PRINT X$;LEN(X$)"), std::vector<std::string>{"AB 2"});
    b.type("SCRATCH \"SEQ\"\n");
    b.run(40);
    b.enter("Y");
    EXPECT_EQ(b.said("PRINT DS$"), std::vector<std::string>{"01, FILES SCRATCHED,01,00"});
    EXPECT_FALSE(dir.exists("SEQ.S00"));
    EXPECT_EQ(b.said("DLOAD \"NONE\"").back(), "?FILE NOT FOUND  ERROR");
}

}  // namespace
