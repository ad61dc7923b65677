// The file manager asks before a new medium replaces a file, refuses to
// replace an attached image, and says why an action failed in a message
// box; a failed write leaves no partial file and an older file as it was.
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "fm_fixture.h"

namespace {

class FailureTest : public FileManagerTest {
protected:
    void TearDown() override {
        host_files().faults = HostFaults{};
        FileManagerTest::TearDown();
    }
    bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }
    // Everything in the directory: no temporary file may be left.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    // The disk fills after the first byte.
    void full_disk() {
        host_files().faults.write_budget = 1;
        host_files().faults.write_errno = ENOSPC;
    }
};

TEST_F(FailureTest, NewMediumAsksBeforeItReplacesAFile) {
    const std::vector<uint8_t> old = {1, 2, 3};
    write("OLD.D64", old);
    write("OLD.CTF", old);
    host.type("{F5}old\n\n");                 // DISK: the question waits
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("OLD.D64 EXISTS. REPLACE IT?")) << screen();
    EXPECT_TRUE(shows("YES NO"));
    EXPECT_EQ(read("OLD.D64"), old);

    host.type("{F5}old\n\n\n");               // NO is offered first
    EXPECT_FALSE(run());
    EXPECT_EQ(read("OLD.D64"), old);
    host.type("{F5}old\n\n{ESC}");            // cancelled
    EXPECT_FALSE(run());
    EXPECT_EQ(read("OLD.D64"), old);
    host.type("{F5}old\n{RIGHT}\n{LEFT}\n");  // TAPE, YES
    EXPECT_FALSE(run());
    EXPECT_EQ(read("OLD.CTF"), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0}));
    host.type("{F5}old\n{LEFT}\n{LEFT}\n");   // DISK, YES
    EXPECT_FALSE(run());
    EXPECT_EQ(read("OLD.D64"), std::vector<uint8_t>(174848, 0));
    EXPECT_EQ(names(), (std::set<std::string>{"OLD.CTF", "OLD.D64"}));
}

TEST_F(FailureTest, NewMediumNeverReplacesAnAttachedImage) {
    const std::vector<uint8_t> tape = {0, 0, 1, 0, 1, 0, 9};
    write("DISK.D64", std::vector<uint8_t>(174848, 5));
    write("TAPE.CTF", tape);
    host.type(keys_to("DISK.D64") + "{F7}\n");  // drive 8
    EXPECT_FALSE(run());
    host.type(keys_to("TAPE.CTF") + "{F7}");    // the datasette
    EXPECT_FALSE(run());
    ASSERT_TRUE(drive_has_image(m, 0));
    ASSERT_TRUE(tape_image_attached(m));
    host.type("{F5}disk\n{LEFT}\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("DISK.D64 IS ON DRIVE 8: DETACH IT FIRST (F7)")) << screen();
    EXPECT_FALSE(shows("REPLACE IT?"));
    host.type("{F5}tape\n{RIGHT}\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("TAPE.CTF IS IN THE DATASETTE: DETACH IT FIRST (F7)")) << screen();
    EXPECT_EQ(read("DISK.D64"), std::vector<uint8_t>(174848, 5));
    EXPECT_EQ(read("TAPE.CTF"), tape);
    EXPECT_EQ(names(), (std::set<std::string>{"DISK.D64", "TAPE.CTF"}));
}

// A full disk: the message names it, nothing is left under the name, and a
// snapshot or program saved before stays as it was.
TEST_F(FailureTest, WritesOnAFullDiskSaySoAndLeaveTheOldFile) {
    write("GAME.C2F", {7, 7});
    write("PROG.PRG", {1, 16, 0});
    full_disk();
    const struct {
        const char* keys;
        const char* message;
        const char* name;
        std::vector<uint8_t> before;
    } cases[] = {
        {"{F5}blank\n\n", "CANNOT WRITE BLANK.D64: DISK FULL", "BLANK.D64", {}},
        {"{F4}game\n", "CANNOT WRITE GAME.C2F: DISK FULL", "GAME.C2F", {7, 7}},
        {"{F2}prog\n", "CANNOT WRITE PROG.PRG: DISK FULL", "PROG.PRG", {1, 16, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        full_disk();
        host.type(c.keys);
        EXPECT_FALSE(run());
        EXPECT_TRUE(shows(c.message)) << screen();
        if (c.before.empty()) EXPECT_FALSE(exists(c.name));
        else EXPECT_EQ(read(c.name), c.before);
        host.type(" ");                           // the box goes, the panel comes back
        EXPECT_FALSE(run());
        EXPECT_FALSE(shows(c.message));
    }
    EXPECT_EQ(names(), (std::set<std::string>{"GAME.C2F", "PROG.PRG"}));
}

TEST_F(FailureTest, FailuresTheHostReportsAreShown) {
    write("RO.PRG", prg(0x1001, 4));
    write("GAME.PRG", prg(0x1001, 4));
    make_dir("SUB");
    chmod((dir / "RO.PRG").c_str(), 0444);    // read-only to the host file services, whoever runs
    host.type(keys_to("RO.PRG") + "{F8}{LEFT}\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("CANNOT DELETE RO.PRG: READ-ONLY FILE")) << screen();
    EXPECT_TRUE(exists("RO.PRG"));

    // Files and directories the host will not open.
    const std::string path_before(m.directory_table.current_path, m.directory_table.current_path_length);
    host.type(" ");
    EXPECT_FALSE(run());
    host.type(keys_to("GAME.PRG") + "\n");
    host_files().faults.open_errno = EACCES;
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("CANNOT OPEN GAME.PRG: NO PERMISSION")) << screen();
    host.type(" ");
    EXPECT_FALSE(run());
    host_files().faults.open_errno = 0;
    host.type(keys_to("SUB") + "\n");
    host_files().faults.open_errno = EACCES;
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("CANNOT ENTER SUB: NO PERMISSION")) << screen();
    EXPECT_EQ(std::string(m.directory_table.current_path, m.directory_table.current_path_length), path_before);
    host_files().faults.open_errno = 0;

    // A directory without write permission, read-only for everyone.
    chmod(dir.c_str(), 0555);
    host.type(" {F2}new\n");
    EXPECT_FALSE(run());
    EXPECT_TRUE(shows("CANNOT WRITE NEW.PRG: WRITE-PROTECTED")) << screen();
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(names(), (std::set<std::string>{"GAME.PRG", "RO.PRG", "SUB"}));
}

}  // namespace
