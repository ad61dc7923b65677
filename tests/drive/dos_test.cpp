// The drive DOS: the command channel's commands and their status messages
// on both storages, the life of errors on a channel, and the read and write
// paths of channels in each mode.
#include <algorithm>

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
        get15(&s);  // cut short by an OPEN on another channel, which starts afresh
        bus.open(2, "$");
        EXPECT_EQ(bus.status(), "00, OK,00,00");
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

// The parameters after a name, each read by its first letter, type and mode
// in either order (C programs open with "NAME,R", "NAME,W" and "NAME,A"), on
// a drive holding the sequential file DATA and the program PROG. What each
// form does: the bytes it reads, the file it writes (its type as the listing
// shows it, and on PC files the extension), or the data it appends.
TEST_F(DosTest, FileNameTypesAndModesInEitherOrder) {
    enum Effect { NONE, READS_DATA, READS_PROG, WRITES_SEQ, WRITES_PRG, WRITES_USR, APPENDS };
    struct Case {
        const char* name;
        uint8_t sa;
        Effect effect;
        const char* status;
        const char* on_image = nullptr;  // when it differs
    };
    const char* ok = "00, OK,00,00";
    const char* syntax = "30, SYNTAX ERROR,00,00";
    const char* refused = "75, CMD NOT SUPPORTED,00,00";
    const Case cases[] = {
        // Reading: a mode without a type reads a file of any type.
        {"DATA,R", 2, READS_DATA, ok},
        {"0:DATA,R", 6, READS_DATA, ok},
        {"PROG,R", 2, READS_PROG, ok},
        {"DATA,M", 3, READS_DATA, ok},
        {"DATA,READ", 2, READS_DATA, ok},
        {"DATA,R,S", 2, READS_DATA, ok},
        {"PROG,R,P", 2, READS_PROG, ok},
        {"DATA,R", 0, READS_DATA, ok},
        {"MISSING,R", 2, NONE, "62, FILE NOT FOUND,00,00"},
        // Reading, as before: a type and a mode, a type alone, nothing.
        {"DATA,S,R", 2, READS_DATA, ok},
        {"PROG,P,R", 2, READS_PROG, ok},
        {"DATA,S,M", 2, READS_DATA, ok},
        {"DATA,,R", 2, READS_DATA, ok},
        {"DATA,S", 2, READS_DATA, ok},
        {"PROG,P", 2, READS_PROG, ok},
        {"DATA", 2, READS_DATA, ok},
        // Writing: a data channel writes a sequential file unless the name
        // gives another type; channel 1 writes a program.
        {"NEW,W", 2, WRITES_SEQ, ok},
        {"0:NEW,W", 5, WRITES_SEQ, ok},
        {"NEW,W,S", 2, WRITES_SEQ, ok},
        {"NEW,W,P", 2, WRITES_PRG, ok},
        {"NEW,WRITE,USR", 2, WRITES_USR, ok},
        {"NEW,S,W", 2, WRITES_SEQ, ok},
        {"NEW,P,W", 2, WRITES_PRG, ok},
        {"NEW,U,W", 2, WRITES_USR, ok},
        {"NEW,S,W,MORE", 2, WRITES_SEQ, ok},
        {"NEW,W", 1, WRITES_PRG, ok},
        {"NEW,S", 1, WRITES_SEQ, ok},
        {"NEW", 1, WRITES_PRG, ok},
        {"DATA,W", 2, NONE, "63, FILE EXISTS,00,00"},
        {"NEW*,W", 2, NONE, "33, SYNTAX ERROR,00,00"},
        // Appending (PC files only).
        {"DATA,A", 2, APPENDS, ok, refused},
        {"DATA,S,A", 2, APPENDS, ok, refused},
        {"DATA,A,S", 2, APPENDS, ok, refused},
        {"MISSING,A", 2, NONE, "62, FILE NOT FOUND,00,00", refused},
        // Letters that are neither, two types, two modes, a mode and ",L,".
        {"DATA,Q", 2, NONE, syntax},
        {"DATA,S,X", 2, NONE, syntax},
        {"DATA,R,X", 2, NONE, syntax},
        {"DATA,S,P", 2, NONE, syntax},
        {"DATA,R,W", 2, NONE, syntax},
        {"DATA,S,,R", 2, NONE, syntax},
        {"DATA,W,L,\x14", 2, NONE, syntax},
    };
    const Bytes data = bytes_of("seq data"), prog = program(0x1001, 5);
    for (bool image : {false, true}) {
        for (const Case& c : cases) {
            for (const auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(e.path());
            fresh(image);
            ASSERT_EQ(bus.save("DATA,S", data), 0);
            ASSERT_EQ(bus.save("PROG", prog), 0);
            const std::string where = std::string("\"") + c.name + "\" on channel " + std::to_string(c.sa) + " on " +
                                      (image ? "an image" : "PC files");
            bus.open(c.sa, c.name);
            EXPECT_EQ(bus.status(), image && c.on_image ? c.on_image : c.status) << where;
            if (image && c.on_image) continue;
            switch (c.effect) {
            case NONE: break;
            case READS_DATA: EXPECT_EQ(bus.read(c.sa), data) << where; break;
            case READS_PROG: EXPECT_EQ(bus.read(c.sa), prog) << where; break;
            case APPENDS:
                EXPECT_EQ(bus.write(c.sa, bytes_of(" more")), 0) << where;
                EXPECT_EQ(bus.close(c.sa), 0) << where;
                EXPECT_EQ(bus.load("DATA"), bytes_of("seq data more")) << where;
                break;
            case WRITES_SEQ:
            case WRITES_PRG:
            case WRITES_USR: {
                const char* type = c.effect == WRITES_SEQ ? "SEQ" : c.effect == WRITES_PRG ? "PRG" : "USR";
                EXPECT_EQ(bus.write(c.sa, bytes_of("new")), 0) << where;
                EXPECT_EQ(bus.close(c.sa), 0) << where;
                EXPECT_EQ(bus.load("NEW"), bytes_of("new")) << where;
                const std::vector<ListingLine> lines = list(bus);
                EXPECT_EQ(lines.size(), 5u) << where;
                EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                        [&](const ListingLine& l) { return l.text == entry_text(1, "NEW", type); }),
                          1)
                    << where;
                if (!image) {
                    EXPECT_TRUE(dir.exists(std::string("NEW.") + type[0] + "00")) << where;
                }
                break;
            }
            }
            EXPECT_EQ(bus.status(), image && c.on_image ? c.on_image : c.status) << where;
        }
    }
}

