// Command interpreter: normalisation, parameters, the memory, register and
// file commands, and their error forms.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "host/files.h"
#include "monitor/monitor_internal.h"
#include "monitor_fixture.h"

namespace {

// Rows are compared whole with this text, so a change of wording in the monitor's hint has to be
// made here too.
constexpr char kHint[] = "Enter ? for commands list and ! for immediate exit from the emulator";

TEST(Normalise, BlanksSurviveOnlyAsSeparators) {
    // The cases pin down where a blank becomes a comma: between two parameters, as in D 1000 1200,
    // but not after the command letters (GL AA gives GLAA) nor beside a comma already typed (H 77,
    // 17 gives H77,17). In S800 A D 24 the single letters are hex parameters, so each keeps its
    // separator.
    struct Case {
        const char* typed;
        const char* normalised;
    } cases[] = {
        {"D 1000 1200", "D1000,1200"},
        {"GL AA", "GLAA"},
        {"H 77, 17", "H77,17"},
        {"LDA #$12", "LDA#$12"},
        {"c1000 l200 2000", "C1000,L200,2000"},   // before L too; letters upper case
        {"e100 12 56 ae", "E100,12,56,AE"},
        {"  d  ", "D"},                            // leading and trailing blanks
        {"D1000 ", "D1000"},                       // a blank at the end is dropped
        {"N EXTRA.PRG", "NEXTRA.PRG"},
        {"BNE $1000", "BNE$1000"},
        {"JMP ($10FF)", "JMP($10FF)"},
        {"S800 A D 24", "S800,A,D,24"},
    };
    for (const Case& c : cases) {
        char out[kMonitorLineMax + 1];
        normalise_line(c.typed, out);
        EXPECT_STREQ(out, c.normalised) << "typed: " << c.typed;
    }
}

TEST_F(MonitorTest, EntryShowsTheHintAndABlankLineRepeatsIt) {
    run("     \n");
    std::vector<std::string> r = rows();
    EXPECT_EQ(r[0], kHint);
    // The five typed blanks do not show in the row text, so the prompt row reads as a bare dash.
    EXPECT_EQ(r[1], "-");
    EXPECT_EQ(r[2], kHint);
    EXPECT_EQ(host.text.rows, 50) << "the Monitor starts with 50 lines";
}

TEST_F(MonitorTest, QuittingKeepsALockedShiftDown) {
    keyboard_set_lock_state(m, kLockShift);
    run("Q\n");
    EXPECT_FALSE(m.frontend_active);
    // The matrix is active low: the key number divided by 8 picks the byte, its low three bits
    // pick the bit, and a clear bit means a held key. Leaving with Q must not set the Shift bit
    // again while the lock is on.
    EXPECT_FALSE(m.keyboard.matrix[kMatrixShift >> 3] & (1u << (kMatrixShift & 7)));
}

TEST_F(MonitorTest, ParameterErrorsPrintTheCaretLineAndChangeNothing) {
    poke(0x1000, {0x11, 0x22});
    const char* bad[] = {
        "D1000,0FFF",      // end below start
        "D,1000",          // empty first parameter
        "D1000,",          // comma at the end
        "D1000,,1010",     // two commas
        "D10000",          // five digits
        "DL",              // L without digits
        "D1000,1010,1020", // too many
        "DG",              // not a hex digit
        "H1",
        "H1,2,3",
        "N A,B",
        "E",
        "E1000,123",       // a byte of three digits
        "F1000,1010",      // no data byte
        "C1000,L,2000",
        "M1000,1001",
        "S1000,1001",
        "U1000,0FFF",
        "GLX",
        "P1,2",            // two parameters without "="
        "T=1,2,3",
    };
    std::string lines;
    // The bad lines share one session, and each is looked up later by its own text, so every entry
    // in the list has to be different.
    for (const char* b : bad) lines += std::string(b) + "\n";
    run(lines);
    for (const char* b : bad) {
        std::vector<std::string> out = output_of(b);
        ASSERT_EQ(out.size(), 1u) << b;
        // The caret stands in column 2 whatever the fault is: D10000 and T=1,2,3 print the same
        // line, so it does not point at the wrong parameter.
        EXPECT_EQ(out[0], "  ^ ERROR") << b;
    }
    // E, F and M above all name $1000, so a command that acted before it had checked its
    // parameters could show up in these two bytes.
    EXPECT_EQ(m.mem.ram[0x1000], 0x11);
    EXPECT_EQ(m.mem.ram[0x1001], 0x22);
    EXPECT_EQ(m.cpu.PC, 0x2000);
}

TEST_F(MonitorTest, DumpStartsAtPcAndContinues) {
    // Each byte equals its offset from $2000, so the expected hex columns and glyph codes can be
    // read off the address. 128 bytes cover two dumps of 64.
    for (int i = 0; i < 128; ++i) m.mem.ram[0x2000 + i] = static_cast<uint8_t>(i);
    run("D\nD\n");
    // The second argument picks among equal command lines: 0 is the first D typed, 1 the second.
    std::vector<std::string> first = output_of("D", 0);
    // A dump without parameters gives 8 rows of 8 bytes. In a row, 4 address digits, 2 blanks and
    // 8 two-digit bytes with 7 blanks between them make the 29 characters compared below; the
    // glyphs start at column 32.
    ASSERT_EQ(first.size(), 8u);
    // Hex columns; the characters from column 32 are the bytes' own glyphs.
    EXPECT_EQ(first[0].substr(0, 29), "2000  00 01 02 03 04 05 06 07");
    EXPECT_EQ(first[7].substr(0, 29), "2038  38 39 3A 3B 3C 3D 3E 3F");
    std::vector<std::string> second = output_of("D", 1);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[0].substr(0, 29), "2040  40 41 42 43 44 45 46 47");
    // Two dumps of $40 bytes from $2000 leave the next address at $2080.
    EXPECT_EQ(m.monitor.dump_address, 0x2080);
    // Find the first dump row on screen and check its character cells.
    int row = -1;
    for (int r = 0; r < host.text.rows; ++r)
        if (text_row(host.text, r).rfind("2000  00", 0) == 0) row = r;
    ASSERT_GE(row, 0);
    for (int i = 0; i < 8; ++i) {
        // The cells are read directly because codes 0 to 7 are control characters, and what counts
        // is the code stored in the cell.
        EXPECT_EQ(text_char_at(host.text, row, 32 + i), i) << "control codes show as glyphs";
        EXPECT_EQ(text_attr_at(host.text, row, 32 + i), 0x70);
    }
    // $70 is the normal attribute $07 with foreground and background swapped; column 31 still
    // being $07 shows that the highlight starts exactly at the first glyph.
    EXPECT_EQ(text_attr_at(host.text, row, 31), 0x07);
}

