// ted_slot: one TED slot as a call, for the front ends' steppers and the
// tests; the main loop inlines the same routine (slot_engine.h).
#include "ted/slot_engine.h"

int8_t ted_slot(Machine& m, Host& host) { return ted_slot_engine::slot(m, host); }
