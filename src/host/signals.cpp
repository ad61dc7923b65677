#include "host/signals.h"

#include <signal.h>

#include <csignal>

#include "core/machine.h"

namespace {

volatile std::sig_atomic_t g_pending = 0;

void on_signal(int sig) {
    if (g_pending) {
        // A second signal: the default action, at once (the signal is held
        // until this handler returns).
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_pending = sig;
}

}  // namespace

void signals_install() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // system calls go on: the exit still writes its files
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int signals_pending() { return g_pending; }

void signals_clear() { g_pending = 0; }

bool signals_request_exit(Machine& m) {
    const int sig = g_pending;
    if (!sig) return false;
    if (sig == SIGINT) m.aborted = true;
    request_loop_continuation(m, LoopContinuation::exit_emulator);
    return true;
}
