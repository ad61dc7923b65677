// tedbox-run: the headless runner. Boots the machine in the current directory
// exactly as tedbox does, runs a number of frames with scripted input, and
// writes what was asked. Prints the frame-rate exit line like tedbox.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/machine.h"
#include "host/headless/headless_host.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: tedbox-run [options]\n"
                 "  --frames N          run N frames, then stop (default 250)\n"
                 "  --keys CODE@FRAME,...  set-1 scan-code bytes (hex) delivered at frame ends\n"
                 "  --wav FILE          write the sound of the run (16-bit mono WAV)\n");
}

bool parse_keys(HeadlessHost& host, const char* spec) {
    std::string s(spec);
    size_t pos = 0;
    while (pos < s.size()) {
        size_t comma = s.find(',', pos);
        std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t at = item.find('@');
        if (at == std::string::npos) return false;
        char* end = nullptr;
        unsigned long code = std::strtoul(item.substr(0, at).c_str(), &end, 16);
        if (*end || code > 0xFF) return false;
        unsigned long frame = std::strtoul(item.substr(at + 1).c_str(), &end, 10);
        if (*end) return false;
        host.schedule_key(static_cast<uint32_t>(frame), static_cast<uint8_t>(code));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    auto host = std::make_unique<HeadlessHost>();
    host->set_echo(true);
    uint32_t frames = 250;
    const char* wav_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(a, "--frames")) {
            frames = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
        } else if (!std::strcmp(a, "--keys")) {
            if (!parse_keys(*host, value())) {
                usage();
                return 2;
            }
        } else if (!std::strcmp(a, "--wav")) {
            wav_path = value();
        } else if (!std::strcmp(a, "--unthrottled")) {
            // the default: the virtual clock runs as fast as the machine allows
        } else {
            usage();
            return 2;
        }
    }
    host->set_frame_limit(frames);
    if (wav_path) host->set_audio_capture(true);
    auto machine = std::make_unique<Machine>();
    machine_power_on(*machine);
    machine_start(*machine, *host);
    machine_run(*machine, *host);
    if (wav_path && !host->write_audio_wav(wav_path)) {
        std::fprintf(stderr, "tedbox-run: cannot write %s\n", wav_path);
        return 1;
    }
    return 0;
}
