// tedbox: the emulator in an SDL window. ROM files and the file manager's
// media come from the current directory; a file given as the one argument
// (or dropped onto the window) is started by its type.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/machine.h"
#include "host/sdl/sdl_host.h"

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tedbox [FILE]\n"
                 "  Without FILE the machine boots; the file manager (F12) shows the current\n"
                 "  directory. FILE is started by its type: a PRG or P00 program is loaded and\n"
                 "  RUN when it loads at $1001 (loaded only, elsewhere); a D64 disk image goes to\n"
                 "  drive 8 and its first program is loaded (and RUN at $1001); a CTF tape image\n"
                 "  goes to the datasette, LOAD is typed and PLAY pressed; a C2F snapshot is\n"
                 "  restored. Files dropped onto the window are started the same way.\n");
}

}  // namespace

int main(int argc, char** argv) {
    const char* start_path = nullptr;
    if (argc > 2) {
        usage(stderr);
        return 2;
    }
    if (argc == 2) {
        if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
            usage(stdout);
            return 0;
        }
        if (argv[1][0] == '-' && argv[1][1]) {
            usage(stderr);
            return 2;
        }
        start_path = argv[1];
    }
    auto host = std::make_unique<SdlHost>();
    if (!host->ok()) return 1;
    auto machine = std::make_unique<Machine>();
    machine_power_on(*machine);
    machine_start(*machine, *host);
    if (start_path) {
        std::string error;
        if (!host->start_file(*machine, start_path, error)) {
            host->show_error(error);
            return 1;
        }
    }
    machine_run(*machine, *host);
    return 0;
}
