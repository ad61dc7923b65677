// tedbox in the browser: the machine boots when the page has loaded. The
// PC-file drive serves /files, the page's in-memory file system, where
// opened and dropped files go and where the machine saves; the page lists
// it for download.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "core/machine.h"
#include "host/web/web_host.h"

int main() {
    mkdir("/files", 0777);
    if (chdir("/files") != 0) return 1;
    auto host = std::make_unique<WebHost>();
    auto machine = std::make_unique<Machine>();
    machine_power_on(*machine);
    machine_start(*machine, *host);
    machine_run(*machine, *host);
    EM_ASM({ if (Module.tedboxStopped) Module.tedboxStopped(); });
    return 0;
}
