// PLACEHOLDER monitor: returns at once.
#include "core/machine.h"
#include "monitor/monitor.h"

void monitor_power_on(Machine& m) { m.monitor = MonitorState{}; }
void run_monitor(Machine&, Host&) {}
void monitor_write_watch(Machine& m, uint16_t) { m.mem.watch_armed = false; }
