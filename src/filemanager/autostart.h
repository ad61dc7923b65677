// Starting a file given on the command line (tedbox FILE, tedbox-run FILE)
// or dropped onto the window, by its type:
//   PRG or P00: loaded; a program at $1001 is RUN, one elsewhere is only
//     loaded (its range is reported: where to jump cannot be guessed);
//   D64: attached to drive 8, its first program loaded with LOAD"name",8
//     and RUN when it loads at $1001, with LOAD"name",8,1 otherwise;
//   CTF: attached to the datasette, LOAD typed and PLAY pressed, RUN after
//     the load when the program goes to $1001;
//   C2F: restored.
// The file is used where it is (its host path); the current directory, and
// with it the PC-file drive, stays. A file that cannot be used is refused
// with a message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/typing.h"

struct Machine;
class Host;

enum class AutostartWhen : uint8_t {
    start_up,    // before the first frame: the firmware boots first
    running,     // the machine runs: it is reset first (the snapshot replaces it)
    front_end,   // a front end is open: images are attached, nothing runs
};

class Autostart {
public:
    // Checks the file and does what can be done now (attach, restore). False
    // with a message when the file cannot be used; nothing changed then.
    // With `running`, true means the caller abandons the call chain:
    // jump_to_reset() after a program, disk or tape, jump_to_loop() after a
    // snapshot (restart_needed() says which).
    bool begin(Machine& m, Host& host, const std::string& path, AutostartWhen when, std::string& error);
    enum class Restart : uint8_t { none, reset, loop };
    Restart restart_needed() const { return restart_; }
    // A file dropped onto the window: begin() with the moment the drop came
    // (a front end open or the machine running). `note` gets the error, or
    // the "ATTACHED name" / "STARTING name" line to show; after showing it the
    // caller calls restart_if_needed().
    bool drop(Machine& m, Host& host, const std::string& path, std::string& note);
    // Abandons the call chain when the machine starts afresh (the rest of the
    // drops are then taken at the next chance).
    void restart_if_needed() const;
    // Every frame end of the machine: loads and types when it is time.
    void frame_end(Machine& m);
    // A message for the user (the range of a program not started), once.
    std::string take_message();

private:
    enum class Phase : uint8_t { idle, wait_boot, wait_ready };
    enum class Kind : uint8_t { program, disk, tape };
    void boot_action(Machine& m);

    Phase phase_ = Phase::idle;
    Kind kind_ = Kind::program;
    Restart restart_ = Restart::none;
    uint32_t frame_ = 0;
    std::vector<uint8_t> program_;
    bool p0x_ = false;
    bool run_after_load_ = false;
    std::string command_;       // the LOAD command to type
    std::string message_;
    TextTypist typist_;
};

// The DOS path under which the host file services show a host file, long
// names through their 8.3 aliases ("C:\TMP\MYLONG~1.CTF"; only the name
// for a file in the current directory). A file whose directory lies beyond
// the DOS path limit is reached through a link in a private directory.
bool dos_path_for_host_file(const char* host_path, std::string& out);

// The image browser's view of an image's first program, used to start it:
// the first closed PRG of a D64 (name as stored, load address), the first
// program header from the tape's head on (type 1 relocatable, 3 absolute,
// start address).
bool disk_first_program(Machine& m, int file, uint8_t name[16], uint16_t& load_address);
bool tape_first_program(Machine& m, int file, uint8_t& type, uint16_t& start);
