/*
 * Takes a host file from its path to a program running in the emulated machine, in two stages.
 * begin() checks the file, attaches an image or restores a snapshot at once, and otherwise leaves
 * program bytes or a LOAD command in members. frame_end(), called at each frame end, counts up to
 * the firmware's boot and then has boot_action() place the bytes or queue the typing. Where RUN
 * must follow a LOAD, a further phase watches the screen for READY. A needed restart is only noted
 * by begin() and carried out by restart_if_needed().
 */
#include "filemanager/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus.h"
#include "core/control.h"
#include "core/machine.h"
#include "core/screen_text.h"
#include "filemanager/program_load.h"
#include "host/files.h"
#include "snapshot/snapshot.h"
#include "tape/tape.h"

namespace {

// The firmware has booted (its cold start's NEW is behind it) at this frame;
// typing starts a frame later.
constexpr uint32_t kBootFrame = 99;
constexpr uint16_t kBasicStart = 0x1001;
constexpr uint16_t kCursorRow = 0xCD;       // the screen editor's cursor row
constexpr uint8_t kNamePad = 0xA0;

// The extension in capitals without its dot. A dot before the last slash belongs to a directory,
// so "/a.b/game" has none, while "/a/game.prg" gives "PRG".
std::string extension_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Through the host file layer's checked open: a directory, a FIFO or a
// device is refused, never waited on.
bool read_whole(const std::string& path, std::vector<uint8_t>& out, uint32_t max_bytes, std::string& why) {
    return files_read_host(host_files(), path, out, max_bytes, &why);
}

std::string hex4(uint32_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "$%04X", static_cast<unsigned>(v & 0xFFFF));
    return buf;
}

// Links to files beyond the DOS path limit live in one private directory,
// removed with them at exit.
std::string g_link_dir;
// The count numbers the next link, so entries must stay until exit.
std::vector<std::string> g_links;
void remove_links() {
    // Links go first, since rmdir removes only an empty directory.
    for (const std::string& l : g_links) unlink(l.c_str());
    if (!g_link_dir.empty()) rmdir(g_link_dir.c_str());
}

// The file's DOS path as the host file services show it, when its directory
// can be shown within the path limit.
bool shown_dos_path(const std::string& path, std::string& out) {
    // The path must come from realpath: it then has a slash, and can be compared as text below. A
    // file directly under the root would otherwise leave an empty directory name.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    char* cwd = realpath(".", nullptr);
    const bool here = cwd && dir == cwd;
    std::free(cwd);
    // A view of its own, so looking into another directory leaves the current one of host_files()
    // alone.
    HostFiles view;
    if (!files_init(view, dir.c_str())) return false;
    std::string dos_dir;
    files_current_directory(view, kDriveC, dos_dir);
    HostDirEntry e;
    for (FindResult r = files_find_first(view, "*.*", kAttrHidden, e); r == FindResult::found;
         r = files_find_next(view, e)) {
        // The 8.3 alias of a long name is not computed here; each entry is mapped back to its host
        // path until one matches.
        std::string host;
        if (files_host_path(view, e.name, host) && host == path) {
            // With the directory TMP this gives C:\TMP\A.D64, in the root C:\A.D64 without a
            // doubled backslash.
            out = here ? std::string(e.name) : "C:\\" + dos_dir + (dos_dir.empty() ? "" : "\\") + e.name;
            return true;
        }
    }
    return false;
}

// The screen line above the cursor reads READY.: BASIC finished the command
// typed before and waits for the next.
bool basic_ready(const Machine& m) {
    const int row = m.mem.ram[kCursorRow];
    if (row < 1 || row > 24) return false;
    const std::string text = screen_text(m);
    // Screen lines start 41 characters apart in the text: with the cursor on row 5, the line above
    // starts at 4 * 41 = 164.
    const std::string line = text.substr(static_cast<size_t>(row - 1) * 41, 6);
    return line == "READY.";
}

// The LOAD name: the stored name without its padding when every character
// can be typed, else "*" (the first file).
std::string typed_name(const uint8_t name[16]) {
    std::string out;
    for (int i = 0; i < 16 && name[i] != kNamePad; ++i) {
        KeyCombo combo;
        const char c = static_cast<char>(name[i]);
        // A quote would close the name inside the LOAD command and a newline would enter the line
        // too early. One such character gives up the whole name, as a shortened one would not
        // match.
        if (name[i] >= 0x80 || c == '"' || c == '\n' || !char_to_combo(c, combo)) return "*";
        out.push_back(c);
    }
    return out.empty() ? "*" : out;
}

}  // namespace

