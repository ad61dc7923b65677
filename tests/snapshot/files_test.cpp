// Freeze and restore through the host file services: the file written, an
// existing one overwritten, failed creates, and the files a restore refuses
// with the machine left exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/files.h"
#include "snapshot_fixture.h"

using namespace snaptest;

namespace {

// Checks freeze and restore against real files in a temporary directory that each test creates,
// makes the root of the host file services, and deletes again. The shared machine runs three
// frames and is then stopped before a test uses it, because both operations refuse a machine that
// is inside an instruction. Files written through the host services are read back with plain
// streams, and hand-made files go the other way, so neither side checks itself.
class SnapshotFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable array.
        char tmpl[] = "/tmp/c2fXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(files_init(host_files(), dir_.c_str()));
        rig_.run_frames(3);
        rig_.stop();
    }
    void TearDown() override {
        files_close_all(host_files());
        std::filesystem::remove_all(dir_);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    void write_file(const char* name, const std::vector<uint8_t>& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a restore opens the file.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read_file(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        // A file that cannot be opened gives an empty vector, not an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir_;
    Rig rig_;
};

}  // namespace

TEST_F(SnapshotFiles, FreezeWritesTheImageUnderItsName) {
    ASSERT_TRUE(snapshot_freeze(*rig_.m, rig_.host, "GAME.C2F"));
    std::vector<uint8_t> expected(kFileBytes);
    snapshot_encode(*rig_.m, expected.data());
    const std::vector<uint8_t> written = read_file("GAME.C2F");
    // 52 bytes of state and registers plus RAM $0002-$FFFF: 52 + 65534 = 65586.
    EXPECT_EQ(written.size(), 65586u);
    EXPECT_TRUE(written == expected);

    // The same name again overwrites the file without a question.
    rig_.run_slots(1000);
    // A slot count can end inside an instruction, where the second freeze would be refused.
    rig_.stop();
    ASSERT_TRUE(snapshot_freeze(*rig_.m, rig_.host, "GAME.C2F"));
    snapshot_encode(*rig_.m, expected.data());
    EXPECT_TRUE(read_file("GAME.C2F") == expected);

    Rig fresh;
    // The lower-case name must find the file frozen as GAME.C2F.
    ASSERT_TRUE(snapshot_restore(*fresh.m, fresh.host, "game.c2f"));
    EXPECT_EQ(fresh.m->cpu.PC, rig_.m->cpu.PC);
    // The image starts at $0002, so the first two RAM bytes are not in the file and may differ.
    EXPECT_EQ(0, std::memcmp(fresh.m->mem.ram + 2, rig_.m->mem.ram + 2, kRamSize - 2));
}

TEST_F(SnapshotFiles, FailedCreateWritesNothing) {
    EXPECT_FALSE(snapshot_freeze(*rig_.m, rig_.host, "NODIR\\GAME.C2F"));
    write_file("LOCKED.C2F", {1, 2, 3});
    ASSERT_EQ(chmod(path("LOCKED.C2F").c_str(), 0444), 0);
    EXPECT_FALSE(snapshot_freeze(*rig_.m, rig_.host, "LOCKED.C2F"));
    EXPECT_EQ(read_file("LOCKED.C2F").size(), 3u) << "a read-only file is left alone";
}

TEST_F(SnapshotFiles, RefusedFilesLeaveTheMachineUnchanged) {
    std::vector<uint8_t> good = reference_file();
    std::vector<uint8_t> version2 = good;
    // Byte 0 is the version; nothing else differs from the good file, so only the version can
    // cause the refusal.
    version2[0] = 2;
    std::vector<uint8_t> version0 = good;
    version0[0] = 0;
    // The length must match exactly: 65585 and 65587 bytes are refused just as an empty file is.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"EMPTY.C2F", {}},
        {"HEADER.C2F", std::vector<uint8_t>(good.begin(), good.begin() + 52)},     // no RAM
        {"SHORT.C2F", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"HALF.C2F", std::vector<uint8_t>(good.begin(), good.begin() + 30000)},
        {"LONG.C2F", [&] { auto v = good; v.push_back(0); return v; }()},
        {"V2.C2F", version2},
        {"V0.C2F", version0},
    };
    // Taken once for all cases, so a change made by one refused file cannot become the next one's
    // baseline.
    const std::vector<uint8_t> before = bytes_of(*rig_.m);
    for (const auto& c : cases) {
        write_file(c.name, c.bytes);
        EXPECT_FALSE(snapshot_restore(*rig_.m, rig_.host, c.name)) << c.name;
        EXPECT_TRUE(bytes_of(*rig_.m) == before) << c.name << " changed the machine";
    }
    EXPECT_FALSE(snapshot_restore(*rig_.m, rig_.host, "MISSING.C2F"));
    EXPECT_TRUE(bytes_of(*rig_.m) == before);

    write_file("GOOD.C2F", good);
    // The same machine accepts a good file, so the refusals above came from the files and not from
    // its state.
    EXPECT_TRUE(snapshot_restore(*rig_.m, rig_.host, "GOOD.C2F"));
}

// Inside an instruction the continuation cannot be stored or replaced.
TEST_F(SnapshotFiles, RefusedInsideAnInstruction) {
    write_file("GOOD.C2F", reference_file());
    // One cycle is granted, enough for the opcode fetch but not for the rest of the instruction.
    rig_.m->cpu.slot_mode = 1;
    step_one_cycle(*rig_.m);  // the opcode fetch: the instruction has begun
    ASSERT_FALSE(cpu_at_boundary(rig_.m->cpu));
    const std::vector<uint8_t> before = bytes_of(*rig_.m);
    EXPECT_FALSE(snapshot_freeze(*rig_.m, rig_.host, "MID.C2F"));
    // The refusal must come before the file is created, or an empty one would be left behind.
    EXPECT_FALSE(std::filesystem::exists(path("MID.C2F")));
    EXPECT_FALSE(snapshot_restore(*rig_.m, rig_.host, "GOOD.C2F"));
    EXPECT_TRUE(bytes_of(*rig_.m) == before);
}
