// Files given by host path that are not regular files -- a directory, a FIFO
// (whose open would wait for a writer), a device -- are refused at once with
// the reason, as the start file, --load and --snapshot-in.
#include <sys/stat.h>

#include "app_fixture.h"

namespace {

using RefusedInputs = AppDir;

TEST_F(RefusedInputs, WhatIsNotARegularFileIsRefusedWithTheReason) {
    std::filesystem::create_directory(dir / "GAME.PRG");
    ASSERT_EQ(mkfifo((dir / "pipe.c2f").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.prg").c_str(), 0644), 0);
    const struct {
        std::string args, message;
    } cases[] = {
        {"GAME.PRG", "tedbox-run: GAME.PRG: is a directory"},
        {"pipe.c2f", "tedbox-run: pipe.c2f: is not a regular file (a device, pipe or socket)"},
        {"/dev/zero", "tedbox-run: /dev/zero: is not a regular file (a device, pipe or socket)"},
        {"--load pipe.prg", "tedbox-run: cannot load pipe.prg: is not a regular file (a device, pipe or socket)"},
        {"--load GAME.PRG", "tedbox-run: cannot load GAME.PRG: is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string out = run(c.args + " --frames 5", status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

}  // namespace
