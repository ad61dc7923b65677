// tedbox-run's --snapshot-out and --snapshot-in end to end: a BASIC program
// typed in one run is frozen with the machine and runs in the next.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class SnapshotRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/tedbox-c2f-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs tedbox-run in the test directory; returns its standard output.
    std::string run(const std::string& args, int& status) {
        const std::string out_path = dir_ + "/stdout.txt";
        const std::string cmd = "cd " + dir_ + " && " + TEDBOX_RUN_PATH + " " + args + " >stdout.txt 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        // A shell that did not exit normally gives -1, distinct from the 1 expected for a refused
        // file.
        status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        std::ifstream in(out_path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Standard output and error together.
    std::string run_all(const std::string& args, int& status) {
        const std::string cmd = "cd " + dir_ + " && timeout 60 " + TEDBOX_RUN_PATH + " " + args + " >all.txt 2>&1";
        const int rc = std::system(cmd.c_str());
        status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        std::ifstream in(dir_ + "/all.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<uint8_t> bytes(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir_;
};

}  // namespace

TEST_F(SnapshotRunner, FrozenProgramRunsAfterRestore) {
    int status = -1;
    // The doubled backslash leaves \n as two characters inside the shell's single quotes, for the
    // program to interpret.
    run("--frames 300 --type '10 PRINT 6*7\\n' --snapshot-out state.c2f", status);
    ASSERT_EQ(status, 0);
    const std::string file = dir_ + "/state.c2f";
    ASSERT_EQ(std::filesystem::file_size(file), 65586u);
    std::ifstream in(file, std::ios::binary);
    char version[2] = {};
    in.read(version, 2);
    // The version is a little-endian word, so 1 is stored as bytes 1, 0.
    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 0);

    std::string out = run("--snapshot-in state.c2f --frames 150 --type-at 5 --type 'RUN\\n' --screen-text", status);
    EXPECT_EQ(status, 0);
    // Only RUN is typed here, so the listing must come from the restored screen, and 42 from
    // executing the restored program.
    EXPECT_NE(out.find("10 PRINT 6*7"), std::string::npos) << out;
    EXPECT_NE(out.find(" 42"), std::string::npos) << out;
}

TEST_F(SnapshotRunner, RefusesAFileThatIsNotASnapshot) {
    std::ofstream(dir_ + "/short.c2f") << "not a snapshot";
    int status = -1;
    run("--snapshot-in short.c2f --frames 5", status);
    EXPECT_EQ(status, 1);
    run("--snapshot-in missing.c2f --frames 5", status);
    EXPECT_EQ(status, 1);
}

// Only a regular file is read: a directory, a FIFO (which would block an
// open) and a device are refused with the reason, never with a crash.
TEST_F(SnapshotRunner, RefusesWhatIsNotAFile) {
    std::filesystem::create_directory(dir_ + "/dir.c2f");
    ASSERT_EQ(mkfifo((dir_ + "/pipe.c2f").c_str(), 0644), 0);
    const struct {
        const char* arg;
        const char* reason;
    } cases[] = {
        {"dir.c2f", "is a directory"},
        {"pipe.c2f", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        int status = -1;
        const std::string out = run_all(std::string("--snapshot-in ") + c.arg + " --frames 5", status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(std::string("tedbox-run: cannot restore ") + c.arg + ": " + c.reason), std::string::npos)
            << out;
    }
}

// A run that ends in the Monitor stores the machine as the Monitor shows it:
// the cycle left in the slot (2CPU=1 on the register line) is in the file.
TEST_F(SnapshotRunner, StoresTheSlotAllowanceAsTheMachineHasIt) {
    int ones = 0;
    for (int frame = 150; frame < 160; ++frame) {
        SCOPED_TRACE(frame);
        int status = -1;
        const std::string out = run("--frames 400 --keys F9@" + std::to_string(frame) +
                                        " --type 'R\\n' --text-screen --snapshot-out mon.c2f",
                                    status);
        ASSERT_EQ(status, 0);
        const size_t at = out.rfind("2CPU=");
        ASSERT_NE(at, std::string::npos) << out;
        const int shown = out[at + 5] - '0';
        const std::vector<uint8_t> file = bytes("mon.c2f");
        ASSERT_EQ(file.size(), 65586u);
        EXPECT_EQ(file[2], shown);
        ones += shown == 1;
    }
    EXPECT_GT(ones, 0) << "no case with a cycle left in the slot";
}

// The outputs on a real full disk: each fails with the disk's reason, exit
// status 1, and leaves the file that was there. Needs the right to mount a
// tmpfs.
TEST_F(SnapshotRunner, OutputsOnAFullDiskLeaveTheOldFiles) {
    const std::string small = dir_ + "/small";
    std::filesystem::create_directory(small);
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=32k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs root and the right to mount a tmpfs";
    struct Unmount {
        std::string path;
        ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
    } unmount{small};
    for (const char* name : {"out.wav", "out.c2f"}) std::ofstream(small + "/" + name) << "old";
    int status = -1;
    const std::string out = run_all("--frames 100 --wav small/out.wav --snapshot-out small/out.c2f", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("tedbox-run: cannot write small/out.wav: the disk is full"), std::string::npos) << out;
    EXPECT_NE(out.find("tedbox-run: cannot write small/out.c2f: the disk is full"), std::string::npos) << out;
    EXPECT_NE(out.find("Emulation's finished"), std::string::npos) << out;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(small)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.c2f", "out.wav"}));
    for (const char* name : {"out.wav", "out.c2f"}) {
        std::ifstream in(small + "/" + name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << name;
    }
}