TEST_F(MonitorTest, DumpRangesAndLengths) {
    run("DFFF8\nD1000,L3\nDL2\n");
    std::vector<std::string> top = output_of("DFFF8");
    // Only $FFF8-$FFFF, 8 of the 64 bytes, lie below the top, which makes one row. The dump does
    // not go on at $0000.
    ASSERT_EQ(top.size(), 1u) << "64 bytes clipped at $FFFF";
    EXPECT_EQ(top[0].rfind("FFF8 ", 0), 0u);
    std::vector<std::string> three = output_of("D1000,L3");
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].substr(0, 14), "1000  00 00 00");
    EXPECT_EQ(three[0].size(), 35u) << "3 bytes in hex, then their characters at columns 32-34";
    std::vector<std::string> two = output_of("DL2");
    ASSERT_EQ(two.size(), 1u);
    // L3 from $1000 covers $1000-$1002, so the next dump begins at $1003.
    EXPECT_EQ(two[0].substr(0, 11), "1003  00 00") << "DL continues at dump_address";
}

// A host whose event pump reports one Ctrl-Break press.
class BreakingHost : public HeadlessHost {
public:
    // Each poll presses Ctrl-Break anew, so a second command in the same session is broken off
    // like the first.
    void poll_events(Machine& m) override { keyboard_ctrl_break(m); }
};

