// Disassembler and assembler: the line format, operands, branch targets, the
// effective-address column, and assembling every printed form back.
#include <map>

#include "monitor/monitor_internal.h"
#include "monitor_fixture.h"

namespace {

std::string disasm(Machine& m, uint16_t addr, bool show_ea = false) {
    char line[96];
    format_disassembly(m, addr, show_ea, line);
    return line;
}

TEST_F(MonitorTest, LineFormatHas27Columns) {
    poke(0x1000, {0xA9, 0x12});
    poke(0x1002, {0x8D, 0x34, 0x12});
    poke(0x1005, {0xEA});
    EXPECT_EQ(disasm(m, 0x1000), "1000 A912   LDA     #$12   ");
    EXPECT_EQ(disasm(m, 0x1002), "1002 8D3412 STA     $1234  ");
    EXPECT_EQ(disasm(m, 0x1005), "1005 EA     NOP            ");
    for (uint16_t a : {0x1000, 0x1002, 0x1005}) EXPECT_EQ(disasm(m, a).size(), 27u);
}

TEST_F(MonitorTest, UndocumentedOpcodesAndBranchTargets) {
    set_rom_visible(m, false);
    poke(0x1000, {0x1A, 0x0C, 0x34, 0x12, 0x02, 0x3F, 0x00, 0x40});
    poke(0x10FE, {0xD0, 0x7F});
    poke(0x20FE, {0x10, 0x80});
    poke(0xFFFE, {0x90, 0x7F});
    run("U1000,1005\n");
    EXPECT_EQ(output_of("U1000,1005"),
              (std::vector<std::string>{"1000 1A     NOP1", "1001 0C3412 NOP3    $1234",
                                        "1004 02     JAM", "1005 3F0040 ROLAND  $4000,X"}));
    EXPECT_EQ(m.monitor.list_address, 0x1008);
    EXPECT_EQ(disasm(m, 0x10FE), "10FE D07F   BNE     $117F  ");
    EXPECT_EQ(disasm(m, 0x20FE), "20FE 1080   BPL     $2080  ");
    EXPECT_EQ(disasm(m, 0xFFFE), "FFFE 907F   BCC     $007F  ") << "the target wraps at 64 KB";
}

TEST_F(MonitorTest, EffectiveAddressColumnOfEachKind) {
    set_rom_visible(m, false);
    m.cpu.X = 0x10;
    m.cpu.Y = 0x05;
    poke(0x0008, {0x00, 0x40});          // pointer of ($F8,X) with X = $10
    poke(0x00FF, {0x20});                // ($FF),Y low byte; high byte from $0000
    poke(0x4000, {0x11});
    poke(0x1234, {0x22});
    poke(0x1239, {0x33});
    poke(0x1244, {0x44});
    poke(0x0080, {0x55});
    poke(0x000F, {0x66});                // $FF,X wraps in page 0
    poke(0x0004, {0x77});                // $FF,Y wraps in page 0
    poke(0x10FF, {0x78});                // JMP ($10FF): high byte from $1000
    poke(0x1000, {0x56});
    poke(0x5678, {0x99});
    struct Case {
        std::initializer_list<uint8_t> bytes;
        const char* column;              // what follows the 27 characters and 17 blanks
    } cases[] = {
        {{0xA1, 0xF8}, "(4000)=11"},              // (zp,X)
        // (zp),Y: the pointer's high byte comes from $0000, the port's
        // data direction register ($0F at power-on): $0F20 + Y.
        {{0xB1, 0xFF}, "(0F25)=00"},
        {{0xA5, 0x80}, "(0080)=55"},              // zp
        {{0xB5, 0xFF}, "(000F)=66"},              // zp,X
        {{0xB6, 0xFF}, "(0004)=77"},              // zp,Y
        {{0xAD, 0x34, 0x12}, "(1234)=22"},        // abs
        {{0xB9, 0x34, 0x12}, "(1239)=33"},        // abs,Y
        {{0xBD, 0x34, 0x12}, "(1244)=44"},        // abs,X
        {{0x6C, 0xFF, 0x10}, "(5678)=99"},        // (abs) with the page wrap
        {{0xA9, 0x12}, ""},                       // immediate: none
        {{0x20, 0x34, 0x12}, ""},                 // JSR: none
        {{0x4C, 0x34, 0x12}, ""},                 // JMP abs: none
        {{0xD0, 0x10}, ""},                       // branch: none
    };
    for (const Case& c : cases) {
        uint16_t a = 0x3000;
        for (uint8_t b : c.bytes) m.mem.ram[a++] = b;
        std::string line = disasm(m, 0x3000, true);
        ASSERT_GE(line.size(), 44u);
        EXPECT_EQ(line.substr(27, 17), std::string(17, ' '));
        EXPECT_EQ(line.substr(44), c.column) << line;
    }
}

TEST_F(MonitorTest, RegisterDisplayOfJmpIndirectAndIndexedIndirect) {
    set_rom_visible(m, false);
    m.cpu.PC = 0x3000;
    m.cpu.X = 0x10;
    poke(0x3000, {0xA1, 0xF8});
    poke(0x0008, {0x34, 0x12});
    run("R\n");
    std::vector<std::string> out = output_of("R");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "3000 A1F8   LDA     ($F8,X)                 (1234)=00");
}

