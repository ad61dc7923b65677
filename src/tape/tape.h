// TapeDeck: the datasette on the processor port.
// PLACEHOLDER until the tape lands: no tape, the read line idles.
#pragma once
#include <cstdint>

struct Machine;

struct TapeDeck {
    uint32_t time_reference;    // cycle_count at the last edge (kept continuous by restart_statistics)
};

void tape_power_on(Machine& m);
// Processor-port read: updates the cassette-read bit (bit 4) of port_latch.
void tape_port_read(Machine& m);
// Processor-port write that changed bits `changed` of the latch (old value given).
void tape_port_write(Machine& m, uint8_t old_latch, uint8_t changed);
void tape_stop(Machine& m);
