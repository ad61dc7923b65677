/*
 * Keeps a character-cell screen in a plain TextScreen record and builds teletype output, direct
 * cell access, text dumps and an interactive line editor on it. Output runs through text_put_char,
 * which moves the cursor and calls line_feed; that in turn scrolls with text_scroll_up on the last
 * visible row. The shared state is ts.rows and the cursor, so text_set_mode has to come first:
 * clamping and scrolling rely on rows being 25 or 50. text_read_line takes keys from
 * text_read_key, edits the caller's buffer in place and has LineEditor repaint the line after a
 * change.
 */
#include "host/textscreen.h"

#include <cstring>

#include "host/host.h"

namespace {

constexpr uint8_t kBlank = ' ';

// Set-1 make codes of the editing keys (grey keys arrive as their keypad twins).
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanDelete = 0x53;
constexpr uint8_t kBreakBit = 0x80;

// Does no bounds check, so the caller must pass a row in 0..49 and a column in 0..79. Row 1,
// column 2 gives (80 + 2) * 2 = byte 164.
uint8_t* cell(TextScreen& ts, int row, int col) { return &ts.cells[(row * kTextCols + col) * 2]; }

void blank_rows(TextScreen& ts, int first, int count) {
    for (int r = first; r < first + count; ++r)
        for (int c = 0; c < kTextCols; ++c) {
            uint8_t* p = cell(ts, r, c);
            p[0] = kBlank;
            p[1] = kTextAttrNormal;
        }
}

void line_feed(TextScreen& ts) {
    // On the last row the cursor stays put and the picture moves instead. The column is left
    // alone, so a bare LF does not return to column 0.
    if (ts.cursor_row + 1 >= ts.rows) text_scroll_up(ts, 1);
    else ++ts.cursor_row;
}

// 0xE0 is refused so that a key carrying it as its character falls through to the scan-code switch
// in text_read_line.
bool printable(uint8_t ascii) { return ascii >= 0x20 && ascii != 0x7F && ascii != 0xE0; }

}  // namespace

void text_set_mode(TextScreen& ts, int rows, bool clear) {
    // There are only two heights: a request for 30 rows gives 50, and anything up to 25 gives 25.
    ts.rows = static_cast<uint8_t>(rows > 25 ? kTextRowsMax : 25);
    ts.shown = true;
    ts.cursor_visible = true;
    ts.user_font_active = false;
    for (uint32_t& c : ts.colour_override) c = 0;
    if (clear) {
        // Blanks all 50 rows even in 25-row mode, so that a later switch to 50 rows without clear
        // does not uncover text from before this call.
        blank_rows(ts, 0, kTextRowsMax);
        ts.cursor_row = 0;
        ts.cursor_col = 0;
    } else if (ts.cursor_row >= ts.rows) {
        // Going from 50 to 25 rows with the cursor on row 40 puts it on row 24. The column needs
        // no check, as both heights have 80 columns.
        ts.cursor_row = static_cast<uint8_t>(ts.rows - 1);
    }
}

void text_clear(TextScreen& ts) {
    blank_rows(ts, 0, ts.rows);
    ts.cursor_row = 0;
    ts.cursor_col = 0;
}

void text_scroll_up(TextScreen& ts, int n) {
    if (n <= 0) return;
    // Handled apart because ts.rows - n below would be zero or negative.
    if (n >= ts.rows) {
        blank_rows(ts, 0, ts.rows);
        return;
    }
    // The two ranges can overlap, hence memmove. Scrolling 25 rows by 1 moves 24 * 160 = 3840
    // bytes and then blanks row 24; rows below ts.rows are not touched.
    std::memmove(cell(ts, 0, 0), cell(ts, n, 0), static_cast<size_t>((ts.rows - n) * kTextCols * 2));
    blank_rows(ts, ts.rows - n, n);
}

