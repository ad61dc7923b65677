// Inside the file manager: input, drawing helpers, list windows, dialogs,
// actions and the image browser, shared by its files.
#pragma once
#include <cstdint>
#include <string>

#include "core/machine.h"
#include "host/files.h"
#include "host/host.h"

namespace fm {

// Set-1 make codes the file manager acts on (grey keys arrive as their keypad
// twins, so both act alike).
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanComma = 0x33;       // "," and "<"
constexpr uint8_t kScanPeriod = 0x34;      // "." and ">"
constexpr uint8_t kScanF1 = 0x3B;          // F1-F10 are $3B-$44
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanDelete = 0x53;
constexpr uint8_t function_key(int n) { return static_cast<uint8_t>(kScanF1 + n - 1); }

constexpr uint8_t kMouseLeft = 0x01;
constexpr uint8_t kMouseRight = 0x02;

// Text attributes.
constexpr uint8_t kAttrNormal = 0x07;      // light grey on black
constexpr uint8_t kAttrInverse = 0x70;     // black on light grey
constexpr uint8_t kAttrTitle = 0x03;       // cyan, shown as white
constexpr uint8_t kAttrMachine = 0x0F;     // bright white: the machine font, shown light grey

// Screen rows of the list windows.
constexpr int kFirstListRow = 2;
constexpr int kBarRow = 24;

// One input: a key, or a click (all buttons released) at a text cell.
struct Input {
    bool is_key;
    uint8_t scan_code;
    uint8_t ascii;
    uint8_t buttons;            // click: the buttons that were pressed
    int row, col;               // click: where they were released
};

// Waits for the next key or click. Buttons already held when the file
// manager took the screen give no click when they are released.
Input next_input(Machine& m, Host& host);
// Any key (consumed) or a click.
void wait_key_or_click(Machine& m, Host& host);

// Writes UTF-8 text (ASCII and the box-drawing characters of the frames) as
// code page 437 cells; returns the column after it.
int put_text(TextScreen& ts, int row, int col, const char* utf8, uint8_t attr);
// Writes `count` raw cell codes.
void put_cells(TextScreen& ts, int row, int col, const uint8_t* codes, int count, uint8_t attr);
void fill_cells(TextScreen& ts, int row, int col, int count, uint8_t ch, uint8_t attr);
// The highlight of a list line: foreground and background colour bits
// exchanged, intensity and blink kept (the same call removes it).
void exchange_colours(TextScreen& ts, int row, int first_col, int last_col);
// A dialog's selected option: the two halves of the attributes exchanged.
void swap_attribute_halves(TextScreen& ts, int row, int first_col, int last_col);

// --- List windows (the panel and the browser share the rules) ---

uint8_t shown_lines(const ListWindow& w, uint16_t count);
// Applies a navigation key; false for keys that are not navigation keys.
bool navigate(ListWindow& w, uint16_t count, uint8_t scan_code);
// The highlight on row `index` of the list, as low in the window as the
// first page allows.
void place_on(ListWindow& w, uint16_t index);
// Keeps the window inside a list that may have become shorter.
void clamp_window(ListWindow& w, uint16_t count);
// The navigation key of a click on the scroll panel, or 0.
uint8_t scroll_panel_key(int row, int col);
// The function key of a click on the F-key bar, or 0 (separator cells).
uint8_t fkey_bar_key(int col);
void draw_scroll_panel(TextScreen& ts);
// The F-key bar: 80 characters in eight-column slots; the cell after "CBM "
// shows cbm_charset.
void draw_fkey_bar(TextScreen& ts, const char* bar, uint8_t cbm_charset);
// A help or message box from lines of text, each padded to `width`.
void show_text_box(Machine& m, Host& host, int row, int col, int width, const char* const* lines, int count);

// --- Dialogs ---

constexpr int kNameFieldChars = 8;
// The entered name followed by a dot in out (at least 10 bytes, NUL-ended)
// and its length with the dot; 0 when cancelled. prefill: characters placed
// in the field as they are (nullptr for an empty field).
int ask_file_name(Machine& m, Host& host, const char* prefill, char* out);
// MEDIA_DISK, MEDIA_TAPE, or -1 when cancelled.
int ask_media_type(Machine& m, Host& host);
void ask_joysticks(Machine& m, Host& host);
bool ask_delete(Machine& m, Host& host);
// '*', '8' or '9', or 0 when cancelled.
char ask_device(Machine& m, Host& host);
// F5's question before a new medium replaces the file `name`: true for YES.
bool ask_replace(Machine& m, Host& host, const std::string& name);
// A one-line message box over the screen as it stands; waits for a key or a click.
void show_message(Machine& m, Host& host, const std::string& text);
void show_overflow_message(Machine& m, Host& host);
void show_tape_request_message(Machine& m, Host& host);

void draw_speed_line(Machine& m, TextScreen& ts);
// The speed limit one step up or down; an accepted value restarts the
// statistics and is shown at once.
void change_speed_limit(Machine& m, TextScreen& ts, bool raise);
// A value in tenths as four cells, a point, a digit and "%" (7 cells).
void format_tenths(uint32_t tenths, char out[8]);
uint32_t measured_speed_tenths(const Machine& m);
uint32_t limit_tenths(uint16_t slots_per_tick);

// --- Panel ---

enum class Next : uint8_t { stay, leave };

// The panel row under the highlight, or nullptr when the window shows none.
const DirEntry* highlighted_row(Machine& m);
// The file type of a file row by the first two extension characters, or -1.
int row_file_type(const DirEntry& row);
// Steps 1-4 of the full redraw (no overflow message), and the whole of it.
void draw_panel(Machine& m, Host& host);
void full_redraw(Machine& m, Host& host);
// The directory read again, the window kept inside it, a full redraw.
void reread_and_redraw(Machine& m, Host& host);
// After a failed action: the panel read again and drawn, the message box
// over it, and the panel again once it is answered.
void report_failure(Machine& m, Host& host, const std::string& text);
// The cause of a failure as a message box says it, for a write (create,
// save), a delete, or a read (open, enter).
enum class FailedOp : uint8_t { write, remove, read };
const char* failure_reason(HostError e, FailedOp op);
void update_pc_dir_unit(Machine& m);

// --- Actions (F2, F4, F5, F7, F8) ---

void action_save_basic(Machine& m, Host& host);
void action_freeze(Machine& m, Host& host);
void action_new_medium(Machine& m, Host& host);
void action_associate(Machine& m, Host& host);
void action_delete(Machine& m, Host& host);

// --- Image browser ---

enum class BrowserResult : uint8_t { not_opened, to_panel, to_emulation };
// Runs the browser on an open image file, which it closes.
BrowserResult open_browser(Machine& m, Host& host, ImageKind kind, int file, const char* device_mark);

}  // namespace fm
