// tedbox-run drives the Monitor as a user does: F9 pressed and released,
// then a typed command; --text-screen prints what the Monitor showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string run_command(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(MonitorRunner, F9ThenTypedRegisterCommandShowsTheRegisterLine) {
    std::string out = run_command(std::string("cd /tmp && ") + TEDBOX_RUN_PATH +
                                  " --frames 400 --keys 43@60,C3@62 --type 'R\\n' --text-screen");
    EXPECT_NE(out.find("Enter ? for commands list and ! for immediate exit from the emulator\n-R\nPC="),
              std::string::npos)
        << out;
    size_t pc = out.find("\nPC=");
    ASSERT_NE(pc, std::string::npos);
    std::string line = out.substr(pc + 1, out.find('\n', pc + 1) - pc - 1);
    // as long as the line's template
    EXPECT_EQ(line.size(),
              std::string("PC=0000  AC=00  XR=00  YR=00  SP=00  SR=00  SV1BDIZC LINE=000 POS=00/00 2CPU=0").size())
        << line;
    EXPECT_EQ(line.substr(7, 5), "  AC=");
    EXPECT_NE(line.find(" LINE="), std::string::npos);
    EXPECT_NE(line.find(" 2CPU="), std::string::npos);
}

}  // namespace