void text_set_cursor(TextScreen& ts, int row, int col) {
    if (row < 0) row = 0;
    if (row >= ts.rows) row = ts.rows - 1;
    if (col < 0) col = 0;
    if (col >= kTextCols) col = kTextCols - 1;
    // Narrowed only after clamping: a row of -1 cast directly would become 255.
    ts.cursor_row = static_cast<uint8_t>(row);
    ts.cursor_col = static_cast<uint8_t>(col);
}

void text_put_char(TextScreen& ts, uint8_t c) {
    switch (c) {
    case '\r':
        ts.cursor_col = 0;
        return;
    case '\n':
        line_feed(ts);
        return;
    case '\b':
        if (ts.cursor_col > 0) --ts.cursor_col;
        return;
    case 0x07:
        ++ts.bell_count;
        return;
    default:
        break;
    }
    cell(ts, ts.cursor_row, ts.cursor_col)[0] = c;
    // The wrap comes right after column 79 is written, not before the next character, so filling
    // the last cell of the last row scrolls at once. LineEditor::redraw depends on this timing.
    if (++ts.cursor_col >= kTextCols) {
        ts.cursor_col = 0;
        line_feed(ts);
    }
}

void text_write(TextScreen& ts, const char* s) {
    while (*s) text_put_char(ts, static_cast<uint8_t>(*s++));
}

void text_write_line(TextScreen& ts, const char* s) {
    text_write(ts, s);
    text_put_char(ts, '\r');
    text_put_char(ts, '\n');
}

void text_put_cell(TextScreen& ts, int row, int col, uint8_t ch, uint8_t attr) {
    // The limit is kTextRowsMax, not ts.rows, so the hidden rows 25-49 stay reachable in 25-row
    // mode.
    if (row < 0 || row >= kTextRowsMax || col < 0 || col >= kTextCols) return;
    uint8_t* p = cell(ts, row, col);
    p[0] = ch;
    p[1] = attr;
}

uint8_t text_char_at(const TextScreen& ts, int row, int col) {
    if (row < 0 || row >= kTextRowsMax || col < 0 || col >= kTextCols) return kBlank;
    return ts.cells[(row * kTextCols + col) * 2];
}

uint8_t text_attr_at(const TextScreen& ts, int row, int col) {
    if (row < 0 || row >= kTextRowsMax || col < 0 || col >= kTextCols) return kTextAttrNormal;
    return ts.cells[(row * kTextCols + col) * 2 + 1];
}

