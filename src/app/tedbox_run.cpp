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
#include "host/headless/typing.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: tedbox-run [options]\n"
                 "  --frames N          run N frames, then stop (default 250)\n"
                 "  --keys CODE@FRAME,...  set-1 scan-code bytes (hex) delivered at frame ends\n"
                 "  --type TEXT         type TEXT after the keys given so far (\\n Enter, \\b Backspace,\n"
                 "                      \\e Esc, \\\\ backslash); a waiting front end takes each key at once\n"
                 "  --text-screen       print the front ends' text screen at the end\n"
                 "  --wav FILE          write the sound of the run (16-bit mono WAV)\n");
}

// The frame of the last key scheduled so far; --type continues after it.
uint32_t g_last_key_frame = 0;
// Typing into the firmware starts once it has booted.
constexpr uint32_t kFirstTypingFrame = 100;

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
        if (frame > g_last_key_frame) g_last_key_frame = static_cast<uint32_t>(frame);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return true;
}

// --type TEXT with its escapes, scheduled after the keys so far.
bool parse_type(HeadlessHost& host, const char* spec) {
    std::string text;
    for (const char* p = spec; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            text.push_back(*p);
            continue;
        }
        switch (*++p) {
        case 'n': text.push_back('\n'); break;
        case 'b': text.push_back('\b'); break;
        case 'e': text.push_back('\x1b'); break;
        default: text.push_back(*p); break;
        }
    }
    uint32_t start = g_last_key_frame + 1 > kFirstTypingFrame ? g_last_key_frame + 1 : kFirstTypingFrame;
    uint32_t end = schedule_typing(host, start, text.c_str());
    if (end == 0) return false;
    g_last_key_frame = end;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    auto host = std::make_unique<HeadlessHost>();
    host->set_echo(true);
    uint32_t frames = 250;
    const char* wav_path = nullptr;
    bool print_text_screen = false;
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
        } else if (!std::strcmp(a, "--type")) {
            if (!parse_type(*host, value())) {
                std::fprintf(stderr, "tedbox-run: --type: a character has no key\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--text-screen")) {
            print_text_screen = true;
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
    if (print_text_screen) std::fputs(text_dump(host->text).c_str(), stdout);
    if (wav_path && !host->write_audio_wav(wav_path)) {
        std::fprintf(stderr, "tedbox-run: cannot write %s\n", wav_path);
        return 1;
    }
    return 0;
}
