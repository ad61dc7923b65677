// tedbox-run: the headless runner. Boots the machine in the current directory
// exactly as tedbox does, runs a number of frames with scripted input, and
// writes what was asked. Prints the frame-rate exit line like tedbox.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/screen_text.h"
#include "filemanager/autostart.h"
#include "filemanager/program_load.h"
#include "host/files.h"
#include "host/headless/headless_host.h"
#include "input/typing.h"
#include "host/png.h"
#include "host/signals.h"
#include "host/wav.h"
#include "snapshot/snapshot.h"
#include "tape/tape.h"

namespace {

void usage(std::FILE* out = stderr) {
    std::fprintf(out,
                 "usage: tedbox-run [options] [FILE]\n"
                 "  FILE                start FILE as tedbox FILE does: PRG/P00 loaded (RUN when it\n"
                 "                      loads at $1001), D64 on drive 8 and its first program loaded,\n"
                 "                      CTF on the datasette with LOAD and PLAY, C2F restored\n"
                 "  --frames N          run N frames, then stop (default 250)\n"
                 "  --unthrottled       run on a virtual clock, as fast as the machine allows\n"
                 "                      (the default and only mode; accepted for scripts)\n"
                 "  --screenshot FILE.png  write the last frame as a PNG\n"
                 "  --screenshot-full FILE.png  write the last full picture (384 x 288, the frame\n"
                 "                      with its borders) as a PNG\n"
                 "  --keys KEY@FRAME,...  set-1 scan-code bytes (hex) delivered at frame ends, or PC\n"
                 "                      keys by name, pressed and released (F9, ESC, RETURN, UP, KP8,\n"
                 "                      SHIFT+F11, PAUSE, ...; F1-F9 are keys, write 0xF1 for the\n"
                 "                      byte); k:NAME is always a name (k:A the A key, A the byte $0A)\n"
                 "  --type TEXT         type TEXT after the keys given so far (\\n RETURN, \\b DEL,\n"
                 "                      \\e ESC, \\\\ the pound key, {CLR} {UP} {F1} {SHIFT-X} {CBM-X} keys by\n"
                 "                      name): the Plus/4 keys that type it, or while a front end\n"
                 "                      waits, the PC keys, each taken at once\n"
                 "  --type-at FRAME     start the next --type at FRAME (default: 100, or later keys)\n"
                 "  --text-screen       print the front ends' text screen at the end\n"
                 "  --wav FILE          write the sound of the run (16-bit mono WAV)\n"
                 "  --sound MODE        sound mode: ted (the TED's own voices, the default),\n"
                 "                      speaker (the PC-speaker model), fm (an OPL2 chip) or none\n"
                 "  --screen-text       print the machine's 40 x 25 text screen at the end\n"
                 "  --load FILE         load a PRG or P00 file into RAM once the firmware has booted,\n"
                 "                      as the file manager does (type RUN or its SYS to start it)\n"
                 "  --snapshot-in FILE.c2f   restore a C2F snapshot right after start-up\n"
                 "  --snapshot-out FILE.c2f  freeze the machine into a C2F snapshot at the end\n"
                 "  --tape FILE.ctf     attach a CTF tape image to the datasette (device 1); PLAY is\n"
                 "                      --keys SCROLLLOCK@FRAME, PLAY with RECORD NUMLOCK@FRAME\n"
                 "  --disk8 FILE.d64    attach a D64 disk image to drive 8 (--disk9: drive 9); a drive\n"
                 "                      without one serves the current directory's PRG and P00 files\n");
}

// --sound's names of the sound modes.
bool parse_sound_mode(const char* name, int& mode) {
    static const struct {
        const char* name;
        uint8_t mode;
    } kModes[] = {{"ted", kSoundModeTed}, {"speaker", kSoundModeSpeaker}, {"fm", kSoundModeFm}, {"none", kSoundModeNone}};
    for (const auto& m : kModes)
        if (!std::strcmp(name, m.name)) {
            mode = m.mode;
            return true;
        }
    return false;
}

// The frame of the last key scheduled so far; --type continues after it.
uint32_t g_last_key_frame = 0;
// Typing into the firmware starts once it has booted.
constexpr uint32_t kFirstTypingFrame = 100;

// A frame number or count: decimal digits only, at least `min`.
bool parse_frame_number(const char* text, uint32_t min, uint32_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end || errno || text[0] == '-' || text[0] == '+' || v < min || v > UINT32_MAX) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool parse_keys(HeadlessHost& host, const char* spec) {
    std::string s(spec);
    size_t pos = 0;
    while (pos < s.size()) {
        size_t comma = s.find(',', pos);
        std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t at = item.find('@');
        if (at == std::string::npos) return false;
        const std::string frame_text = item.substr(at + 1);
        uint32_t frame = 0;
        if (!parse_frame_number(frame_text.c_str(), 0, frame)) return false;
        char* end = nullptr;
        std::string key = item.substr(0, at);
        // "k:NAME" is always a key by name (k:A is the A key, not the byte $0A).
        const bool by_name = key.size() > 2 && (key[0] == 'k' || key[0] == 'K') && key[1] == ':';
        if (by_name) key = key.substr(2);
        std::string upper_key = key;
        for (char& c : upper_key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper_key == "PAUSE") {
            // The Pause key has no set-1 code of its own.
            host.schedule_pause(frame);
            if (frame > g_last_key_frame) g_last_key_frame = frame;
            if (comma == std::string::npos) break;
            pos = comma + 1;
            continue;
        }
        // A hex byte (one or two digits, or 0x and two), unless it names a key:
        // F1-F12 are the function keys.
        const bool has_prefix = key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X');
        const size_t digits = has_prefix ? key.size() - 2 : key.size();
        unsigned long code = std::strtoul(key.c_str(), &end, 16);
        std::vector<TimedCode> taps;
        const bool function_key = !has_prefix && (key[0] == 'F' || key[0] == 'f') && tap_pc_keys(key, 0, taps);
        taps.clear();
        if (!by_name && !key.empty() && !*end && digits <= 2 && !function_key) {
            taps.push_back({static_cast<uint32_t>(frame), static_cast<uint8_t>(code)});
        } else if (!tap_pc_keys(key, static_cast<uint32_t>(frame), taps)) {
            return false;
        }
        for (const TimedCode& t : taps) {
            host.schedule_key(t.frame, t.code);
            if (t.frame > g_last_key_frame) g_last_key_frame = t.frame;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return true;
}

// --type TEXT with its escapes, scheduled after the keys so far (or at the
// frame of --type-at).
bool parse_type(HeadlessHost& host, const char* spec, uint32_t type_at, std::string& error) {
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
    if (!plus4_types_all(text, error)) return false;
    uint32_t start = type_at ? type_at
                             : std::max({g_last_key_frame + 1, kFirstTypingFrame, host.typist().end_frame()});
    if (!host.typist().add(text, start, error)) return false;
    g_last_key_frame = std::max(g_last_key_frame, host.typist().end_frame());
    return true;
}

// Snapshots from and to host paths (long names too); the file image is the
// snapshot subsystem's. A failure is a message with its reason.
bool restore_snapshot_file(Machine& m, Host& host, const char* path, std::string& why) {
    std::vector<uint8_t> image;
    // One byte more than a snapshot: a longer file is refused as such.
    if (!files_read_host(host_files(), path, image, kSnapshotBytes + 1, &why)) return false;
    if (!snapshot_apply(m, host, image.data(), image.size())) {
        why = "not a snapshot (65,586 bytes, version 1)";
        return false;
    }
    // The cycle left in the frozen slot runs first, as when a front end
    // gives the machine back.
    step_one_cycle(m);
    return true;
}

bool freeze_snapshot_file(Machine& m, Host& host, const char* path, std::string& why) {
    // The run may have stopped inside an instruction: finish it first, as
    // on entry to a front end. At an instruction boundary -- a run that ended
    // in the Monitor or the file manager -- the machine is stored as it
    // stands, with what is left of the slot's allowance.
    if (!cpu_at_boundary(m.cpu)) {
        try {
            finish_instruction(m, host);
        } catch (const LoopJump&) {
            machine_reset(m);  // a halting opcode reset the machine
        }
    }
    std::vector<uint8_t> image(kSnapshotBytes);
    snapshot_encode(m, image.data());
    return files_write_host_atomic(host_files(), path, image.data(), image.size(), &why);
}

}  // namespace

int main(int argc, char** argv) {
    // SIGTERM, SIGINT and SIGHUP end the run as its frame limit does, with
    // every output written.
    signals_install();
    auto host = std::make_unique<HeadlessHost>();
    host->set_echo(true);
    uint32_t frames = 250;
    const char* screenshot_path = nullptr;
    const char* screenshot_full_path = nullptr;
    const char* wav_path = nullptr;
    bool print_text_screen = false;
    bool print_screen_text = false;
    const char* load_path = nullptr;
    const char* snapshot_in = nullptr;
    const char* snapshot_out = nullptr;
    const char* tape_path = nullptr;
    const char* disk_paths[2] = {nullptr, nullptr};
    uint32_t type_at = 0;
    const char* start_path = nullptr;
    int sound_mode = -1;  // -1: the start mode, or a snapshot's
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(stdout);
            return 0;
        } else if (!std::strcmp(a, "--frames")) {
            // 0 or a typo would otherwise run for ever.
            if (!parse_frame_number(value(), 1, frames)) {
                std::fprintf(stderr, "tedbox-run: --frames needs a number of frames (1 or more)\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--keys")) {
            if (!parse_keys(*host, value())) {
                usage();
                return 2;
            }
        } else if (!std::strcmp(a, "--type")) {
            std::string error;
            if (!parse_type(*host, value(), type_at, error)) {
                std::fprintf(stderr, "tedbox-run: --type: %s\n", error.c_str());
                return 2;
            }
            type_at = 0;
        } else if (!std::strcmp(a, "--type-at")) {
            if (!parse_frame_number(value(), 0, type_at)) {
                std::fprintf(stderr, "tedbox-run: --type-at needs a frame number\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--screen-text")) {
            print_screen_text = true;
        } else if (!std::strcmp(a, "--load")) {
            load_path = value();
        } else if (!std::strcmp(a, "--snapshot-in")) {
            snapshot_in = value();
        } else if (!std::strcmp(a, "--snapshot-out")) {
            snapshot_out = value();
        } else if (!std::strcmp(a, "--tape")) {
            tape_path = value();
        } else if (!std::strcmp(a, "--disk8") || !std::strcmp(a, "--disk9")) {
            disk_paths[a[6] - '8'] = value();
        } else if (!std::strcmp(a, "--text-screen")) {
            print_text_screen = true;
        } else if (!std::strcmp(a, "--wav")) {
            wav_path = value();
        } else if (!std::strcmp(a, "--sound")) {
            if (!parse_sound_mode(value(), sound_mode)) {
                std::fprintf(stderr, "tedbox-run: --sound needs ted, speaker, fm or none\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--screenshot")) {
            screenshot_path = value();
        } else if (!std::strcmp(a, "--screenshot-full")) {
            screenshot_full_path = value();
        } else if (!std::strcmp(a, "--unthrottled")) {
            // the default: the virtual clock runs as fast as the machine allows
        } else if (a[0] != '-' && !start_path) {
            start_path = a;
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
    if (snapshot_in) {
        std::string why;
        if (!restore_snapshot_file(*machine, *host, snapshot_in, why)) {
            std::fprintf(stderr, "tedbox-run: cannot restore %s: %s\n", snapshot_in, why.c_str());
            return 1;
        }
    }
    // A mode asked for wins over a snapshot's.
    if (sound_mode >= 0) sound_set_mode(*machine, *host, static_cast<uint8_t>(sound_mode));
    if (tape_path) {
        // The image is attached as the file manager attaches it (it must open
        // for reading and writing); the runner takes a host path.
        std::string dos;
        if (!dos_path_for_host_file(tape_path, dos) || !tape_attach_image(*machine, dos.c_str())) {
            std::fprintf(stderr, "tedbox-run: cannot attach %s\n", tape_path);
            return 1;
        }
    }
    for (int unit = 0; unit < 2; ++unit) {
        // Attached as the file manager attaches it: read-only images are
        // write-protected.
        std::string dos;
        if (disk_paths[unit] &&
            (!dos_path_for_host_file(disk_paths[unit], dos) || !drive_attach_image(*machine, unit, dos.c_str()))) {
            std::fprintf(stderr, "tedbox-run: cannot attach %s\n", disk_paths[unit]);
            return 1;
        }
    }
    Autostart autostart;
    if (start_path) {
        std::string error;
        if (!autostart.begin(*machine, *host, start_path, AutostartWhen::start_up, error)) {
            std::fprintf(stderr, "tedbox-run: %s\n", error.c_str());
            return 1;
        }
        host->every_frame([&autostart, &host](Machine& m) {
            autostart.frame_end(m);
            const std::string message = autostart.take_message();
            if (!message.empty()) host->print_line(("tedbox: " + message).c_str());
        });
    }
    bool load_failed = false;
    if (load_path) {
        // After the boot (whose NEW would clear a program loaded earlier) and
        // before the first typed key.
        // The runner takes a host path (long names too), read whole; the
        // load itself is the file manager's.
        std::vector<uint8_t> file;
        std::string why;
        if (!files_read_host(host_files(), load_path, file, kMaxProgramFileBytes, &why)) {
            // Known before the run: no frame is spent on it.
            std::fprintf(stderr, "tedbox-run: cannot load %s: %s\n", load_path, why.c_str());
            return 1;
        }
        const bool p0x = is_p0x_name(load_path);
        host->at_frame(kFirstTypingFrame - 1, [&load_failed, file, p0x](Machine& m) {
            if (!load_failed)
                load_failed = !load_program_bytes(m, file.data(), static_cast<uint32_t>(file.size()), p0x);
        });
    }
    machine_run(*machine, *host);
    if (load_failed) {
        std::fprintf(stderr, "tedbox-run: cannot load %s\n", load_path);
        return 1;
    }
    if (print_screen_text) std::fputs(screen_text(*machine).c_str(), stdout);
    if (print_text_screen) std::fputs(text_dump_utf8(host->text).c_str(), stdout);
    // Each output is complete or not there; a failure is a message and exit 1
    // once the others have been tried.
    int status = 0;
    auto failed = [&status](const char* path, const std::string& why) {
        std::fprintf(stderr, "tedbox-run: cannot write %s: %s\n", path, why.c_str());
        status = 1;
    };
    std::string why;
    if (screenshot_path && !write_machine_frame_png(screenshot_path, *machine, &why)) failed(screenshot_path, why);
    if (screenshot_full_path && !write_machine_full_png(screenshot_full_path, *machine, &why))
        failed(screenshot_full_path, why);
    if (wav_path && !write_wav_file(wav_path, host->audio().data(), host->audio().size(), host->audio_rate(), 1, &why))
        failed(wav_path, why);
    if (snapshot_out && !freeze_snapshot_file(*machine, *host, snapshot_out, why)) failed(snapshot_out, why);
    return status;
}