std::string text_row(const TextScreen& ts, int row) {
    std::string s;
    // An out-of-range row reads as 80 blanks and so comes back as an empty string.
    for (int c = 0; c < kTextCols; ++c) s.push_back(static_cast<char>(text_char_at(ts, row, c)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string text_dump(const TextScreen& ts) {
    // On a blank screen last ends at -1 and the result is an empty string, without even a newline.
    int last = ts.rows - 1;
    while (last >= 0 && text_row(ts, last).empty()) --last;
    std::string out;
    for (int r = 0; r <= last; ++r) {
        out += text_row(ts, r);
        out += '\n';
    }
    return out;
}

namespace {

// The Unicode character of each CP437 glyph as the text screen shows it
// (codes below 32 and 127 are the VGA's picture glyphs, 0 a blank).
constexpr uint16_t kCp437Unicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are enough because cp has 16 bits. The full block 0x2588 becomes E2 96 88: the top 4
// bits, the middle 6 and the low 6, each with its marker bits.
void append_utf8(std::string& out, uint16_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string text_dump_utf8(const TextScreen& ts) {
    // Row by row from the cells: a cell may hold any code, 10 included, so
    // the rows of text_dump cannot be split at its newlines.
    int last = ts.rows - 1;
    while (last >= 0 && text_row(ts, last).empty()) --last;
    std::string out;
    for (int row = 0; row <= last; ++row) {
        // Only code 0x20 is trimmed. A trailing cell with code 0 still counts in the width and
        // comes out as a space through the table.
        const int width = static_cast<int>(text_row(ts, row).size());
        for (int col = 0; col < width; ++col) {
            const uint8_t code = text_char_at(ts, row, col);
            const bool second_font = ts.user_font_active && (text_attr_at(ts, row, col) & 0x08);
            // A zero in user_font_text means the glyph has no character of its own, so the cell
            // falls back to the CP437 table.
            if (second_font && ts.user_font_text[code]) out.push_back(static_cast<char>(ts.user_font_text[code]));
            else append_utf8(out, kCp437Unicode[code]);
        }
        out.push_back('\n');
    }
    return out;
}

HostKey text_read_key(Machine& m, Host& host) {
    HostKey key{};
    // Blocks until a make code arrives. The loop ends only if something fills the key queue while
    // host.idle runs.
    for (;;) {
        while (!host_key_pop(m, key)) host.idle(m);
        if (!(key.scan_code & kBreakBit)) return key;
    }
}

namespace {

// The line being edited, drawn from a fixed screen position.
struct LineEditor {
    TextScreen& ts;
    char* text;
    int max_len;
    int len = 0;
    int pos = 0;
    int drawn = 0;          // characters on screen from the previous draw
    int start_row;
    int start_col;

    // Writes the line from the start position, blanks what is left over from
    // a longer earlier version, and puts the cursor at the edit position. The
    // start row moves up when the screen scrolled under a long line.
    void redraw() {
        // Repaints the whole line each time, so start_row must always name the row where the first
        // character now stands.
        text_set_cursor(ts, start_row, start_col);
        int scrolls_before = 0;
        auto put = [&](uint8_t c) {
            // Tested before the write because text_put_char moves the cursor. Writing to the
            // bottom right cell is the one case in which a character of the line scrolls the
            // screen.
            bool at_bottom = ts.cursor_row == ts.rows - 1 && ts.cursor_col == kTextCols - 1;
            text_put_char(ts, c);
            if (at_bottom) ++scrolls_before;
        };
        for (int i = 0; i < len; ++i) put(static_cast<uint8_t>(text[i]));
        // Blanks over the tail of a longer earlier version; they never scroll.
        int row = ts.cursor_row, col = ts.cursor_col;
        for (int i = len; i < drawn; ++i) {
            if (row >= ts.rows) break;
            // Written straight to the cells, since text_put_char would scroll on reaching the
            // bottom right corner. Each cell keeps its attribute.
            text_put_cell(ts, row, col, ' ', text_attr_at(ts, row, col));
            if (++col >= kTextCols) {
                col = 0;
                ++row;
            }
        }
        // With 25 rows, a 15-character line started at row 24, column 70 fills the row with its
        // tenth character and scrolls once, so start_row becomes 23. An edit position of 15 then
        // gives at = 85, which is row 24, column 5.
        start_row -= scrolls_before;
        drawn = len;
        int at = start_col + pos;
        text_set_cursor(ts, start_row + at / kTextCols, at % kTextCols);
    }

    void set(const char* s) {
        len = 0;
        // Cuts the text at max_len and writes no terminator; text_read_line adds it at the top of
        // its loop.
        while (s[len] && len < max_len) {
            text[len] = s[len];
            ++len;
        }
        pos = len;
        redraw();
    }
};

void history_add(LineHistory& h, const char* line) {
    // Only the newest entry is compared, so an older duplicate is stored again. The count test
    // comes first because newest names no stored line while the ring is empty.
    if (h.count > 0 && std::strcmp(h.lines[h.newest], line) == 0) return;
    // Once 32 lines are stored, the next slot holds the oldest line, which is overwritten.
    h.newest = static_cast<uint8_t>((h.newest + 1) % kLineHistorySize);
    std::strncpy(h.lines[h.newest], line, kLineHistoryWidth - 1);
    h.lines[h.newest][kLineHistoryWidth - 1] = 0;
    if (h.count < kLineHistorySize) ++h.count;
}

// The history line `back` steps before the newest (0 = newest).
const char* history_line(const LineHistory& h, int back) {
    // Adding the ring size keeps the sum from going negative: newest 1 and back 3 give (1 + 32 -
    // 3) % 32 = 30. back must be below h.count.
    return h.lines[(h.newest + kLineHistorySize - back) % kLineHistorySize];
}

}  // namespace

int text_read_line(Machine& m, Host& host, TextScreen& ts, char* out, int max_len,
                   LineHistory* history) {
    if (max_len < 0) max_len = 0;
    LineEditor ed{ts, out, max_len, 0, 0, 0, ts.cursor_row, ts.cursor_col};
    int recall = -1;  // history position being shown; -1 = the line being typed
    for (;;) {
        // Insertion and deletion leave the buffer without a terminator at the new length, so it is
        // restored here before each wait for a key.
        out[ed.len] = 0;
        HostKey key = text_read_key(m, host);
        uint8_t a = key.ascii;
        // The character decides first; the scan code counts only when the key has none.
        if (a == '\r' || (a == 0 && key.scan_code == kScanEnter)) break;
        if (a == '\b' || (a == 0 && key.scan_code == kScanBackspace)) {
            if (ed.pos > 0) {
                // Closes the gap by moving the tail left: "abcd" with pos 2 becomes "acd" with pos
                // 1.
                std::memmove(out + ed.pos - 1, out + ed.pos, static_cast<size_t>(ed.len - ed.pos));
                --ed.pos;
                --ed.len;
                ed.redraw();
            }
            continue;
        }
        if (a == 0x1B || (a == 0 && key.scan_code == kScanEsc)) {
            ed.set("");
            recall = -1;
            continue;
        }
        // Tested before the scan codes so that a keypad key that types a digit inserts it instead
        // of moving the cursor.
        if (printable(a)) {
            if (ed.len >= max_len) {
                ++ts.bell_count;  // the line is full
                continue;
            }
            // The full-line test above guarantees room for one more character plus the terminator
            // in max_len + 1 bytes.
            std::memmove(out + ed.pos + 1, out + ed.pos, static_cast<size_t>(ed.len - ed.pos));
            out[ed.pos++] = static_cast<char>(a);
            ++ed.len;
            ed.redraw();
            continue;
        }
        switch (key.scan_code) {
        case kScanLeft:
            if (ed.pos > 0) --ed.pos;
            ed.redraw();
            break;
        case kScanRight:
            if (ed.pos < ed.len) ++ed.pos;
            ed.redraw();
            break;
        case kScanHome:
            ed.pos = 0;
            ed.redraw();
            break;
        case kScanEnd:
            ed.pos = ed.len;
            ed.redraw();
            break;
        case kScanDelete:
            if (ed.pos < ed.len) {
                std::memmove(out + ed.pos, out + ed.pos + 1, static_cast<size_t>(ed.len - ed.pos - 1));
                --ed.len;
                ed.redraw();
            }
            break;
        case kScanUp:
            if (history && recall + 1 < history->count) {
                ++recall;
                // Copies the entry over the buffer: what was being typed is lost, and later edits
                // do not change the stored line.
                ed.set(history_line(*history, recall));
            }
            break;
        case kScanDown:
            if (history && recall >= 0) {
                --recall;
                // Stepping below the newest entry gives an empty line, not the text typed before
                // the first Up.
                ed.set(recall < 0 ? "" : history_line(*history, recall));
            }
            break;
        default:
            break;
        }
    }
    out[ed.len] = 0;
    // Enter may come with the cursor inside the line; moving to the end keeps later output from
    // overwriting its tail.
    ed.pos = ed.len;
    ed.redraw();
    if (history && ed.len > 0) history_add(*history, out);
    return ed.len;
}
