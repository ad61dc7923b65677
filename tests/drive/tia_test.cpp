// The TIA port and its bus protocol, driven through the registers as the
// KERNAL's handshake sequences do.
#include "drive_fixture.h"

namespace drive_test {
namespace {

using TiaTest = DriveTest;

TEST_F(TiaTest, BothDevicesAnswerThePresenceProbe) {
    for (int u = 0; u < 2; ++u) {
        Bus b(m, u);
        b.set(kTiaDDRA, 0xFF);
        b.set(kTiaPA, 0x55);
        EXPECT_EQ(b.reg(kTiaPA), 0x55) << "unit " << u;
        EXPECT_EQ(b.reg(kTiaPB) & 0x02, 0) << "unit " << u;
    }
}

TEST_F(TiaTest, DataDirectionDecidesWhatTheComputerCanChange) {
    Bus b(m, 1);
    // Start-up: every register 0; with DDRA 0 a write to PA changes nothing.
    for (uint8_t r = 0; r < 6; ++r) EXPECT_EQ(b.reg(r), 0);
    b.set(kTiaPA, 0x55);
    EXPECT_EQ(b.reg(kTiaPA), 0x00);
    // With DDRC bit 6 clear no strobe edge can be made: no ACK.
    b.set(kTiaPC, 0x40);
    b.set(kTiaPC, 0x00);
    EXPECT_FALSE(b.ack());
    // The KERNAL's DDRC = $40 moves bit 6 only; ACK follows STROBE.
    b.set(kTiaDDRC, 0x40);
    b.set(kTiaPC, 0xFF);
    EXPECT_EQ(b.reg(kTiaPC), 0x40);
    b.set(kTiaPC, 0x00);
    EXPECT_EQ(b.reg(kTiaPC), 0x80);
    b.set(kTiaPC, 0x40);
    EXPECT_EQ(b.reg(kTiaPC), 0x40);
    // Indexes 6 and 7 read $FF and ignore writes.
    b.set(6, 0x12);
    EXPECT_EQ(b.reg(6), 0xFF);
    EXPECT_EQ(b.reg(7), 0xFF);
}

TEST_F(TiaTest, ADevice9ExchangeLeavesDevice8Alone) {
    Bus nine(m, 1);
    nine.init();
    nine.command("I");
    EXPECT_EQ(nine.status(), "00, OK,00,00");
    EXPECT_EQ(m.drives[0].bus_state, BUS_IDLE);
    EXPECT_EQ(m.drives[0].tia.reg[kTiaPA], 0);
}

// A byte read drops STROBE twice; only the first edge is handled, so one
// request moves the channel on by exactly one byte.
TEST_F(TiaTest, AByteReadIsOneRequestAndOneClosingStrobe) {
    dir.write("ABC.PRG", bytes_of("ABCDEF"));
    bus.open(0, "ABC");
    bus.talk();
    bus.second(0x60);
    EXPECT_EQ(bus.receive(), 'A');
    EXPECT_FALSE(m.drives[0].skip_next_strobe);
    EXPECT_EQ(bus.receive(), 'B');
    EXPECT_EQ(bus.receive(), 'C');
    bus.untalk();
    EXPECT_EQ(m.drives[0].bus_state, BUS_IDLE);
}

TEST_F(TiaTest, EndOfDataComesWithTheLastByte) {
    dir.write("ABC.PRG", bytes_of("XYZ"));
    bus.open(0, "ABC");
    bus.talk();
    bus.second(0x60);
    uint8_t s;
    EXPECT_EQ(bus.receive(&s), 'X');
    EXPECT_EQ(s, 0);
    bus.receive(&s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(bus.receive(&s), 'Z');
    EXPECT_EQ(s, kTiaStatusEnd);
    // Further requests: end of data again, with the buffer's first byte.
    EXPECT_EQ(bus.receive(&s), 'X');
    EXPECT_EQ(s, kTiaStatusEnd);
    bus.untalk();
    // The status line ends the same way.
    bus.talk();
    bus.second(0x6F);
    std::string line;
    for (;;) {
        const uint8_t b = bus.receive(&s);
        line.push_back(static_cast<char>(b));
        if (s) break;
    }
    bus.untalk();
    EXPECT_EQ(s, kTiaStatusEnd);
    EXPECT_EQ(line, "00, OK,00,00\r");
}

TEST_F(TiaTest, ProtocolErrorsReturnToIdleAndMarkTheBorder) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint8_t, uint8_t>> bytes;  // code, byte
    };
    const Case cases[] = {
        {"UNLISTEN without a secondary", {{0x81, 0x20}, {0x81, 0x3F}}},
        {"a data byte while idle", {{0x83, 0x41}}},
        {"a bus command other than LISTEN or TALK", {{0x81, 0x3F}}},
        {"OPEN secondary under TALK", {{0x81, 0x40}, {0x82, 0xF0}}},
        {"an unknown secondary kind", {{0x81, 0x20}, {0x82, 0x70}}},
    };
    for (const Case& c : cases) {
        const uint64_t border = m.ted.border_word = 0x0606060606060606ull;
        uint8_t status = 0;
        for (auto [code, byte] : c.bytes) status |= bus.send(code, byte);
        EXPECT_EQ(m.drives[0].bus_state, BUS_IDLE) << c.what;
        EXPECT_EQ(status, 0) << c.what << ": a normal acknowledge";
        EXPECT_EQ(m.ted.border_word, 0x0606060706060607ull) << c.what;
        EXPECT_NE(m.ted.border_word, border);
        EXPECT_EQ(m.drives[0].status_message, MSG_00_OK) << c.what;
    }
}

TEST_F(TiaTest, TheFourthDataChannelGetsNoChannel) {
    for (uint8_t sa : {2, 3, 4}) {
        bus.open(sa, "$");
        EXPECT_EQ(bus.st, 0);
    }
    bus.listen();
    EXPECT_EQ(bus.second(0xF5), kTiaStatusError);
    EXPECT_EQ(m.drives[0].bus_state, BUS_IDLE);
    EXPECT_EQ(bus.status(), "70, NO CHANNEL,00,00");
    // Closing one frees its slot for the next.
    bus.close(3);
    EXPECT_EQ(bus.open(5, "$"), 0);
}

TEST_F(TiaTest, AnOpenCutShortByTalkIsDroppedAndTheTalkServed) {
    dir.write("ABC.PRG", bytes_of("12"));
    bus.listen();
    bus.second(0xF0);
    for (uint8_t b : bytes_of("ABC")) bus.data(b);
    bus.talk();  // instead of UNLISTEN
    bus.second(0x6F);
    uint8_t s;
    EXPECT_EQ(bus.receive(&s), '0');
    bus.untalk();
    EXPECT_FALSE(m.drives[0].slot[0].is_open);
}

TEST_F(TiaTest, ACommandRunsBeforeTheNextBusCommand) {
    dir.write("OLD.PRG", bytes_of("12"));
    bus.listen();
    bus.second(0x6F);
    for (uint8_t b : bytes_of("R:NEW=OLD\r")) bus.data(b);
    bus.talk();  // no UNLISTEN
    bus.second(0x6F);
    bus.receive();
    bus.untalk();
    EXPECT_TRUE(dir.exists("OLD.P00"));
    EXPECT_FALSE(dir.exists("OLD.PRG"));
}

TEST_F(TiaTest, OverlongNamesAndCommandsStayInTheBuffer) {
    const std::string long_name(100, 'A');
    EXPECT_EQ(bus.save(long_name, bytes_of("xy")), kTiaStatusError);
    EXPECT_EQ(m.drives[0].slot[0].sa, SA_FREE);
    EXPECT_FALSE(m.drives[0].slot[0].is_open);
    EXPECT_EQ(bus.status(), "32, SYNTAX ERROR,00,00");
    bus.close(15);
    bus.open(15, "");
    bus.command("S:" + std::string(80, '*'));
    EXPECT_EQ(bus.status(), "32, SYNTAX ERROR,00,00");
}

}  // namespace
}  // namespace drive_test