bool dos_path_for_host_file(const char* host_path, std::string& out) {
    char* real = realpath(host_path, nullptr);
    if (!real) return false;
    const std::string path(real);
    std::free(real);
    if (shown_dos_path(path, out)) return true;
    // Too deep for a DOS path: a link in a short private directory.
    if (g_link_dir.empty()) {
        char tmpl[] = "/tmp/tedbox-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        g_link_dir = tmpl;
        std::atexit(remove_links);
    }
    const std::string ext = extension_of(path);
    const std::string link = g_link_dir + "/F" + std::to_string(g_links.size() + 1) + (ext.empty() ? "" : "." + ext);
    if (symlink(path.c_str(), link.c_str()) != 0) return false;
    // Noted before the lookup, so the link is removed at exit even if that fails.
    g_links.push_back(link);
    return shown_dos_path(link, out);
}

bool Autostart::begin(Machine& m, Host& host, const std::string& path, AutostartWhen when, std::string& error) {
    // Cleared first, so a refused file leaves no restart from an earlier call behind.
    restart_ = Restart::none;
    const std::string ext = extension_of(path);
    // Only a regular file, through the host file layer's checked open.
    std::string why;
    const int probe = files_open_host(host_files(), path, OpenMode::read_only, &why);
    if (probe == kNoHandle) {
        error = path + ": " + why;
        return false;
    }
    files_close(host_files(), probe);
    // Zeroed, so that if stat fails the size test for a D64 refuses the file.
    struct stat st {};
    stat(path.c_str(), &st);
    const bool program = ext == "PRG" || is_p0x_name(path.c_str());
    if (when == AutostartWhen::front_end && ext != "D64" && ext != "CTF") {
        error = path + ": only disk and tape images are taken while the monitor or the file manager is open";
        return false;
    }
    if (program) {
        std::vector<uint8_t> data;
        const bool p0x = ext != "PRG";
        const size_t header = p0x ? 26 : 0;
        if (!read_whole(path, data, kMaxProgramFileBytes, why)) {
            error = path + ": " + why;
            return false;
        }
        // A P00 needs 26 + 2 = 28 bytes, a PRG just its two address bytes. The size is tested
        // first, which keeps the signature compare within the data.
        if (data.size() < header + 2 || (p0x && std::memcmp(data.data(), "C64File", 7) != 0)) {
            error = path + ": not a program file (too short or without its header)";
            return false;
        }
        program_ = std::move(data);
        p0x_ = p0x;
        kind_ = Kind::program;
    } else if (ext == "D64") {
        // 683 sectors of 256 bytes make 174,848; one error byte for each sector brings it to
        // 175,531.
        if (st.st_size != kD64Bytes && st.st_size != kD64BytesWithErrors) {
            error = path + ": not a D64 disk image (174,848 or 175,531 bytes)";
            return false;
        }
        std::string dos;
        if (!dos_path_for_host_file(path.c_str(), dos) || !drive_attach_image(m, 0, dos.c_str())) {
            error = path + ": the disk image cannot be attached";
            return false;
        }
        // Returns before the command and phase are touched, so a start still waiting for its
        // frames keeps them.
        if (when == AutostartWhen::front_end) return true;
        uint8_t name[16];
        uint16_t load = 0;
        if (!disk_first_program(m, m.drives[0].image.file, name, load)) {
            message_ = "DISK ATTACHED: NO PROGRAM ON IT";
            return true;
        }
        // GAME at $1001 gives LOAD"GAME",8 and at $2000 LOAD"GAME",8,1, where the 1 keeps the
        // stored address.
        command_ = "LOAD\"" + typed_name(name) + "\",8" + (load == kBasicStart ? "" : ",1") + "\n";
        run_after_load_ = load == kBasicStart;
        kind_ = Kind::disk;
    } else if (ext == "CTF") {
        std::string dos;
        if (!dos_path_for_host_file(path.c_str(), dos) || !tape_attach_image(m, dos.c_str())) {
            error = path + ": the tape image cannot be attached (it must be readable and writable)";
            return false;
        }
        if (when == AutostartWhen::front_end) return true;
        uint8_t type = 0;
        uint16_t start = 0;
        if (!tape_first_program(m, m.tape.image.file, type, start)) {
            message_ = "TAPE ATTACHED: NO PROGRAM ON IT";
            return true;
        }
        command_ = "LOAD\n";
        // LOAD moves a relocatable program (type 1) to the BASIC start whatever its header says;
        // an absolute one must already lie there.
        run_after_load_ = type == 1 || start == kBasicStart;
        kind_ = Kind::tape;
    } else if (ext == "C2F") {
        std::vector<uint8_t> data;
        // One byte more than a snapshot: a longer file is refused as such.
        if (!read_whole(path, data, kSnapshotBytes + 1, why)) {
            error = path + ": " + why;
            return false;
        }
        if (!snapshot_apply(m, host, data.data(), data.size())) {
            error = path + ": not a snapshot tedbox can restore";
            return false;
        }
        // The cycle left in the frozen slot runs first, as when a front end
        // gives the machine back.
        step_one_cycle(m);
        phase_ = Phase::idle;
        // The main loop is entered again without a reset, which would destroy the restored state.
        if (when == AutostartWhen::running) restart_ = Restart::loop;
        return true;
    } else {
        error = path + ": not a file tedbox can start (PRG, P00, D64, CTF or C2F)";
        return false;
    }
    frame_ = 0;
    phase_ = Phase::wait_boot;
    if (when == AutostartWhen::running) {
        // A fresh start from the KERNAL, whatever runs now.
        set_rom_visible(m, true);
        restart_ = Restart::reset;
    }
    return true;
}

