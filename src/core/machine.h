// Machine: all emulation state of one Plus/4 in plain fixed-size records.
// Every subsystem's record lives here; functions take `Machine&`. Nothing is
// allocated while the machine runs, and a Machine can be copied (tests copy a
// booted machine; determinism tests run two and compare).
#pragma once
#include <cstdint>

#include "core/control.h"
#include "core/memory.h"
#include "cpu/cpu.h"
#include "drive/drive.h"
#include "filemanager/directory_table.h"
#include "filemanager/filemanager.h"
#include "input/input.h"
#include "monitor/monitor.h"
#include "sound/sound.h"
#include "tape/tape.h"
#include "ted/ted.h"

class Host;

// host_config bits: 0-1 sound mode, 2-4 joystick mode of port 2, 5-7 of port 1.
// At start: TED sound (3), port 2 PORT2, port 1 PORT1.
constexpr uint8_t kHostConfigStart = 0x4F;
constexpr uint16_t kSlotsPerTickStart = 24;  // 100 % speed

// How the desktop runs the machine: pause, warp and the requests the
// frame-end poll turns into loop continuations. Not machine state: a
// snapshot neither stores nor restores it.
enum QuitRequest : uint8_t { kQuitNone, kQuitAsk, kQuitAbort };
struct RunControl {
    bool paused;                // Pause: no slot runs, the clock stands still
    bool warp;                  // F6: no pacing, sound muted
    bool tape_warp;             // Shift+F6: warp while the datasette motor turns (on at start)
    bool pause_key;             // the host's Pause key since the last poll
    uint8_t quit_request;       // QuitRequest: the box asked for since the last poll
    bool quit_box_open;
    uint32_t drive_byte_frame[2];  // frame_count when a data byte last moved on the port of drive 8, 9
};

// A byte moved on the port of drive 8 (unit 0) or 9 in the last 10 frames.
bool drive_light(const Machine& m, int unit);

struct Machine {
    // Loop and statistics
    LoopContinuation loop_continuation;
    uint8_t host_config;
    bool frontend_active;
    bool aborted;               // set by the abort key: changes the exit line
    uint32_t cycle_count;       // +1 per TED slot
    uint32_t frame_count;       // +1 per completed frame
    uint32_t tick_count;        // +1 per host timer tick while no front end is active
    uint16_t slot_budget;       // slots the emulation may still run
    uint16_t slots_per_tick;    // slots granted per host timer tick

    MemoryBus mem;
    CpuCore cpu;
    TedChip ted;
    Display display;
    Keyboard keyboard;
    Joysticks joysticks;
    SoundState sound;
    DriveUnit drives[2];        // device 8, device 9
    DriveShared drive_shared;   // status fields, directory snapshot, scratch buffers of both drives
    DirectoryTable directory_table;  // the current PC directory (file panel, PC-file drives)
    TapeDeck tape;
    MonitorState monitor;
    FileManagerState file_manager;
    RunControl run;
};

// Asks the main loop to leave the slot path (reset, a front end, the quit
// box, exit). A slot group in progress ends after its current slot, so a
// request made inside a CPU cycle is seen at once.
inline void request_loop_continuation(Machine& m, LoopContinuation c) {
    m.loop_continuation = c;
    m.ted.group_break = true;
}

// Warp by the hot key, or by the tape rule: the datasette's motor turns
// (port bit 3 low with PLAY or RECORD down), recording included.
bool warp_active(const Machine& m);
bool tape_motor_turning(const Machine& m);

// Power-on state of every record (RAM cleared, start values everywhere).
// The ROM images are filled with the built-in firmware.
void machine_power_on(Machine& m);

// The machine reset: ROM bank 0 in both halves, PC from $FFFC/$FFFD through
// read_byte, next_step = fetch, drives reset, tape stopped. Nothing else.
void machine_reset(Machine& m);

// Start-up after power-on as the emulator program does it: ROM files from the
// current directory, sound driver init, joystick set-up, lock keys, statistics.
void machine_start(Machine& m, Host& host);

// Main loop until exit_emulator; handles reset and front-end entry. Runs the
// shutdown and returns the frame-rate line.
void machine_run(Machine& m, Host& host);

// Orderly shutdown: tape, drives, sound; then prints banner and rate.
void machine_shutdown(Machine& m, Host& host);

// Finish the instruction in progress (front-end entry).
void finish_instruction(Machine& m, Host& host);

void restart_statistics(Machine& m);

// Frame end: called by the TED at the end of each frame after frame_count
// was counted. Presents the frame, pumps host input, joysticks, hot keys.
void machine_frame_end(Machine& m, Host& host);

// The rate in tenths of Hz, rounded, and the exit line built from it.
uint32_t frame_rate_tenths(uint32_t frames, uint32_t ticks);
// Writes the line (without newline) into out, which holds at least 64 bytes.
void format_exit_line(char* out, uint32_t frames, uint32_t ticks, bool aborted);

// Banner printed before the exit line.
extern const char kBanner[];