TEST(MonitorBreak, CtrlBreakEndsTheDumpAfterTheLineAndKeepsTheAddress) {
    auto m = std::make_unique<Machine>();
    machine_power_on(*m);
    m->cpu.PC = 0x3000;
    BreakingHost host;
    std::string error;
    ASSERT_TRUE(host.typist().add("D\nU\n", 1000, error)) << error;
    // The monitor may be left through a LoopJump exception. Catching it here lets the test go on
    // to read the screen and the addresses, since machine and host live outside the try block.
    try {
        run_monitor(*m, host);
    } catch (const LoopJump&) {
    }
    std::string s = text_dump(host.text);
    EXPECT_NE(s.find("3000  00 00"), std::string::npos);
    EXPECT_EQ(s.find("3008  00 00"), std::string::npos) << s;
    // The broken-off D has printed its row but not moved its address, so another D would show
    // $3000 again. U differs: it has already stepped over the one-byte instruction at $3000.
    EXPECT_EQ(m->monitor.dump_address, 0x3000);
    EXPECT_EQ(m->monitor.list_address, 0x3001) << "U stops after its first line";
}

// C and S list up to 65536 lines: Ctrl-Break ends them after the current
// line, as it does D and U.
TEST(MonitorBreak, CtrlBreakEndsCompareAndSearchAfterTheLine) {
    struct Case {
        const char* line;
        const char* first;
        const char* second;
    } cases[] = {
        {"C1000,1FFF,3000\n", "1000  EA  00  3000", "1001  EA  00  3001"},
        {"S1000,1FFF,EA\n", "1000", "1001"},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<Machine>();
        machine_power_on(*m);
        // With $EA throughout the first block and $00 throughout the second, every address is a
        // hit for both C and S. Each would list 4096 lines if the break did not stop it.
        for (uint32_t a = 0x1000; a < 0x2000; ++a) m->mem.ram[a] = 0xEA;
        for (uint32_t a = 0x3000; a < 0x4000; ++a) m->mem.ram[a] = 0x00;
        BreakingHost host;
        std::string error;
        ASSERT_TRUE(host.typist().add(c.line, 1000, error)) << error;
        try {
            run_monitor(*m, host);
        } catch (const LoopJump&) {
        }
        std::vector<std::string> rows;
        for (int r = 0; r < host.text.rows; ++r) rows.push_back(text_row(host.text, r));
        // Whole rows are compared because S prints bare addresses, and 1000 also occurs inside the
        // typed command itself.
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.first), rows.end()) << c.line << text_dump(host.text);
        EXPECT_EQ(std::find(rows.begin(), rows.end(), c.second), rows.end()) << c.line << text_dump(host.text);
    }
}

TEST_F(MonitorTest, FillWrapsAroundTheWholeSpace) {
    run("F1000,0FFF,11,22\n");
    // An end below the start is an error for D but not for F: $1000 to $0FFF is taken as all 65536
    // addresses, running through $FFFF to $0000.
    ASSERT_EQ(output_of("F1000,0FFF,11,22").size(), 0u);
    // Every address is written once, the pattern starting at $1000 and
    // ending at $0FFF; the I/O pages take their writes elsewhere.
    for (uint32_t a = 2; a < 0xFD00; ++a) {
        // The distance from $1000, taken modulo 65536, tells which pattern byte is due. For $0FFF
        // it is $FFFF, which is odd, so $22 is expected there.
        uint8_t want = ((a - 0x1000) & 0xFFFF) % 2 ? 0x22 : 0x11;
        ASSERT_EQ(m.mem.ram[a], want) << std::hex << a;
    }
}

