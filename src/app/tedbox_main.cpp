// tedbox: the emulator in an SDL window. It takes no command-line arguments;
// ROM files and media come from the current directory.
#include <memory>

#include "core/machine.h"
#include "host/sdl/sdl_host.h"

int main(int, char**) {
    auto host = std::make_unique<SdlHost>();
    if (!host->ok()) return 1;
    auto machine = std::make_unique<Machine>();
    machine_power_on(*machine);
    machine_start(*machine, *host);
    machine_run(*machine, *host);
    return 0;
}
