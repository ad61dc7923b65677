// Termination signals: SIGTERM, SIGINT and SIGHUP end the emulator as F10
// does. The handler only records the signal (it is async-signal-safe); the
// main loop looks at frame ends, and the front ends' waits in the hosts, and
// leaves through the normal exit, so files are closed, outputs written and
// the frame-rate line printed. A second signal ends the process at once.
#pragma once

struct Machine;

// Installs the handler for the three signals.
void signals_install();
// The first signal received since the start (or signals_clear), or 0.
int signals_pending();
void signals_clear();

// A signal is pending: the machine is set to leave as F10 leaves it (SIGINT,
// the terminal's abort key, with the "aborted" exit line). True when so.
bool signals_request_exit(Machine& m);
