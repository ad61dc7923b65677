// The drive DOS: the command channel's commands and their status messages
// on both storages, the life of errors on a channel, and the read and write
// paths of channels in each mode.
#include "drive_fixture.h"
#include "listing.h"

namespace drive_test {
namespace {

struct DosTest : DriveTest {
    // A fresh drive for each case: status "00, OK", no error on any channel.
    void fresh(bool image) {
        drive_shutdown(m);
        machine_power_on(m);
        bus.init();
        if (image) attach_formatted();
    }
};

TEST_F(DosTest, EveryCommandReportsItsStatus) {
    struct Case {
        std::string command;
        const char* on_pc_files;
        const char* on_image;
    };
    const Case cases[] = {
        {"U9", "73, CBM DOS V2.6 TDISK,00,00", "73, CBM DOS V2.6 TDISK,00,00"},
        {"UI", "73, CBM DOS V2.6 TDISK,00,00", "73, CBM DOS V2.6 TDISK,00,00"},
        {"U:", "73, CBM DOS V2.6 TDISK,00,00", "73, CBM DOS V2.6 TDISK,00,00"},
        {"UJ", "73, CBM DOS V2.6 TDISK,00,00", "73, CBM DOS V2.6 TDISK,00,00"},
        {"I0", "00, OK,00,00", "00, OK,00,00"},
        {"V", "00, OK,00,00", "00, OK,00,00"},
        {"%", "00, OK,00,00", "00, OK,00,00"},
        {"U1:2 0 18 0", "75, CMD NOT SUPPORTED,00,00", "70, NO CHANNEL,00,00"},
        {"UB 2 0 18 0", "75, CMD NOT SUPPORTED,00,00", "70, NO CHANNEL,00,00"},
        {"U0", "75, CMD NOT SUPPORTED,00,00", "00, OK,00,00"},
        {"B-P 2 0", "75, CMD NOT SUPPORTED,00,00", "70, NO CHANNEL,00,00"},
        {"B-A 0 1 0", "75, CMD NOT SUPPORTED,00,00", "00, OK,00,00"},
        {"B-F 0 1 0", "75, CMD NOT SUPPORTED,00,00", "00, OK,00,00"},
        {"B-X", "75, CMD NOT SUPPORTED,00,00", "39, SYNTAX ERROR,00,00"},
        {"BX", "75, CMD NOT SUPPORTED,00,00", "00, OK,00,00"},
        {"M-R\x01\x02", "75, CMD NOT SUPPORTED,00,00", "00, OK,00,00"},
        {"&FILE", "75, CMD NOT SUPPORTED,00,00", "00, OK,00,00"},
        {"S", "34, SYNTAX ERROR,00,00", "34, SYNTAX ERROR,00,00"},
        {"S:NOTHING", "01, FILES SCRATCHED,00,00", "01, FILES SCRATCHED,00,00"},
        {"R", "34, SYNTAX ERROR,00,00", "34, SYNTAX ERROR,00,00"},
        {"R:NEW", "30, SYNTAX ERROR,00,00", "30, SYNTAX ERROR,00,00"},
        {"R:NEW=", "30, SYNTAX ERROR,00,00", "30, SYNTAX ERROR,00,00"},
        {"R0:NEW=OLD", "62, FILE NOT FOUND,00,00", "62, FILE NOT FOUND,00,00"},
        {"N", "34, SYNTAX ERROR,00,00", "34, SYNTAX ERROR,00,00"},
        {"N:NAME", "30, SYNTAX ERROR,00,00", "30, SYNTAX ERROR,00,00"},
        {"N:NAME,", "30, SYNTAX ERROR,00,00", "30, SYNTAX ERROR,00,00"},
        {"N:NAME,ID", "00, OK,00,00", "00, OK,00,00"},
        {"C:NEW=OLD", "62, FILE NOT FOUND,00,00", "75, CMD NOT SUPPORTED,00,00"},
        {"C:NEW", "30, SYNTAX ERROR,00,00", "75, CMD NOT SUPPORTED,00,00"},
        {"P\x62\x01", "31, SYNTAX ERROR,00,00", "00, OK,00,00"},
        {std::string("P\x62\x01\x00", 4), "62, FILE NOT FOUND,00,00", "00, OK,00,00"},
        {"X", "39, SYNTAX ERROR,00,00", "00, OK,00,00"},
        {"", "00, OK,00,00", "00, OK,00,00"},
    };
    for (bool image : {false, true}) {
        for (const Case& c : cases) {
            fresh(image);
            bus.command(c.command);
            EXPECT_EQ(bus.status(), image ? c.on_image : c.on_pc_files)
                << "\"" << c.command << "\" on " << (image ? "an image" : "PC files");
        }
    }
}

TEST_F(DosTest, ReadingTheStatusTwiceGivesTheSameLineTwice) {
    bus.command("X");
    EXPECT_EQ(bus.status(), "39, SYNTAX ERROR,00,00");
    EXPECT_EQ(bus.status(), "39, SYNTAX ERROR,00,00");
    // The error on the command channel does not flag the status bytes.
    bus.talk();
    bus.second(0x6F);
    uint8_t s;
    bus.receive(&s);
    EXPECT_EQ(s, 0);
    bus.untalk();
}

// GET#15 in a loop: every byte is an exchange of its own (TALK, one
// request, UNTALK). The line comes once, with the end on its carriage
// return; a line cut short by a command gives way to the command's status.
TEST_F(DosTest, TheStatusLineReadByteByByte) {
    auto get15 = [this](uint8_t* status) {
        bus.talk();
        bus.second(0x6F);
        const uint8_t b = bus.receive(status);
        bus.untalk();
        return b;
    };
    for (bool image : {false, true}) {
        fresh(image);
        std::string line;
        uint8_t s = 0;
        while (line.size() < 40 && s != kTiaStatusEnd) line += static_cast<char>(get15(&s));
        EXPECT_EQ(line, "00, OK,00,00\r") << (image ? "image" : "PC files");
        get15(&s);  // one byte of the next line
        bus.command("S:NOTHING");
        EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,00,00");
        get15(&s);  // cut short by an OPEN on another channel
        bus.open(2, "$");
        EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,00,00");
    }
}

TEST_F(DosTest, AFailedLoadIsReportedUntilTheNextOpenOnItsChannel) {
    dir.write("THERE.PRG", program(0x1001, 4));
    bus.open(5, "$");  // takes the first channel slot
    bool ok = true;
    bus.load("MISSING", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
    // Other channels leave the message.
    EXPECT_EQ(parse_listing(bus.read(5)).size(), 3u);
    EXPECT_EQ(bus.status(), "62, FILE NOT FOUND,00,00");
    // The next OPEN takes the slot the failed LOAD left, and clears it.
    EXPECT_EQ(bus.load("THERE", &ok), program(0x1001, 4));
    EXPECT_TRUE(ok);
    EXPECT_EQ(bus.status(), "00, OK,00,00");
}

TEST_F(DosTest, AnErrorOnTheCommandChannelBlocksLaterCommands) {
    dir.write("OLD.PRG", Bytes(3, 1));
    bus.command("X");  // bad command
    bus.command("R:NEW=OLD");
    EXPECT_TRUE(dir.exists("OLD.PRG"));
    EXPECT_EQ(bus.status(), "39, SYNTAX ERROR,00,00");
    // Opened again with a name: the message is cleared too.
    bus.close(15);
    bus.open(15, "");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    bus.command("X");
    bus.command("R:NEW=OLD");
    EXPECT_TRUE(dir.exists("OLD.PRG"));
    // Closed and opened again without a name (the KERNAL then sends only the
    // CLOSE): the message stays until the next command, which runs.
    bus.close(15);
    EXPECT_EQ(bus.status(), "39, SYNTAX ERROR,00,00");
    bus.command("R:NEW=OLD");
    EXPECT_FALSE(dir.exists("OLD.PRG"));
    EXPECT_EQ(bus.status(), "00, OK,00,00");
}

TEST_F(DosTest, TheDosVersionCommandClosesNoFile) {
    dir.write("DATA.PRG", bytes_of("abcdef"));
    bus.open(2, "DATA");
    bus.command("UI");
    EXPECT_EQ(bus.status(), "73, CBM DOS V2.6 TDISK,00,00");
    EXPECT_EQ(bus.read(2), bytes_of("abcdef"));
    bus.command("I");  // blocked: the file stays open
    EXPECT_TRUE(m.drives[0].slot[0].is_open);
    bus.close(15);
    bus.open(15, "I");
    EXPECT_FALSE(m.drives[0].slot[0].is_open);
}

TEST_F(DosTest, FileNameSyntax) {
    struct Case {
        const char* name;
        uint8_t sa;
        const char* status;
    };
    dir.write("DATA.S00", Bytes(30, 0));
    const Case cases[] = {
        {"DATA,S,X", 2, "30, SYNTAX ERROR,00,00"},
        {"DATA,Q", 2, "30, SYNTAX ERROR,00,00"},
        {"DATA,S,M", 2, "62, FILE NOT FOUND,00,00"},  // M reads; the header names another file
        {"0:NEWFILE,S,W", 2, "00, OK,00,00"},
        {"ZZZ*", 1, "33, SYNTAX ERROR,00,00"},
        {"", 0, "34, SYNTAX ERROR,00,00"},
        {"0:", 0, "34, SYNTAX ERROR,00,00"},
    };
    for (const Case& c : cases) {
        bus.open(c.sa, c.name);
        EXPECT_EQ(bus.status(), c.status) << "\"" << c.name << "\"";
        bus.close(c.sa);
        drive_shutdown(m);
        machine_power_on(m);
        bus.init();
    }
    EXPECT_TRUE(dir.exists("NEWFILE.S00"));
}

// A name longer than 16 characters stands for its first 16, on saving as on
// every search: the file saved under it loads by it, a second save finds it.
TEST_F(DosTest, ALongNameFindsTheFileSavedUnderIt) {
    const std::string long_name = "ABCDEFGHIJKLMNOPQRST";
    for (bool image : {false, true}) {
        fresh(image);
        const char* where = image ? "an image" : "PC files";
        EXPECT_EQ(bus.save(long_name, program(0x1001, 5)), 0) << where;
        EXPECT_EQ(bus.status(), "00, OK,00,00") << where;
        EXPECT_EQ(bus.save(long_name, program(0x1001, 7)), kTiaStatusError) << where;
        EXPECT_EQ(bus.status(), "63, FILE EXISTS,00,00") << where;
        bool ok = false;
        EXPECT_EQ(bus.load(long_name, &ok), program(0x1001, 5)) << where;
        EXPECT_TRUE(ok) << where;
        EXPECT_EQ(bus.load("ABCDEFGHIJKLMNOP"), program(0x1001, 5)) << where;
        bus.command("R:" + long_name + "XY=" + long_name);
        EXPECT_EQ(bus.status(), "63, FILE EXISTS,00,00") << where;  // the same 16 characters
        bus.close(15);
        bus.command("S:" + long_name);
        EXPECT_EQ(bus.status(), "01, FILES SCRATCHED,01,00") << where;
    }
    EXPECT_FALSE(dir.exists("ABCDEFGH.P00"));
    EXPECT_FALSE(dir.exists("ABCDEFGH.P01"));
}

TEST_F(DosTest, ChannelsRefuseWhatTheirModeDoesNotAllow) {
    dir.write("READ.PRG", bytes_of("data"));
    bus.listen();
    bus.second(0x66);  // data to a channel never opened
    EXPECT_EQ(bus.data('x'), kTiaStatusError);
    bus.unlisten();
    EXPECT_EQ(bus.status(), "28, WRITE ERROR,00,00");
    uint8_t s = 0;
    bus.read(4, &s);  // a read from a channel never opened
    EXPECT_EQ(s, kTiaStatusError);
    EXPECT_EQ(bus.status(), "60, WRITE FILE OPEN,00,00");
    bus.open(2, "READ");
    EXPECT_EQ(bus.write(2, bytes_of("x")), kTiaStatusError);
    EXPECT_EQ(bus.status(), "64, FILE TYPE MISMATCH,00,00");
    bus.open(2, "READ");
    bus.close(2);
    bus.read(2, &s);  // closed: judged by its mode
    EXPECT_EQ(s, kTiaStatusError);
    EXPECT_EQ(bus.status(), "22, READ ERROR,00,00");
    fresh(false);
    bus.open(3, "READ");
    bus.close(3);
    EXPECT_EQ(bus.close(3), kTiaStatusError);
    EXPECT_EQ(bus.status(), "61, FILE NOT OPEN,00,00");
}

TEST_F(DosTest, ASecondOpenOnAChannelCompletesItsFile) {
    bus.open(2, "FIRST,S,W");
    bus.write(2, bytes_of("one"));
    bus.open(2, "SECOND,S,W");
    bus.write(2, bytes_of("two"));
    bus.close(2);
    EXPECT_EQ(dir.read("FIRST.S00").size(), 26u + 3);
    EXPECT_EQ(dir.read("SECOND.S00").size(), 26u + 3);
}

TEST_F(DosTest, TheListingIsABasicProgram) {
    dir.write("A.PRG", Bytes(1, 0));
    const Bytes b = bus.load("$");
    ASSERT_EQ(b.size(), 32u * 3);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), Bytes({0x01, 0x04, 0x01, 0x01, 0x00, 0x00, 0x12, '"'}));
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 36), Bytes({0x01, 0x01, 0x01, 0x00}));
    EXPECT_EQ(b[63], 0);
    EXPECT_EQ(Bytes(b.end() - 3, b.end()), Bytes({0, 0, 0}));
    // A further read of the closed listing channel: the end again.
    bus.open(0, "$");
    bus.read(0);
    uint8_t s = 0;
    EXPECT_EQ(bus.read(0, &s).size(), 1u);
    EXPECT_EQ(s, kTiaStatusEnd);
}

}  // namespace
}  // namespace drive_test