void Autostart::boot_action(Machine& m) {
    // Idle unless a RUN must still follow, so this runs once for each start.
    phase_ = Phase::idle;
    std::string error;
    switch (kind_) {
    case Kind::program: {
        ProgramLoad load{};
        if (!load_program_bytes(m, program_.data(), static_cast<uint32_t>(program_.size()), p0x_, &load)) return;
        program_.clear();
        if (load.load_address == kBasicStart) {
            typist_.add("RUN\n", frame_ + 1, error);
        } else {
            // 4,096 bytes at $2000 are reported as $2000-$2FFF.
            message_ = "LOADED " + hex4(load.load_address) + "-" + hex4(load.load_address + load.bytes_loaded - 1) +
                       ", NOT STARTED";
        }
        return;
    }
    case Kind::tape:
        // PLAY is down before LOAD is typed, so LOAD need not ask for it.
        m.keyboard.play = true;
        set_leds(m);
        [[fallthrough]];
    case Kind::disk:
        typist_.add(command_, frame_ + 1, error);
        if (run_after_load_) phase_ = Phase::wait_ready;
        return;
    }
}

void Autostart::frame_end(Machine& m) {
    ++frame_;
    // Served in every phase: the final RUN is still being typed after the phase has gone idle.
    typist_.frame_end(m, frame_);
    switch (phase_) {
    case Phase::idle:
        return;
    case Phase::wait_boot:
        if (frame_ >= kBootFrame) boot_action(m);
        return;
    case Phase::wait_ready:
        // The boot's own READY. still stands above the cursor when typing begins, so the screen
        // counts only after the LOAD command has been typed in full.
        if (typist_.done() && frame_ > typist_.end_frame() && basic_ready(m)) {
            std::string error;
            typist_.add("RUN\n", frame_ + 1, error);
            phase_ = Phase::idle;
        }
        return;
    }
}

std::string Autostart::take_message() {
    std::string s;
    s.swap(message_);
    return s;
}

bool Autostart::drop(Machine& m, Host& host, const std::string& path, std::string& note) {
    const AutostartWhen when = m.frontend_active ? AutostartWhen::front_end : AutostartWhen::running;
    if (!begin(m, host, path, when, note)) return false;
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    note = (when == AutostartWhen::front_end ? "ATTACHED " : "STARTING ") + name;
    return true;
}

// The request is not cleared here; it holds until the next begin(), and a second call would
// restart the machine again.
void Autostart::restart_if_needed() const {
    if (restart_ == Restart::reset) jump_to_reset();
    if (restart_ == Restart::loop) jump_to_loop();
}
