// TextScreen: the host's VGA-style text screen used by the front ends (the
// Monitor, the file manager). 80 columns by 25 rows with the 8x16 font or by
// 50 rows with the 8x8 font; each cell is a CP437 character and an attribute
// byte with VGA meaning (bits 0-3 foreground, 4-6 background, 7 blink); a
// hardware cursor; BIOS-like teletype output that scrolls; a line editor that
// reads keys from the host key queue.
//
// The record is plain data owned by the Host. The SDL host draws it into the
// emulator's window while `shown` is set; the headless host leaves it for
// inspection, cell by cell or row by row.
//
// Memory layout follows VGA text memory: 50 rows of 80 cells, character then
// attribute, 8000 bytes. The 25-row mode shows (and scrolls) only the first
// 25 rows; rows 25-49 keep whatever they held, as video memory does.
#pragma once
#include <cstdint>
#include <string>

#include "input/input.h"

struct Machine;
class Host;

constexpr int kTextCols = 80;
constexpr int kTextRowsMax = 50;
constexpr int kTextBytes = kTextCols * kTextRowsMax * 2;  // 8000
constexpr uint8_t kTextAttrNormal = 0x07;                  // light grey on black

struct TextScreen {
    uint8_t cells[kTextBytes];  // (row * 80 + col) * 2: character, +1: attribute
    uint8_t rows;               // 25 (8x16 font) or 50 (8x8 font)
    uint8_t cursor_row;
    uint8_t cursor_col;
    bool cursor_visible;
    bool shown;                 // the text screen is on display instead of the emulated frame
    uint32_t bell_count;        // BEL characters written (the SDL host may beep)
    // A second font, as VGA font block 1: while user_font_active, a cell whose
    // attribute has the intensity bit (3) set is drawn with its glyph from
    // user_font (8 x 16) instead of the CP437 one. The file manager shows the
    // machine's character ROM this way. user_font_text names each of those
    // glyphs as a character for text dumps (0: the CP437 glyph of the code).
    bool user_font_active;
    uint8_t user_font[256][16];
    uint8_t user_font_text[256];
    // Changed DAC colours of the 16 text colours, ARGB; 0 keeps the standard one.
    uint32_t colour_override[16];
};

// CP437 glyphs, one byte per pixel row, bit 7 leftmost (font_cp437.cpp).
extern const uint8_t kFontCp437_8x16[256][16];
extern const uint8_t kFontCp437_8x8[256][8];

// Sets text mode: rows 25 or 50. With `clear`, every cell becomes a blank with
// attribute 7 and the cursor goes to the top left; without, the cells stay and
// the cursor is kept (moved to the last row if it lies below it). Shows the
// text screen. As a BIOS mode set, it drops the second font and the changed
// colours.
void text_set_mode(TextScreen& ts, int rows, bool clear);
// Blanks the visible rows (attribute 7), cursor to the top left.
void text_clear(TextScreen& ts);
// Scrolls the visible rows up by n lines; the rows that come in are blank
// with attribute 7. n >= rows clears them.
void text_scroll_up(TextScreen& ts, int n);
// Cursor position, clamped to the visible screen.
void text_set_cursor(TextScreen& ts, int row, int col);

// BIOS teletype output of one byte: CR to column 0, LF one row down (scrolling
// at the bottom), BS one column left (not past column 0), BEL counted; every
// other byte is written at the cursor with the cell's attribute unchanged and
// the cursor advances, wrapping to the next row and scrolling at the end.
void text_put_char(TextScreen& ts, uint8_t c);
void text_write(TextScreen& ts, const char* s);
// text_write then CR LF.
void text_write_line(TextScreen& ts, const char* s);

// Direct cell access (no cursor movement); out-of-range positions are ignored
// or read as a blank.
void text_put_cell(TextScreen& ts, int row, int col, uint8_t ch, uint8_t attr);
uint8_t text_char_at(const TextScreen& ts, int row, int col);
uint8_t text_attr_at(const TextScreen& ts, int row, int col);
// The characters of one row, trailing blanks removed.
std::string text_row(const TextScreen& ts, int row);
// The visible rows, one line each (trailing blanks removed), trailing empty
// rows dropped.
std::string text_dump(const TextScreen& ts);
// The same as UTF-8 text, each CP437 glyph as its Unicode character (a cell
// in the second font as its user_font_text character, when it has one).
std::string text_dump_utf8(const TextScreen& ts);

// Earlier input lines, recalled with Up and Down in text_read_line.
constexpr int kLineHistorySize = 32;
constexpr int kLineHistoryWidth = 80;
struct LineHistory {
    char lines[kLineHistorySize][kLineHistoryWidth];
    uint8_t count;              // stored lines
    uint8_t newest;             // index of the newest line
};

// Reads one line at the cursor, as a buffered keyboard input with line
// editing: printable keys insert at the edit position, Backspace and Delete
// remove, Left/Right/Home/End move, Esc clears the line, Up/Down walk the
// history (when given), Enter ends the line (the cursor stays at the line's
// end; no newline is written). At most max_len characters are accepted.
// Keys come from the host key queue; while it is empty, host.idle(m) runs.
// The result is NUL-terminated in out (max_len + 1 bytes); its length is
// returned. A non-empty line is added to the history.
int text_read_line(Machine& m, Host& host, TextScreen& ts, char* out, int max_len,
                   LineHistory* history);
// Waits for one key from the host key queue (host.idle while empty); break
// codes are skipped.
HostKey text_read_key(Machine& m, Host& host);
