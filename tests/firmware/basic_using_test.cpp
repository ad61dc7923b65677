// PRINT USING, PUDEF and RENUMBER of the built-in BASIC, run on the emulated
// machine. The expected outputs are worked out by hand from the BASIC V3.5
// format rules (digit places, point, commas, signs, '$', exponent, string
// fields, asterisks on overflow, the PUDEF symbols) and, for RENUMBER, from
// the line numbers a renumbering gives; a field is followed by a '!' so that
// the blanks it ends with stay visible on the screen row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/basic_helpers.h"

namespace {

using basic_test::Basic;
using basic_test::line_listing;

using Rows = std::vector<std::string>;

// 10 PRINT USING "format";items, run: the rows it printed.
Rows run_using(Basic& b, const std::string& format, const std::string& items) {
    b.put_program({{10, "{PRINT} {USING}\"" + format + "\";" + items}});
    return b.said("RUN");
}

struct UsingCase {
    const char* format;
    const char* items;  // program text, {WORD} for a token
    const char* shown;
};

TEST(BasicUsing, NumbersFollowTheFormatRules) {
    const UsingCase cases[] = {
        // digit places, rounding half away from zero, the zero before the point
        {"##.#!", "{-}.1", "-0.1!"},
        {"##.#!", "1", " 1.0!"},
        {"####!", "{-}100.5", "-101!"},
        {"###.!", "10", " 10.!"},
        {"#.##!", ".005", "0.01!"},
        {"#.#!", "{-}.1", "-.1!"},          // no place left for the zero
        {"#!", "{-}.4", "0!"},              // rounds to 0: no sign
        {"###.##!", "999.999", "******!"},  // rounding carries past the places
        // a number that does not fit: asterisks, the whole field
        {"####!", "{-}1000", "****!"},
        {"##!", "100", "**!"},
        // commas only between digits; an unused one is filler or takes the sign
        {"#,###!", "1234", "1,234!"},
        {"#,###!", "123", "  123!"},
        {"#,###!", "{-}123", " -123!"},
        {"##,###.##!", "1234.5", " 1,234.50!"},
        {"#,###.##!", "{-}1234.5", "********!"},
        // signs: a leading one floats to the number, a trailing one stays
        {"+###!", "5", "  +5!"},
        {"+###!", "{-}5", "  -5!"},
        {"-###!", "5", "   5!"},
        {"###-!", "{-}5", "  5-!"},
        {"###-!", "5", "  5 !"},
        {"###+!", "5", "  5+!"},
        // '$' after a '#' floats, in front it stays, with the sign before it
        {"#$##!", "1", "  $1!"},
        {"##$##!", "{-}12", " -$12!"},
        {"$###.##!", "12.346", "$ 12.35!"},
        {"+$##.##!", "{-}1.5", "-$ 1.50!"},
        // exponent: the digits fill the places before the point
        {"#.##^^^^!", "12345.67", "1.23E+04!"},
        {"##.##^^^^!", "{-}234.56", "-2.35E+02!"},
        {".##^^^^!", ".000123", ".12E-03!"},
        {"#.#^^^^!", "0", "0.0E+00!"},
        {"#.##^^^^!", "9.999", "1.00E+01!"},
        // text around and between the fields
        {"TOTAL ##.## DM", "5", "TOTAL  5.00 DM"},
        {"X = ##", "7", "X =  7"},
        {"A#/", "1;2;3", "A1/A2/A3/"},
        {"## ##!", "1,2", " 1  2!"},
    };
    Basic b;
    for (const UsingCase& c : cases)
        EXPECT_EQ(run_using(b, c.format, c.items), Rows{c.shown}) << c.format << " " << c.items;
}

TEST(BasicUsing, StringFieldsJustifyAndCut) {
    const UsingCase cases[] = {
        {"#####!", "\"CBM\"", "CBM  !"},
        {"##=##!", "\"CBM\"", " CBM !"},
        {"##=#!", "\"CBM\"", "CBM !"},     // an odd blank goes to the right
        {"#>###!", "\"CBM\"", "  CBM!"},
        {"###!", "\"TOOLONG\"", "TOO!"},
        {"#.##!", "\"AB\"", "AB  !"},      // any field takes a string, at its width
        {"##=##/##.#!", "\"X\";2.25", "  X  / 2.3!"},
    };
    Basic b;
    for (const UsingCase& c : cases)
        EXPECT_EQ(run_using(b, c.format, c.items), Rows{c.shown}) << c.format << " " << c.items;
}

TEST(BasicUsing, PudefChangesFillerCommaPointAndDollar) {
    Basic b;
    b.put_program({{10, "{PUDEF}\"*\":{PRINT} {USING}\"#####.##!\";12.5"},
                   {20, "{PUDEF}\" .,\":{PRINT} {USING}\"#,###.##!\";1234.5"},
                   {30, "{PUDEF}\" ,.X\":{PRINT} {USING}\"$##.##!\";5"},
                   {40, "{PUDEF}\" ,.$\":{PRINT} {USING}\"#,###.##!\";1234.5"}});
    EXPECT_EQ(b.said("RUN"), (Rows{"***12.50!", "1.234,50!", "X 5.00!", "1,234.50!"}));
}

TEST(BasicUsing, ChannelsSeparatorsAndErrors) {
    Basic b;
    // PRINT# to the screen as a file; a ';' at the end keeps the line; the
    // format in an array element, which moves when Z is created
    b.put_program({{10, "{OPEN}3,3:{PRINT#}3,{USING}\"##.#!\";1.25:{CLOSE}3"},
                   {20, "{PRINT} {USING}\"##\";5;:{PRINT}\"X\""},
                   {30, "F${=}\"[##]\":{DIM} G$(2):G$(1){=}F$:{PRINT} {USING}G$(1);1;Z;3"}});
    EXPECT_EQ(b.said("RUN"), (Rows{" 1.3!", " 5X", "[ 1][ 0][ 3]"}));
    EXPECT_EQ(run_using(b, "##=##", "5"), Rows{"?TYPE MISMATCH  ERROR IN 10"});
    EXPECT_EQ(run_using(b, "ABC", "1"), (Rows{"ABC", "?ILLEGAL QUANTITY  ERROR IN 10"}));
    // used again and again, a format (here copied from a variable) and the
    // strings give their temporaries and bytes back: only I's 7 bytes go
    b.put_program({{10, "F${=}\"#\":A{=}{FRE}(0):{FOR} I{=}1 {TO} 30:{PRINT} {USING}F$;\"X\";I;:"
                        "{PRINT} {USING}\"#\"{+}\"!\";1;:{NEXT}:{PRINT}:{PRINT} A{-}{FRE}(0)"}});
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "X*1!";
    EXPECT_EQ(b.said("RUN"), (Rows{"X11!X21!X31!X41!X51!X61!X71!X81!X91!X*1!", ten, ten, "", " 7"}));
    // no items: the text of the format up to its first field
    b.put_program({{10, "{PRINT} {USING}\"AB##CD\""}});
    EXPECT_EQ(b.said("RUN"), Rows{"AB"});
}

// ---------------------------------------------------------------------------

using Program = std::vector<std::pair<uint16_t, std::string>>;

Rows listing_of(const Program& p) {
    Rows rows;
    for (const auto& [n, text] : p) rows.push_back(line_listing(n, text));
    return rows;
}

TEST(BasicRenumber, EveryKindOfReferenceFollowsItsLine) {
    const Program before = {
        {5, "{TRAP} 90"},
        {10, "{RESTORE} 80"},
        {20, "{READ} A:{PRINT} \"A\";A"},
        {30, "{ON} A {GOTO} 40, 50"},
        {40, "{PRINT} \"ONE\":{END}"},
        {50, "{GOSUB} 70:{IF} A{=}2 {THEN} 60"},
        {55, "{PRINT} \"NOT HERE\""},
        {60, "{GO} {TO} 100"},
        {70, "{PRINT} \"SUB\":{RETURN}"},
        {80, "{DATA} 2,{GOTO} 10"},
        {90, "{PRINT} \"TRAPPED\":{RESUME} 110"},
        {100, "{IF} A{=}3 {THEN} 40:{ELSE} 105"},
        {105, "Y{=}1{/}0"},
        {110, "{PRINT} \"RESUMED\":A${=}\"{GOTO} 20\":{REM} {GOTO} 30"},
        {120, "{RUN} 130"},
        {130, "{END}"},
    };
    // new numbers 10000, 11000, ...: two-digit references become five digits
    const Program after = {
        {10000, "{TRAP} 20000"},
        {11000, "{RESTORE} 19000"},
        {12000, "{READ} A:{PRINT} \"A\";A"},
        {13000, "{ON} A {GOTO} 14000, 15000"},
        {14000, "{PRINT} \"ONE\":{END}"},
        {15000, "{GOSUB} 18000:{IF} A{=}2 {THEN} 17000"},
        {16000, "{PRINT} \"NOT HERE\""},
        {17000, "{GO} {TO} 21000"},
        {18000, "{PRINT} \"SUB\":{RETURN}"},
        {19000, "{DATA} 2,{GOTO} 10"},
        {20000, "{PRINT} \"TRAPPED\":{RESUME} 23000"},
        {21000, "{IF} A{=}3 {THEN} 14000:{ELSE} 22000"},
        {22000, "Y{=}1{/}0"},
        {23000, "{PRINT} \"RESUMED\":A${=}\"{GOTO} 20\":{REM} {GOTO} 30"},
        {24000, "{RUN} 25000"},
        {25000, "{END}"},
    };
    Basic b;
    b.put_program(before);
    const Rows run_before = b.said("RUN");
    EXPECT_EQ(run_before, (Rows{"A 2", "SUB", "TRAPPED", "RESUMED"}));
    EXPECT_TRUE(b.said("RENUMBER 10000,1000").empty());
    b.enter("SCNCLR");
    // the bytes in memory are those of the program typed with the new numbers
    Basic typed;
    typed.put_program(after);
    const uint16_t end = typed.ram16(0x2D);
    EXPECT_EQ(b.ram16(0x2D), end);
    for (uint16_t a = 0x1001; a < end; ++a) ASSERT_EQ(b.ram(a), typed.ram(a)) << std::hex << a;
    // (the listing shows the quoted token as its raw byte: compare the rest)
    Rows shown = b.said("LIST 10000-22000");
    Rows want = listing_of(after);
    want.resize(13);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(b.said("RUN"), run_before);
}

TEST(BasicRenumber, OldStartKeepsTheLinesBefore) {
    Basic b;
    b.put_program({{10, "{GOTO} 110"}, {20, "{GOSUB} 100:{GOTO} 10"}, {100, "{RETURN}"}, {110, "{GOTO} 20"}});
    b.enter("RENUMBER 200,5,100");
    EXPECT_EQ(b.said("LIST"), (Rows{"10 GOTO 205", "20 GOSUB 200:GOTO 10", "200 RETURN", "205 GOTO 20"}));
    b.enter("RENUMBER");  // defaults: 10, 10, the first line
    EXPECT_EQ(b.said("LIST"), (Rows{"10 GOTO 40", "20 GOSUB 30:GOTO 10", "30 RETURN", "40 GOTO 20"}));
    b.enter("NEW");
    EXPECT_TRUE(b.said("RENUMBER").empty());
    // a number above 63999 is not a line: it stays as it is
    b.put_program({{1, "{GOTO} 99999"}, {2, "{GOTO} 1"}});
    b.enter("RENUMBER 100,100");
    EXPECT_EQ(b.said("LIST"), (Rows{"100 GOTO 99999", "200 GOTO 100"}));
}

TEST(BasicRenumber, RefusalsLeaveTheProgramAsItWas) {
    const Program program = {{10, "{GOTO} 20"}, {20, "{GOTO} 10"}, {100, "{PRINT} 1"}};
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"RENUMBER 10,0", "?ILLEGAL QUANTITY  ERROR"},
        {"RENUMBER 15,10,100", "?ILLEGAL QUANTITY  ERROR"},  // would pass line 20
        {"RENUMBER 63990,5", "?ILLEGAL QUANTITY  ERROR"},    // 64000 and more
        {"RENUMBER 1,2,3,4", "?SYNTAX  ERROR"},
        {"RENUMBER X", "?SYNTAX  ERROR"},
    };
    Basic b;
    for (const Case& c : cases) {
        b.put_program(program);
        EXPECT_EQ(b.said(c.command), Rows{c.message}) << c.command;
        EXPECT_EQ(b.said("LIST"), listing_of(program)) << c.command;
    }
    // a reference to a missing line: nothing changes, the error names the line
    b.put_program({{10, "{PRINT} 1"}, {20, "{GOTO} 15"}});
    EXPECT_EQ(b.said("RENUMBER"), Rows{"?UNDEF'D STATEMENT  ERROR IN 20"});
    EXPECT_EQ(b.said("LIST"), (Rows{"10 PRINT 1", "20 GOTO 15"}));
    // not in a program
    b.put_program({{10, "{RENUMBER}"}});
    EXPECT_EQ(b.said("RUN"), Rows{"?DIRECT MODE ONLY  ERROR IN 10"});
    // a line that would pass 255 bytes
    std::string many = "{ON} A {GOTO} 1";
    for (int i = 0; i < 60; ++i) many += ",1";
    b.put_program({{1, many}});
    EXPECT_EQ(b.said("RENUMBER 10000"), Rows{"?STRING TOO LONG  ERROR IN 1"});
    EXPECT_EQ(b.ram16(0x1003), 1);
}

TEST(BasicRenumber, MemoryForTheTableAndTheGrowth) {
    // Two lines referring to each other, renumbered 1, 2 -> 10000, 20000:
    // the table takes 4 bytes a line (old and new number), the text grows by
    // 8 bytes.
    for (int spare : {15, 16}) {
        Basic b;
        b.put_program({{1, "{GOTO} 2"}, {2, "{GOTO} 1"}});
        const uint16_t end = b.ram16(0x2D);
        const uint16_t top = static_cast<uint16_t>(end + spare);
        b.m->mem.ram[0x37] = static_cast<uint8_t>(top);
        b.m->mem.ram[0x38] = static_cast<uint8_t>(top >> 8);
        Rows out = b.said("RENUMBER 10000,10000");
        if (spare == 15) {
            EXPECT_EQ(out, Rows{"?OUT OF MEMORY  ERROR"});
            EXPECT_EQ(b.said("LIST"), (Rows{"1 GOTO 2", "2 GOTO 1"}));
        } else {
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(b.said("LIST"), (Rows{"10000 GOTO 20000", "20000 GOTO 10000"}));
            EXPECT_EQ(b.ram16(0x2D), end + 8);
        }
    }
}

}  // namespace
