// tedbox-run's --snapshot-out and --snapshot-in end to end: a BASIC program
// typed in one run is frozen with the machine and runs in the next.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Drives the real executable through the shell, each test in its own temporary directory, so state
// passes between runs only through files there; the checks read exit status, standard output and
// the saved file.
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