TEST_F(MonitorTest, SearchTestsEveryStartAndMatchesMayReachPastTheEnd) {
    // The ROM would cover RAM from $8000 up, hiding the pattern at $C000 and the last byte of the
    // one that starts at $7FFE.
    set_rom_visible(m, false);
    poke(0x1000, {0xEA, 0xEA, 0xEA});
    poke(0x1010, {0xEA});
    poke(0x7FFE, {0xEA, 0xEA, 0xEA});
    poke(0xC000, {0xEA, 0xEA, 0xEA});
    run("S1000,1000,EA\nS1000,1010,EA,EA\nS1000 L0 EA EA EA\n");
    EXPECT_EQ(output_of("S1000,1000,EA"), (std::vector<std::string>{"1000"}));
    // $1002 and $1010 also hold $EA but have no second $EA after them, so they are tested and
    // rejected.
    EXPECT_EQ(output_of("S1000,1010,EA,EA"), (std::vector<std::string>{"1000", "1001"}));
    EXPECT_EQ(output_of("S1000 L0 EA EA EA"), (std::vector<std::string>{"1000", "7FFE", "C000"}))
        << "L0: all 65536 starts, around the top";
}

TEST_F(MonitorTest, EnterShowsTheByteAndTakesOne) {
    poke(0x0100, {0x5A});
    // E with an address alone takes the next line as its answer: one digit is enough (7 stores
    // $07), an empty line keeps the byte, and three digits are refused without a write. E with
    // data bytes stores them at once and asks nothing.
    run("E100\n7\nE101\n\nE102\n123\nE200,12,56,AE\n");
    std::vector<std::string> r = rows();
    // The answer is typed on the same row as the prompt, so the 7 follows the old value and its
    // dot.
    EXPECT_EQ(output_of("E100"), (std::vector<std::string>{"0100  5A.7"}));
    EXPECT_EQ(m.mem.ram[0x100], 0x07);
    EXPECT_EQ(output_of("E101"), (std::vector<std::string>{"0101  00."}));
    EXPECT_EQ(output_of("E102"), (std::vector<std::string>{"0102  00.123", "  ^ ERROR"}));
    EXPECT_EQ(m.mem.ram[0x102], 0x00);
    EXPECT_EQ(m.mem.ram[0x200], 0x12);
    EXPECT_EQ(m.mem.ram[0x201], 0x56);
    EXPECT_EQ(m.mem.ram[0x202], 0xAE);
}

TEST_F(MonitorTest, HexCompareAndMove) {
    poke(0x1000, {1, 2, 3, 4});
    poke(0x2000, {1, 9, 3, 8});
    poke(0x3000, {0xAA, 0xBB, 0xCC, 0xDD});
    run("H 77, 17\nH1,2\nC1000 L4 2000\nM3000,3003,3001\n");
    // H prints the sum and then the difference, both in 16 bits: $77+$17 is $8E and $77-$17 is
    // $60. In the next check 1-2 wraps to $FFFF.
    EXPECT_EQ(output_of("H 77, 17"), (std::vector<std::string>{"008E  0060"}));
    EXPECT_EQ(output_of("H1,2"), (std::vector<std::string>{"0003  FFFF"}));
    EXPECT_EQ(output_of("C1000 L4 2000"),
              (std::vector<std::string>{"1001  02  09  2001", "1003  04  08  2003"}));
    // A move up over itself repeats the first byte.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.mem.ram[0x3000 + i], 0xAA) << i;
}

