// The termination signals' handler: the first signal is only recorded and
// turned into the exit at the loop's next look; a second one ends the
// process at once by its default action. Each case runs in a child process,
// whose handlers and death do not touch the test runner.
#include "host/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "core/machine.h"

namespace {

// Runs body in a child; its wait status.
template <class Body>
int in_child(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(SignalHandler, TheFirstSignalAsksForTheExitOfF10) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const int status = in_child([sig] {
            signals_install();
            auto m = std::make_unique<Machine>();
            machine_power_on(*m);
            if (signals_request_exit(*m) || m->loop_continuation != LoopContinuation::run_slot) _exit(2);
            raise(sig);
            if (signals_pending() != sig) _exit(3);
            if (!signals_request_exit(*m) || m->loop_continuation != LoopContinuation::exit_emulator) _exit(4);
            // Only SIGINT, the terminal's abort key, changes the exit line.
            if (m->aborted != (sig == SIGINT)) _exit(5);
        });
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the first signal";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(SignalHandler, ASecondSignalEndsTheProcessAtOnce) {
    const struct {
        int first, second;
    } cases[] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
        const int status = in_child([c] {
            signals_install();
            raise(c.first);
            if (signals_pending() != c.first) _exit(3);
            raise(c.second);
            _exit(4);  // still alive
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.second);
    }
}

}  // namespace
