// tedbox-run's keyboard options end to end: key names in --keys, --type into
// a waiting front end, and refused scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs tedbox-run in an empty directory (no ROM files there) and returns
// its standard output; `status` gets the exit status.
std::string run(const std::string& args, int& status) {
    char dir[] = "/tmp/tedbox-input-XXXXXX";
    if (!mkdtemp(dir)) return "";
    // A run that never ends is a failure too, not a hung suite.
    std::string cmd = std::string("cd ") + dir + " && timeout 120 " + TEDBOX_RUN_PATH + " " + args + " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
    return out;
}

}  // namespace

TEST(Runner, KeyNamesOpenTheMonitorAndTypedTextReachesIt) {
    int status = -1;
    std::string out = run("--frames 400 --keys F9@20 --type 'R\\n' --text-screen", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("PC="), std::string::npos) << out;
}

TEST(Runner, RefusesUnknownKeysAndUntypeableText) {
    int status = -1;
    run("--frames 10 --keys NOSUCHKEY@5", status);
    EXPECT_EQ(status, 2);
    run("--frames 10 --type '{NOSUCHKEY}'", status);
    EXPECT_EQ(status, 2);
    run("--frames 10 --keys 2a@5,aa@8 --type-at 20 --type 'LIST\\n'", status);
    EXPECT_EQ(status, 0);
}

TEST(Runner, RefusesFrameNumbersThatAreNoNumbers) {
    // A frame count of 0 or a typo would run without end.
    for (const char* args : {"--frames 0", "--frames abc", "--frames 12x", "--frames -5", "--type-at x --type A",
                             "--frames 10 --keys F9@-1", "--frames 10 --keys F9@"}) {
        int status = -1;
        run(args, status);
        EXPECT_EQ(status, 2) << args;
    }
    int status = -1;
    run("--frames 10 --load NOSUCH.PRG", status);
    EXPECT_EQ(status, 1);
}

TEST(Runner, HelpIsNoError) {
    int status = -1;
    const std::string out = run("--help", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("usage: tedbox-run", 0), 0u) << out;
}

TEST(Runner, TypeRefusesWhatThePlus4KeyboardCannotTypeAndNamesIt) {
    // Dropping the bar silently typed PRINT "AB" and succeeded.
    char dir[] = "/tmp/tedbox-input-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const char* text : {"PRINT \"A|B\"", "A~B", "`"}) {
        const std::string cmd = std::string("cd ") + dir + " && " + TEDBOX_RUN_PATH + " --frames 10 --type '" + text +
                                "' 2>&1 >/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512] = {};
        const size_t n = fread(buf, 1, sizeof buf - 1, p);
        const int rc = pclose(p);
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 2) << text;
        const std::string err(buf, n);
        const char bad = std::string(text).find('|') != std::string::npos ? '|' : text[0] == '`' ? '`' : '~';
        EXPECT_NE(err.find(std::string("cannot type '") + bad + "'"), std::string::npos) << err;
    }
    std::system((std::string("rm -rf ") + dir).c_str());
    int status = -1;
    // Keys by name ({F1}) and the pound key (\\) are Plus/4 keys.
    run("--frames 10 --type '{CLR}\\\\'", status);
    EXPECT_EQ(status, 0);
}

TEST(Runner, KeysGivenByNameWithKColonAreNeverReadAsHex) {
    // A@120 is the byte $0A (no key); k:A@120 is the A key; both A and B
    // pressed by name type them into BASIC.
    int status = -1;
    std::string out = run("--frames 200 --keys k:A@120,k:B@130 --screen-text", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("\nAB "), std::string::npos) << out;
    out = run("--frames 200 --keys A@120,B@130 --screen-text", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.find("\nAB "), std::string::npos) << out;
    run("--frames 10 --keys k:NOSUCHKEY@5", status);
    EXPECT_EQ(status, 2);
    run("--frames 10 --keys k:@5", status);
    EXPECT_EQ(status, 2);
}
