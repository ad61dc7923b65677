// Machine-language monitor.
// PLACEHOLDER until the monitor lands.
#pragma once
#include <cstdint>

struct Machine;
class Host;

struct MonitorState {
    uint8_t zoom;
};

void monitor_power_on(Machine& m);
void run_monitor(Machine& m, Host& host);
// Watchpoint check of write_byte while watch_armed is set.
void monitor_write_watch(Machine& m, uint16_t addr);