// A read without a type finds a relative file and opens it as one, as the
// name alone does: positioning works on the channel. Images hold no
// relative files the drive could open, so both ways are refused there.
TEST_F(DosTest, AReadWithoutATypeOpensARelativeFileAsRelative) {
    auto to_record_2 = [](uint8_t channel) { return Bytes{'P', static_cast<uint8_t>(0x60 + channel), 2, 0, 1}; };
    bus.open(2, "REC,L,\x04");
    bus.write(2, bytes_of("AAAA"));
    bus.write(15, to_record_2(2));
    bus.write(2, bytes_of("BBBB"));
    bus.close(2);
    ASSERT_EQ(bus.status(), "00, OK,00,00");
    fresh(false);
    bus.open(3, "REC,R");
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    bus.write(15, to_record_2(3));
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    EXPECT_EQ(bus.read(3), bytes_of("BBBB"));
    bus.close(3);

    fresh(true);
    bus.save("REC", bytes_of("AAAABBBB"));
    drive_detach_image(m, 0);
    Bytes img = dir.read("DISK.D64");
    img[d64_offset(18, 1) + 2] = 0x84;  // a closed REL entry
    dir.write("DISK.D64", img);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    for (const char* name : {"REC,R", "REC"}) {
        bus.open(3, name);
        EXPECT_EQ(bus.status(), "75, CMD NOT SUPPORTED,00,00") << name;
    }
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