TEST_F(MonitorTest, RegisterLineAndEdits) {
    m.cpu.A = 0x01;
    m.cpu.X = 0x02;
    m.cpu.Y = 0x03;
    m.cpu.S = 0xF0;
    m.cpu.P = 0x81;  // N and C; bit 5 shows as 1 anyway
    poke(0x2000, {0xA9, 0x12});
    // SP takes at most two digits, so 1FF is refused and S keeps $F0; PC and SR accept their
    // values. The unknown name QQ fails at once, without asking for a value.
    run("R\nR SP\n1FF\nR PC\n1000\nR SR\n0\nR QQ\nR\n");
    std::vector<std::string> out = output_of("R");
    ASSERT_EQ(out.size(), 2u);
    char want[128];
    // The raster figures are taken after the run, so they match only as long as the commands leave
    // the TED where the first R found it. The cast keeps the second POS figure at two digits
    // should the subtraction go below zero.
    std::snprintf(want, sizeof want,
                  "PC=2000  AC=01  XR=02  YR=03  SP=F0  SR=81  S-1----C LINE=%03X POS=%02X/%02X 2CPU=%X",
                  m.ted.RASTER, m.ted.HPOS, static_cast<uint8_t>(read_byte(m, 0xFF1E) - 2 * m.cpu.slot_mode),
                  m.cpu.slot_mode & 0xF);
    // SR prints P as stored, $81, while the flag column shows bit 5 as 1 even though it is clear.
    EXPECT_EQ(out[0], want);
    EXPECT_EQ(out[1], "2000 A912   LDA     #$12");
    EXPECT_EQ(output_of("R SP"), (std::vector<std::string>{":1FF", " ^ ERROR"}));
    EXPECT_EQ(m.cpu.S, 0xF0);
    EXPECT_EQ(m.cpu.PC, 0x1000);
    EXPECT_EQ(m.cpu.P, 0x20) << "a register edit sets bit 5";
    EXPECT_EQ(output_of("R QQ"), (std::vector<std::string>{" ^ ERROR"}));
    EXPECT_EQ(m.monitor.list_address, 0x1000) << "the register line sets list_address";
}

TEST_F(MonitorTest, HelpTextIsComplete) {
    run("?\n");
    std::vector<std::string> out = output_of("?");
    // The blank rows at 23 and 27 count towards the 28.
    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(out[0], "Help           ?");
    EXPECT_EQ(out[7], "Go Line        GL line#                              (ex: GL AA)");
    EXPECT_EQ(out[21], "cYcle of TED   Y [number]                      (ex: Y)");
    EXPECT_EQ(out[22], "Zoom on/off    Z");
    EXPECT_EQ(out[23], "");
    EXPECT_EQ(out[24], "Range is either: <START ADDRESS>,<END ADDRESS> or <START ADDRESS>,L<LENGTH>");
    EXPECT_EQ(out[26], "T command hides interrupts");
    EXPECT_EQ(out[27], "");
}

TEST_F(MonitorTest, ZoomKeepsTheLastLinesAndSurvivesLeaving) {
    std::string lines;
    // The decimal digits of i are read as hex, so i = 18 sends H18,0 and prints 0018 twice, as sum
    // and as difference.
    for (int i = 0; i < 19; ++i) lines += "H" + std::to_string(i) + ",0\n";
    run(lines + "Z\n");
    // 1 hint + 19 x 2 rows + "-Z" = row 40 holds the cursor's prompt.
    EXPECT_EQ(host.text.rows, 25);
    EXPECT_EQ(m.monitor.zoom, 1);
    // Going from 50 to 25 rows drops the top 16: the cursor moves from row 40 to 24, the typed -Z
    // from 39 to 23 and the last H result from 38 to 22.
    EXPECT_EQ(host.text.cursor_row, 24);
    EXPECT_EQ(text_row(host.text, 23), "-Z");
    EXPECT_EQ(text_row(host.text, 22), "0018  0018");
    // Z toggles, so this run returns to 50 lines and the next one goes back to 25. The last run
    // types no Z and must still find 25.
    run("Z\nQ\n");
    EXPECT_EQ(m.monitor.zoom, 0);
    run("Z\nQ\n");
    run("\n");
    EXPECT_EQ(host.text.rows, 25) << "the choice survives leaving the Monitor";
}

