// PLACEHOLDER tape deck.
#include "core/machine.h"
#include "tape/tape.h"

// Power-on resets the deck to defaults; port accesses and stop change nothing.
void tape_power_on(Machine& m) { m.tape = TapeDeck{}; }
void tape_port_read(Machine&) {}
void tape_port_write(Machine&, uint8_t, uint8_t) {}
void tape_stop(Machine&) {}
