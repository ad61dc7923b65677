// SIGTERM, SIGINT and SIGHUP end a tedbox-run run as its frame limit does:
// every output is written whole (the WAV header counts the samples that are
// there), the frame-rate line is printed and the exit status is 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "app_fixture.h"

namespace {

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

class Signals : public AppDir {
protected:
    pid_t child_ = 0;

    void TearDown() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        AppDir::TearDown();
    }

    // tedbox-run in the test directory, its output in out.txt.
    void start(const std::vector<std::string>& args) {
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv;
            std::string path = TEDBOX_RUN_PATH;
            argv.push_back(path.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(121);
        }
    }

    // The process catches `sig` (its handler is installed): from then on a
    // signal cannot kill it by its default action.
    bool catches(int sig) {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream status("/proc/" + std::to_string(child_) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.rfind("SigCgt:", 0) != 0) continue;
                const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                if (mask >> (sig - 1) & 1) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The exit status, or -1 when it did not end in time (it is then killed).
    int wait_exit(int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            int st = 0;
            if (waitpid(child_, &st, WNOHANG) == child_) {
                child_ = 0;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string file(const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(Signals, EachSignalEndsTheRunAsItsEndDoes) {
    const struct {
        int sig;
        const char* line;
    } cases[] = {
        {SIGTERM, "Emulation's finished, average frame rate -- "},
        {SIGINT, "Emulation's  aborted, average frame rate -- "},  // the terminal's abort key
        {SIGHUP, "Emulation's finished, average frame rate -- "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        std::filesystem::remove(dir / "out.wav");
        std::filesystem::remove(dir / "out.c2f");
        // Far more frames than the run lives.
        start({"--frames", "100000000", "--wav", "out.wav", "--snapshot-out", "out.c2f", "--screenshot", "out.png"});
        ASSERT_TRUE(catches(c.sig));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(child_, c.sig);
        EXPECT_EQ(wait_exit(60), 0);
        const std::string out = file("out.txt");
        EXPECT_NE(out.find(c.line), std::string::npos) << out;

        const std::string wav = file("out.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
        EXPECT_GT(wav.size(), 44u) << "no sound was captured before the signal";

        const std::string c2f = file("out.c2f");
        ASSERT_EQ(c2f.size(), 65586u);
        EXPECT_EQ(c2f[0], 1);
        EXPECT_EQ(c2f[1], 0);
        EXPECT_EQ(file("out.png").substr(1, 3), "PNG");
    }
}

}  // namespace
