// FileManager: the emulator's full-screen front end on the host's text screen.
//
// Its panel lists the PC drives, the sub-directories and the known files of
// the current PC directory (the DirectoryTable). From it the user loads
// programs, freezes and restores C2F snapshots, browses D64 and CTF images and
// extracts their files, attaches images to devices 1, 8 and 9, creates new
// media, deletes files, sets up the joysticks and changes the speed limit.
//
// In: keys from the host key queue (scan code decides), mouse clicks in text
// cells, the DirectoryTable, the machine's RAM and character ROM. Out: the
// text screen, RAM (program loads), PC files, device associations,
// host_config's joystick bits and slots_per_tick.
//
// Files: panel.cpp (entry and exit, screen, keys, navigation, Enter),
// dialogs.cpp (boxes, the name, media, joystick, delete and device dialogs,
// the speed line), actions.cpp (associations, Save BASIC, new media, delete,
// freeze), browser.cpp (the image browser and extraction).
#pragma once
#include <cstdint>

#include "filemanager/directory_table.h"

struct Machine;
class Host;
struct TextScreen;

constexpr uint8_t kListLines = 21;          // list lines of the panel and the browser

// A window over a list: the row shown in the first list line and the
// highlighted line (0-20).
struct ListWindow {
    uint16_t top;
    uint8_t row;
};

enum ImageKind : uint8_t { IMAGE_DISK, IMAGE_TAPE };
enum MediaChoice : uint8_t { MEDIA_DISK, MEDIA_TAPE };

// The image browser over the DirectorySnapshot (drive_shared.snapshot). For a
// tape image each snapshot entry is one block: name, type text and size as
// listed; first_track and first_sector hold the start address of a header
// block (low, high).
struct ImageBrowserState {
    ListWindow window;
    int32_t file;               // the open image, or -1
    ImageKind kind;
    char device_mark[2];        // of the panel row it came from
    uint16_t head_block;        // tape: the header's current block when opened
};

struct FileManagerState {
    ListWindow panel;
    uint8_t cbm_charset;        // 1 or 2: the machine character set of the info column
    char pc_dir_unit;           // '8', '9', or '*': the unit serving the PC directory
    uint8_t media_choice;       // MediaChoice last taken in the media dialog
    bool modal;                 // run by the datasette from inside a processor-port access
    bool started;               // the start-up placement was made
    uint8_t mouse_held;         // buttons pressed since the last click
    bool mouse_stale;           // buttons held from before: their release is no click
    // current_path before leaving a directory upward.
    char left_path[kCurrentPathBytes + 1];
    uint8_t left_path_length;
    ImageBrowserState browser;
};

void file_manager_power_on(Machine& m);
// Start-up: the drive rows, current_path, the highlight on the last drive
// row, and the first directory read.
void file_manager_start(Machine& m, Host& host);
// The FileManager entered from the main loop (after finish_instruction):
// returns when the user goes back to the emulation.
void run_file_manager(Machine& m, Host& host);

// The datasette's request for a tape image, from the main loop (after
// finish_instruction) once the deck asked for it: the message box and the
// file panel until an image is attached or PLAY is let go.
void run_tape_image_request(Machine& m, Host& host);

// The quit box "QUIT? (Y/N)" for the right mouse button and SysRq
// (m.run.quit_request): Y or Enter leaves through jump_to_exit (with the
// "aborted" line for SysRq), anything else goes back. run_quit_box runs it
// from the main loop (after finish_instruction) over a blank text screen;
// serve_quit_request from a waiting front end, over its screen.
void run_quit_box(Machine& m, Host& host);
void serve_quit_request(Machine& m, Host& host);

// A Commodore code as a glyph of the 256-glyph machine font (0-127 character
// set 1, 128-255 set 2) for cbm_charset 1 or 2.
uint8_t petscii_to_screen(uint8_t code, uint8_t charset);

// A box of w + 3 columns and n + 2 rows at (row, column), light grey on
// black: a double frame, each text line a space and the next w characters of
// text.
void draw_box(TextScreen& ts, int row, int column, int w, int n, const char* text);
