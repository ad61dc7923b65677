// ted_slot: one TED slot as a call, for the front ends' steppers and the
// tests; the main loop inlines the same routine (slot_engine.h).
#include "ted/slot_engine.h"

namespace {

// The slots of a bad line that grant nothing run here in a row.
[[gnu::noinline]] int8_t run_until_granted(Machine& m, Host& host) {
    int8_t mode;
    do mode = ted_slot_engine::run_slot(m, host);
    while (mode == 0);
    return mode;
}

}  // namespace

int8_t ted_slot(Machine& m, Host& host) {
    int8_t mode = ted_slot_engine::run_slot(m, host);
    if (mode == 0) [[unlikely]] mode = run_until_granted(m, host);
    m.cpu.slot_mode = mode;
    return mode;
}