// The source text of a disassembly line: its instruction columns.
std::string source_of(const std::string& line) {
    std::string s = line.substr(12);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(MonitorTest, EveryPrintedFormAssemblesBackToTheSameBytes) {
    // The lowest opcode printing a given form is the one the assembler picks.
    std::map<std::string, int> first_with_form;
    for (int op = 0; op < 256; ++op) {
        poke(0x2000, {static_cast<uint8_t>(op), 0x12, 0x34});
        std::string form = source_of(disasm(m, 0x2000));
        // Forms differ by their operand digits only where the modes differ.
        first_with_form.emplace(form, op);
    }
    for (int op = 0; op < 256; ++op) {
        poke(0x2000, {static_cast<uint8_t>(op), 0x12, 0x34});
        std::string line = disasm(m, 0x2000);
        char normalised[kMonitorLineMax + 1];
        normalise_line(source_of(line).c_str(), normalised);
        uint8_t bytes[3] = {};
        int n = assemble_instruction(normalised, 0x2000, bytes);
        int want = first_with_form[source_of(line)];
        ASSERT_EQ(n, length_table[op]) << line;
        EXPECT_EQ(bytes[0], want) << line;
        if (n >= 2) { EXPECT_EQ(bytes[1], 0x12) << line; }
        if (n == 3) { EXPECT_EQ(bytes[2], 0x34) << line; }
    }
}

TEST_F(MonitorTest, AssembleCommand) {
    run("A1000\n"
        "BNE $1082\n"
        "BNE $1000\n"
        "BNE $0F84\n"
        "BNE $0F83\n"
        "JMP ($10FF)\n"
        "ADC #$0A\n"
        "LDA $12\n"
        "LDA $0012\n"
        "SBC #$12\n"
        "NOP2 #$12\n"
        "NOP\n"
        "ASL\n"
        "JAM\n"
        "LDA $123\n"
        "BNE $12\n"
        "\n");
    const uint8_t want[] = {0xD0, 0xFE, 0xD0, 0x80, 0x6C, 0xFF, 0x10, 0x69, 0x0A, 0xA5, 0x12,
                            0xAD, 0x12, 0x00, 0xE9, 0x12, 0x80, 0x12, 0xEA, 0x0A, 0x02};
    for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(m.mem.ram[0x1000 + i], want[i]) << i;
    EXPECT_EQ(m.monitor.asm_address, 0x1000 + sizeof want);
    std::vector<std::string> out = output_of("A1000");
    // Each accepted line is replaced by its listing; errors keep the line.
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], "1000 BNE $1082") << "offset +128 is out of reach";
    EXPECT_EQ(out[1], "     ^ ERROR") << "the caret stands under the first typed character";
    EXPECT_EQ(out[2], "1000 D0FE   BNE     $1000");
    EXPECT_EQ(out[3], "1002 D080   BNE     $0F84") << "-128 is in reach";
    EXPECT_EQ(out[4], "1004 BNE $0F83");
    EXPECT_EQ(out.back(), "1015") << "an empty line ends A";
    int errors = 0;
    for (const std::string& r : out) errors += r == "     ^ ERROR";
    EXPECT_EQ(errors, 4) << screen();  // two branches out of reach, LDA $123, BNE $12
}

}  // namespace
