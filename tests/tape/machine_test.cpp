// The datasette under a running machine: a program on the emulated CPU
// drives the port lines, and cycle_count advances with the TED's slots, so
// the deck sees the program's own timing.
#include <algorithm>
#include <map>

#include "host/headless/headless_host.h"
#include "tape_fixture.h"

namespace {

struct MachineTapeTest : TapeTest {
    HeadlessHost host;

    void load(uint16_t at, const Bytes& code) {
        for (size_t i = 0; i < code.size(); ++i) m().mem.ram[at + i] = code[i];
    }
    void start_at(uint16_t pc) {
        machine_reset(m());
        m().cpu.PC = pc;
        m().cpu.P |= 0x04;  // interrupts off from the first instruction on
    }
    // Runs slots until PC parks at `end` (a JMP to itself), noting the
    // cycle_count of every change of the write line and of the motor line.
    void run_until(uint16_t end, std::vector<uint32_t>& write_edges, std::vector<uint32_t>& motor_edges) {
        uint8_t last = port();
        for (int i = 0; i < 5'000'000 && !(m().cpu.PC == end && cpu_at_boundary(m().cpu)); ++i) {
            ted_slot(m(), host);
            run_cpu_slice(m());
            m().loop_continuation = LoopContinuation::run_slot;
            uint8_t now = port();
            if ((now ^ last) & kPortWriteLine) write_edges.push_back(m().cycle_count);
            if ((now ^ last) & kPortMotorOff) motor_edges.push_back(m().cycle_count);
            last = now;
        }
        ASSERT_EQ(m().cpu.PC, end) << "the program did not finish";
    }
};

TEST_F(MachineTapeTest, ProgramWritingTheLineRecordsItsOwnTiming) {
    // SEI; single clock and a blank screen, so that the loops take about the
    // same number of slots; motor on with the write line low; 256 times: a
    // delay loop, then toggle the write line; motor off; park.
    const Bytes code = {
        0x78,                    // 2000 SEI
        0xAD, 0x13, 0xFF,        // 2001 LDA $FF13
        0x09, 0x02,              // 2004 ORA #$02
        0x8D, 0x13, 0xFF,        // 2006 STA $FF13
        0xAD, 0x06, 0xFF,        // 2009 LDA $FF06
        0x29, 0xEF,              // 200C AND #$EF
        0x8D, 0x06, 0xFF,        // 200E STA $FF06
        0xA5, 0x01,              // 2011 LDA $01
        0x29, 0xF5,              // 2013 AND #$F5
        0x85, 0x01,              // 2015 STA $01
        0xA0, 0x00,              // 2017 LDY #0
        0xA2, 0x18,              // 2019 LDX #$18
        0xCA,                    // 201B DEX
        0xD0, 0xFD,              // 201C BNE $201B
        0xA5, 0x01,              // 201E LDA $01
        0x49, 0x02,              // 2020 EOR #$02
        0x85, 0x01,              // 2022 STA $01
        0x88,                    // 2024 DEY
        0xD0, 0xF2,              // 2025 BNE $2019
        0xA5, 0x01,              // 2027 LDA $01
        0x09, 0x08,              // 2029 ORA #$08
        0x85, 0x01,              // 202B STA $01
        0x4C, 0x2D, 0x20,        // 202D JMP $202D
    };
    attach("T.CTF", {0, 0, 1, 0, 1, 0});
    keys(true, true);
    load(0x2000, code);
    start_at(0x2000);
    std::vector<uint32_t> edges, motor;
    run_until(0x202D, edges, motor);
    ASSERT_EQ(motor.size(), 2u);
    ASSERT_EQ(edges.size(), 256u);

    // The pulses as the program made them: from the motor start to the
    // first toggle, between toggles, from the last toggle to the motor stop.
    std::vector<uint32_t> pulses;
    uint32_t from = motor[0];
    for (uint32_t e : edges) {
        pulses.push_back(e - from);
        from = e;
    }
    pulses.push_back(motor[1] - from);
    // Most loops take the same time; a few are slowed where the TED holds
    // the bus.
    std::map<uint32_t, int> lengths;
    for (size_t i = 1; i + 1 < pulses.size(); ++i) ++lengths[pulses[i]];
    auto most = std::max_element(lengths.begin(), lengths.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_GT(most->second, 200);
    const uint32_t typical = most->first;

    const Bytes image = read_file("T.CTF");
    ASSERT_GT(image.size(), 11u);
    EXPECT_EQ(le16(image, 4), 2u);
    const uint8_t unit = image[10];
    EXPECT_NEAR(unit, typical, 1.0) << "the unit is the length of the typical pulse";
    std::string expected;
    for (size_t i = 0; i < pulses.size(); ++i) {
        uint32_t n = std::max<uint32_t>(1, (pulses[i] + unit / 2) / unit);
        expected.append(n, (i % 2) ? '1' : '0');
    }
    expected.append((8 - expected.size() % 8) % 8, '0');
    EXPECT_EQ(unpack_bits(image, 11, (image.size() - 11) * 8), expected);
}

TEST_F(MachineTapeTest, ProgramPollingTheLineSeesTheBlock) {
    // Motor on, then count the changes of the read line over 40,000 polls
    // into $10/$11; motor off; park.
    const Bytes code = {
        0x78,                    // 2000 SEI
        0xAD, 0x06, 0xFF,        // 2001 LDA $FF06
        0x29, 0xEF,              // 2004 AND #$EF
        0x8D, 0x06, 0xFF,        // 2006 STA $FF06
        0xA5, 0x01,              // 2009 LDA $01
        0x29, 0xF7,              // 200B AND #$F7
        0x85, 0x01,              // 200D STA $01
        0xA9, 0x00,              // 200F LDA #0
        0x85, 0x10,              // 2011 STA $10
        0x85, 0x11,              // 2013 STA $11
        0xA5, 0x01,              // 2015 LDA $01
        0x29, 0x10,              // 2017 AND #$10
        0x85, 0x12,              // 2019 STA $12     last level
        0xA0, 0xA0,              // 201B LDY #$A0    160 x 250 polls
        0xA2, 0xFA,              // 201D LDX #$FA
        0xA5, 0x01,              // 201F LDA $01
        0x29, 0x10,              // 2021 AND #$10
        0xC5, 0x12,              // 2023 CMP $12
        0xF0, 0x08,              // 2025 BEQ $202F
        0x85, 0x12,              // 2027 STA $12
        0xE6, 0x10,              // 2029 INC $10
        0xD0, 0x02,              // 202B BNE $202F
        0xE6, 0x11,              // 202D INC $11
        0xCA,                    // 202F DEX
        0xD0, 0xED,              // 2030 BNE $201F
        0x88,                    // 2032 DEY
        0xD0, 0xE8,              // 2033 BNE $201D
        0xA5, 0x01,              // 2035 LDA $01
        0x09, 0x08,              // 2037 ORA #$08
        0x85, 0x01,              // 2039 STA $01
        0x4C, 0x3B, 0x20,        // 203B JMP $203B
    };
    // One block of alternating bits, 100 ticks each, long enough for the
    // whole run: a change of the line every 100 ticks.
    attach("T.CTF", ctf_image({{100, Bytes(20000, 0x55)}}));
    keys(true, false);
    load(0x2000, code);
    start_at(0x2000);
    std::vector<uint32_t> edges, motor;
    run_until(0x203B, edges, motor);
    ASSERT_EQ(motor.size(), 2u);
    const uint32_t changes = m().mem.ram[0x10] | m().mem.ram[0x11] << 8;
    const double expected = static_cast<double>(motor[1] - motor[0]) / 100.0;
    EXPECT_NEAR(changes, expected, expected * 0.01 + 2) << "the line changed once per 100 ticks of the run";
    // The motor stop after playing moved the head (the only block: rewound).
    EXPECT_EQ(le16(read_file("T.CTF"), 2), 1u);
    EXPECT_EQ(m().tape.state, TAPE_IDLE);
}

}  // namespace
