// Full-screen file manager.
// PLACEHOLDER until the file manager lands.
#pragma once
#include <cstdint>

struct Machine;
class Host;

struct FileManagerState {
    uint8_t unused;
};

void file_manager_power_on(Machine& m);
void run_file_manager(Machine& m, Host& host);
