// Host write failures on both storages: a full disk, a read-only file or
// directory and an I/O error, injected into the host file layer (and, where
// the tests may mount one, a real full tmpfs). They are reported on the
// error channel, never as "00, OK", and a failed new PC file leaves nothing
// under its name.
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "drive_fixture.h"

namespace drive_test {
namespace {

struct WriteFailureTest : DriveTest {
    HostFaults& faults() { return host_files().faults; }
    // Every host entry of the scratch directory, hidden ones included.
    std::set<std::string> host_names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path)) out.insert(e.path().filename().string());
        return out;
    }
};

Bytes with_header(const std::string& name, const Bytes& data) {
    Bytes h = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    for (char c : name) h.push_back(static_cast<uint8_t>(c));
    h.resize(26, 0);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// The host's causes and the messages that stand for them.
struct Cause {
    int error;
    const char* status;
};
const Cause kCauses[] = {
    {ENOSPC, "72, DISK FULL,00,00"},
    {EDQUOT, "72, DISK FULL,00,00"},
    {EROFS, "26, WRITE PROTECT ON,00,00"},
    {EACCES, "26, WRITE PROTECT ON,00,00"},
    {EIO, "25, WRITE ERROR,00,00"},
};

// SAVE: a failure while the program is written (after the header and 600
// bytes), or only when the data go out at the close.
TEST_F(WriteFailureTest, AFailedSaveIsReportedAndLeavesNoFile) {
    const Bytes data = program(0x1001, 2000);
    for (const Cause& c : kCauses) {
        for (bool at_sync : {false, true}) {
            SCOPED_TRACE(std::string(c.status) + (at_sync ? " at the sync" : " in a write"));
            faults() = HostFaults{};
            if (at_sync) {
                faults().sync_errno = c.error;
            } else {
                faults().write_budget = 26 + 600;
                faults().write_errno = c.error;
            }
            EXPECT_NE(bus.save("GAME", data) & kTiaStatusError, 0);
            faults() = HostFaults{};
            EXPECT_EQ(bus.status(), c.status);
            EXPECT_TRUE(host_names().empty());
            bool ok = true;
            bus.load("GAME", &ok);
            EXPECT_FALSE(ok);
        }
    }
    // Without a failure the same SAVE goes through.
    ASSERT_EQ(bus.save("GAME", data), 0);
    EXPECT_EQ(bus.status(), "00, OK,00,00");
    EXPECT_EQ(host_names(), std::set<std::string>{"GAME.P00"});
}

// PRINT# and CLOSE: bytes that fit the drive's buffer reach the host only at
// CLOSE, which then reports the failure; a failure while the buffer is
// written out refuses the following bytes.
TEST_F(WriteFailureTest, PrintAndCloseReportAFullDisk) {
    bus.open(2, "NOTES,S,W");
    ASSERT_EQ(bus.write(2, bytes_of("short text\r")), 0);
    faults().write_budget = 0;
    faults().write_errno = ENOSPC;
    EXPECT_EQ(bus.close(2), kTiaStatusError);
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_TRUE(host_names().empty());

    faults() = HostFaults{};
    faults().write_budget = 26 + 100;
    bus.open(2, "LONG,S,W");
    const uint8_t during = bus.write(2, Bytes(600, 'x'));
    EXPECT_EQ(during & kTiaStatusError, kTiaStatusError);
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    bus.close(2);
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_TRUE(host_names().empty());
}

// "@:" replaces a file only once the new one is complete: a failure keeps
// the old one whole.
TEST_F(WriteFailureTest, AFailedReplaceKeepsTheOldFile) {
    const Bytes old_data = program(0x1001, 700, 1), new_data = program(0x1001, 900, 2);
    ASSERT_EQ(bus.save("GAME", old_data), 0);
    faults().write_budget = 300;
    EXPECT_NE(bus.save("@:GAME", new_data) & kTiaStatusError, 0);
    faults() = HostFaults{};
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_EQ(host_names(), std::set<std::string>{"GAME.P00"});
    EXPECT_EQ(bus.load("GAME"), old_data);
    // Without a failure it is replaced under its own PC name, even one in lower case.
    std::filesystem::rename(dir.path / "GAME.P00", dir.path / "game.p00");
    ASSERT_EQ(bus.save("@:GAME", new_data), 0);
    EXPECT_EQ(host_names(), std::set<std::string>{"game.p00"});
    EXPECT_EQ(dir.read("game.p00"), with_header("GAME", new_data));
    // A read-only file is refused at the OPEN.
    ASSERT_EQ(chmod(dir.file("game.p00").c_str(), 0444), 0);
    EXPECT_NE(bus.save("@:GAME", old_data) & kTiaStatusError, 0);
    EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00");
    EXPECT_EQ(bus.load("GAME"), new_data);
}

// A file being written is not there under its name before its CLOSE, neither
// in the listing nor for a LOAD; a reset or the exit completes it as CLOSE
// would, so that nothing a program wrote is lost.
TEST_F(WriteFailureTest, AFileAppearsAtItsCloseOrWhenTheDriveIsReset) {
    bus.open(1, "PARTIAL");
    bus.write(1, Bytes(1500, 'p'));
    EXPECT_EQ(host_names().size(), 1u);
    EXPECT_FALSE(dir.exists("PARTIAL.P00"));
    bool ok = true;
    Bus nine(m, 1);
    nine.init();
    nine.load("PARTIAL", &ok);
    EXPECT_FALSE(ok);
    drive_reset(m);
    EXPECT_EQ(host_names(), std::set<std::string>{"PARTIAL.P00"});
    EXPECT_EQ(dir.read("PARTIAL.P00"), with_header("PARTIAL", Bytes(1500, 'p')));
    // A failure then shows on the status line.
    bus.open(1, "LOST");
    bus.write(1, Bytes(10, 'l'));
    faults().write_budget = 0;
    drive_shutdown(m);
    faults() = HostFaults{};
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_EQ(host_names(), std::set<std::string>{"PARTIAL.P00"});
}

// A second OPEN on a channel completes its file first: a failure there is
// reported, and the new file is written all the same.
TEST_F(WriteFailureTest, ASecondOpenReportsTheFirstFilesFailure) {
    bus.open(2, "FIRST,S,W");
    bus.write(2, bytes_of("one"));
    faults().sync_errno = ENOSPC;
    EXPECT_EQ(bus.open(2, "SECOND,S,W"), 0);
    faults() = HostFaults{};
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_EQ(bus.write(2, bytes_of("two")), 0);
    EXPECT_EQ(bus.close(2), 0);
    EXPECT_EQ(host_names(), std::set<std::string>{"SECOND.S00"});
    EXPECT_EQ(dir.read("SECOND.S00"), with_header("SECOND", bytes_of("two")));
}

// Files changed in place keep their path; their failures are reported too.
TEST_F(WriteFailureTest, AppendAndRelativeFilesReportFailures) {
    bus.open(2, "LOG,S,W");
    bus.write(2, bytes_of("first\r"));
    bus.close(2);
    bus.open(2, "LOG,A");
    bus.write(2, bytes_of("second\r"));
    faults().sync_errno = EIO;
    EXPECT_EQ(bus.close(2), kTiaStatusError);
    EXPECT_EQ(bus.status(), "25, WRITE ERROR,00,00");
    faults() = HostFaults{};

    bus.open(3, "REC,L,\x0a");
    ASSERT_EQ(bus.status(), "00, OK,00,00");
    bus.write(3, bytes_of("RECORD"));
    faults().write_budget = 0;
    const std::string position = std::string("P") + static_cast<char>(0x63) + '\x01' + '\x00';
    bus.write(15, bytes_of(position));
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    faults() = HostFaults{};
    bus.close(3);
    // A relative file that cannot even take its header is not made.
    bus.close(15);
    faults().write_budget = 10;
    bus.open(4, "REC2,L,\x0a");
    faults() = HostFaults{};
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_FALSE(dir.exists("REC2.R00"));
}

// A directory the host does not let us write to: the OPEN is refused.
TEST_F(WriteFailureTest, AReadOnlyDirectoryRefusesNewFiles) {
    ASSERT_EQ(bus.save("BEFORE", program(0x1001, 10)), 0);
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    EXPECT_NE(bus.save("AFTER", program(0x1001, 10)) & kTiaStatusError, 0);
    EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00");
    bus.command("C:COPY=BEFORE");
    EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00");
    chmod(dir.path.c_str(), 0755);
    EXPECT_EQ(host_names(), std::set<std::string>{"BEFORE.P00"});
}

// A copy is written under a temporary name as well.
TEST_F(WriteFailureTest, AFailedCopyLeavesNoFile) {
    ASSERT_EQ(bus.save("SOURCE", program(0x1001, 3000)), 0);
    faults().write_budget = 1000;
    bus.command("C:COPY=SOURCE");
    faults() = HostFaults{};
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    EXPECT_EQ(host_names(), std::set<std::string>{"SOURCE.P00"});
}

// D64 sector writes: each failure is reported; a read-only image refuses
// every write with 26.
TEST_F(WriteFailureTest, ImageWritesReportFailures) {
    attach_formatted();
    for (const Cause& c : kCauses) {
        SCOPED_TRACE(c.status);
        faults() = HostFaults{};
        faults().write_budget = 256 * 3;  // the directory sector, the BAM, the first data sector
        faults().write_errno = c.error;
        EXPECT_NE(bus.save("BIG", program(0x1001, 2000)) & kTiaStatusError, 0);
        faults() = HostFaults{};
        EXPECT_EQ(bus.status(), c.status);
        bus.command("S:BIG");
    }
    // Commands that write: each failure shows.
    ASSERT_EQ(bus.save("FILE", program(0x1001, 10)), 0);
    const char* const commands[] = {"R:NEW=FILE", "S:FILE", "N:FRESH,FR", "V", "B-A 0 30 5", "B-F 0 18 0"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        faults().write_budget = 0;
        faults().write_errno = EIO;
        bus.command(command);
        faults() = HostFaults{};
        EXPECT_EQ(bus.status(), "25, WRITE ERROR,00,00");
        bus.close(15);
    }
    bus.open(5, "#");
    faults().write_budget = 0;
    faults().write_errno = ENOSPC;
    bus.command("U2 5 0 1 0");
    faults() = HostFaults{};
    EXPECT_EQ(bus.status(), "72, DISK FULL,00,00");
    bus.close(15);

    // Read-only: every writing command and a SAVE give 26 and leave the image as it was.
    drive_detach_image(m, 0);
    ASSERT_EQ(chmod(dir.file("DISK.D64").c_str(), 0444), 0);
    ASSERT_TRUE(drive_attach_image(m, 0, "DISK.D64"));
    const Bytes before = dir.read("DISK.D64");
    EXPECT_NE(bus.save("MORE", program(0x1001, 10)) & kTiaStatusError, 0);
    EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00");
    for (const char* command : {"B-A 0 1 5", "B-F 0 18 0", "U2 5 0 1 0"}) {
        SCOPED_TRACE(command);
        bus.command(command);
        EXPECT_EQ(bus.status(), "26, WRITE PROTECT ON,00,00");
        bus.close(15);
    }
    EXPECT_EQ(dir.read("DISK.D64"), before);
}

// A real full disk, as BASIC's user meets it: SAVE "X",8 on a tmpfs with no
// room left, then DS$ shows 72 and the file is not there. Needs the right
// to mount a tmpfs.
TEST_F(WriteFailureTest, SaveOnARealFullDiskThroughBasic) {
    const auto small = dir.path / "small";
    std::filesystem::create_directory(small);
    if (geteuid() != 0 || !run_tool("mount -t tmpfs -o size=4k tmpfs '" + small.string() + "'"))
        GTEST_SKIP() << "needs root and the right to mount a tmpfs";
    struct Unmount {
        std::string path;
        ~Unmount() { run_tool("umount '" + path + "'"); }
    } unmount{small.string()};
    {
        std::ofstream filler(small / "filler.bin", std::ios::binary);
        const std::string block(4096, 'f');
        filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::string out;
    ASSERT_TRUE(run_tool("cd '" + small.string() + "' && '" TEDBOX_RUN_PATH
                         "' --frames 900 --screen-text --type '10 PRINT\"HI\"\\nSAVE \"X\",8\\nPRINT DS$\\n'",
                         &out))
        << out;
    EXPECT_NE(out.find("\n72, DISK FULL"), std::string::npos) << out;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(small)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"filler.bin"});
}

}  // namespace
}  // namespace drive_test