class MonitorFileTest : public MonitorTest {
protected:
    // mkdtemp writes the final name over the X's, so this has to be a writable array; the other
    // members build their paths from it.
    char dir_[64] = "/tmp/tedbox-monitor-XXXXXX";
    void SetUp() override {
        MonitorTest::SetUp();
        ASSERT_NE(mkdtemp(dir_), nullptr);
        ASSERT_TRUE(files_init(host_files(), dir_));
    }
    void TearDown() override {
        // Files are closed first, while their directory still exists.
        files_close_all(host_files());
        std::string cmd = std::string("rm -rf ") + dir_;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const char* name) const { return std::string(dir_) + "/" + name; }
    // A missing file gives an empty vector, just like an empty one, so this cannot tell whether a
    // file was created.
    std::vector<uint8_t> file(const char* name) const {
        std::ifstream f(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    void write_file(const char* name, const std::vector<uint8_t>& bytes) const {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(MonitorFileTest, WriteWithAndWithoutTheAddress) {
    // The factor 7 is odd, so values repeat only after 256 bytes and a write shifted by one
    // address would be noticed.
    for (int a = 0x1000; a < 0x3000; ++a) m.mem.ram[a] = static_cast<uint8_t>(a * 7);
    run("N OUT.PRG\nW1001,3000\nN RAW.BIN\nW1001,L10,1\n");
    // W leaves out its end address: $1001-$2FFF is $1FFF bytes, and the two bytes of the load
    // address, low byte first, make $2001. With 1 as third parameter those two are left off, so
    // L10 writes exactly $10 bytes.
    EXPECT_EQ(output_of("W1001,3000"), (std::vector<std::string>{"Writing 2001 byte(s)"}));
    std::vector<uint8_t> prg = file("OUT.PRG");
    ASSERT_EQ(prg.size(), 2u + 0x1FFF);
    EXPECT_EQ(prg[0], 0x01);
    EXPECT_EQ(prg[1], 0x10);
    for (size_t i = 2; i < prg.size(); ++i) ASSERT_EQ(prg[i], m.mem.ram[0x1001 + i - 2]) << i;
    EXPECT_EQ(output_of("W1001,L10,1"), (std::vector<std::string>{"Writing 0010 byte(s)"}));
    std::vector<uint8_t> raw = file("RAW.BIN");
    ASSERT_EQ(raw.size(), 16u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(raw[i], m.mem.ram[0x1001 + i]);
}

TEST_F(MonitorFileTest, WriteErrorsLeaveTheFileAsItWas) {
    // A mistyped W must not cut an existing file: the parameters are checked
    // before the file is created.
    const std::vector<uint8_t> old = {1, 2, 3};
    write_file("A.BIN", old);
    write_file("B.BIN", old);
    run("N A.BIN\nW1000,0FFF\nW1000,1010,G\nW1000,1010,10\nN B.BIN\nW1000\nN C.BIN\nW1000,1010,2,3\n");
    EXPECT_EQ(output_of("W1000,0FFF"), (std::vector<std::string>{"  ^ ERROR"}));
    // A third parameter that is not accepted gives a file error instead of the caret line, which
    // is kept for bad ranges and wrong parameter counts.
    EXPECT_EQ(output_of("W1000,1010,G"), (std::vector<std::string>{"File access error"}));
    EXPECT_EQ(output_of("W1000,1010,10"), (std::vector<std::string>{"File access error"}));
    EXPECT_EQ(file("A.BIN"), old);
    EXPECT_EQ(output_of("W1000"), (std::vector<std::string>{"  ^ ERROR"}));
    EXPECT_EQ(file("B.BIN"), old);
    EXPECT_EQ(output_of("W1000,1010,2,3"), (std::vector<std::string>{"  ^ ERROR"}));
    EXPECT_EQ(access(path("C.BIN").c_str(), F_OK), -1) << "a wrong parameter count creates nothing";
}

TEST_F(MonitorFileTest, WriteStopsAtTheEndOfRam) {
    for (int a = 0xFFF0; a < 0x10000; ++a) m.mem.ram[a] = static_cast<uint8_t>(a);
    run("N TOP.BIN\nWFFF0,L20\n");
    // L20 would run to $1000F, but only the 16 bytes up to $FFFF exist; with the two address bytes
    // that makes $12. The last file byte, index 17, is therefore the one from $FFFF.
    EXPECT_EQ(output_of("WFFF0,L20"), (std::vector<std::string>{"Writing 0012 byte(s)"}));
    std::vector<uint8_t> f = file("TOP.BIN");
    ASSERT_EQ(f.size(), 18u);
    EXPECT_EQ(f[17], 0xFF);
}

TEST_F(MonitorFileTest, LoadWithTheFileAddressOrAGivenOne) {
    write_file("ONE.PRG", {0x00, 0x30, 0x99});
    write_file("TWO.BIN", {0x41, 0x42});
    // A plain L takes the first two bytes as the address, here $3000, and loads the rest. L 0800
    // treats the whole file as data, so $41 itself lands at $0800.
    run("N ONE.PRG\nL\nN TWO.BIN\nL 0800\nN NONE.PRG\nL\n");
    EXPECT_EQ(m.mem.ram[0x3000], 0x99);
    EXPECT_EQ(m.mem.ram[0x3001], 0x00);
    EXPECT_EQ(m.mem.ram[0x0800], 0x41);
    EXPECT_EQ(m.mem.ram[0x0801], 0x42);
    // Index 1 is the second plain L; L 0800 is a different line and is not counted.
    EXPECT_EQ(output_of("L", 1), (std::vector<std::string>{"File not found"}));
}

TEST_F(MonitorFileTest, LoadErrorsAndTheTopOfRam) {
    write_file("BIG.BIN", std::vector<uint8_t>(0x10000, 0x55));
    // One byte is too short to hold a load address.
    write_file("SHORT.PRG", {0x00});
    std::vector<uint8_t> over = {0xFE, 0xFF, 1, 2, 3, 4};
    write_file("OVER.PRG", over);
    m.mem.ram[0x0002] = 0x77;
    run("N BIG.BIN\nL 1000\nN SHORT.PRG\nL\nN OVER.PRG\nL\n");
    EXPECT_EQ(output_of("L 1000"), (std::vector<std::string>{"File read error"}));
    // The 65536-byte file is refused as a whole, with nothing stored at $1000, whereas OVER.PRG is
    // loaded as far as it fits.
    EXPECT_EQ(m.mem.ram[0x1000], 0x00);
    EXPECT_EQ(output_of("L", 0), (std::vector<std::string>{"File read error"}));
    // The bytes that do not fit below $10000 are not loaded anywhere.
    EXPECT_EQ(m.mem.ram[0xFFFE], 1);
    EXPECT_EQ(m.mem.ram[0xFFFF], 2);
    EXPECT_EQ(m.mem.ram[0x0002], 0x77);
    // A load cut off at the top of RAM prints no message.
    EXPECT_EQ(output_of("L", 1).size(), 0u);
}

TEST_F(MonitorTest, LineEditingAndHistory) {
    // "H1,2" typed as "H1,3", Backspace, "2"; then Left twice and an insert;
    // then Up recalls the last line.
    const uint8_t left_make = 0x4B, left_break = 0xCB, up_make = 0x48, up_break = 0xC8;
    type("H1,3\b2\n");
    type("H5,");
    // After H5, the cursor stands behind the comma. Two Lefts put it on the 5, and the 1 is
    // inserted before it, giving H15, on Enter. Each break code is its make code plus $80.
    host.schedule_key(2000000, left_make);
    host.schedule_key(2000000, left_break);
    host.schedule_key(2000000, left_make);
    host.schedule_key(2000000, left_break);
    host.schedule_key(2000000, 0x02);  // "1"
    host.schedule_key(2000000, 0x82);
    host.schedule_key(2000000, 0x1C);  // Enter
    host.schedule_key(2000000, 0x9C);
    // The later time puts Up after the Enter above, so H15, is already in the history when it is
    // recalled.
    host.schedule_key(2000001, up_make);
    host.schedule_key(2000001, up_break);
    host.schedule_key(2000001, 0x1C);
    host.schedule_key(2000001, 0x9C);
    // Nothing more is typed; this run only works through the keys queued above.
    run("");
    EXPECT_EQ(output_of("H1,2"), (std::vector<std::string>{"0003  FFFF"}));
    EXPECT_EQ(output_of("H15,", 0), (std::vector<std::string>{"  ^ ERROR"}));
    EXPECT_EQ(output_of("H15,", 1), (std::vector<std::string>{"  ^ ERROR"})) << "Up recalls the line";
}

}  // namespace
