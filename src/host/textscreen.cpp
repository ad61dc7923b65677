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
    if (ts.cursor_row + 1 >= ts.rows) text_scroll_up(ts, 1);
    else ++ts.cursor_row;
}

bool printable(uint8_t ascii) { return ascii >= 0x20 && ascii != 0x7F && ascii != 0xE0; }

}  // namespace

void text_set_mode(TextScreen& ts, int rows, bool clear) {
    ts.rows = static_cast<uint8_t>(rows > 25 ? kTextRowsMax : 25);
    ts.shown = true;
    ts.cursor_visible = true;
    if (clear) {
        blank_rows(ts, 0, kTextRowsMax);
        ts.cursor_row = 0;
        ts.cursor_col = 0;
    } else if (ts.cursor_row >= ts.rows) {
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
    if (n >= ts.rows) {
        blank_rows(ts, 0, ts.rows);
        return;
    }
    std::memmove(cell(ts, 0, 0), cell(ts, n, 0), static_cast<size_t>((ts.rows - n) * kTextCols * 2));
    blank_rows(ts, ts.rows - n, n);
}

void text_set_cursor(TextScreen& ts, int row, int col) {
    if (row < 0) row = 0;
    if (row >= ts.rows) row = ts.rows - 1;
    if (col < 0) col = 0;
    if (col >= kTextCols) col = kTextCols - 1;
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
    for (int c = 0; c < kTextCols; ++c) s.push_back(static_cast<char>(text_char_at(ts, row, c)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string text_dump(const TextScreen& ts) {
    int last = ts.rows - 1;
    while (last >= 0 && text_row(ts, last).empty()) --last;
    std::string out;
    for (int r = 0; r <= last; ++r) {
        out += text_row(ts, r);
        out += '\n';
    }
    return out;
}

HostKey text_read_key(Machine& m, Host& host) {
    HostKey key{};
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
        text_set_cursor(ts, start_row, start_col);
        int scrolls_before = 0;
        auto put = [&](uint8_t c) {
            bool at_bottom = ts.cursor_row == ts.rows - 1 && ts.cursor_col == kTextCols - 1;
            text_put_char(ts, c);
            if (at_bottom) ++scrolls_before;
        };
        for (int i = 0; i < len; ++i) put(static_cast<uint8_t>(text[i]));
        // Blanks over the tail of a longer earlier version; they never scroll.
        int row = ts.cursor_row, col = ts.cursor_col;
        for (int i = len; i < drawn; ++i) {
            if (row >= ts.rows) break;
            text_put_cell(ts, row, col, ' ', text_attr_at(ts, row, col));
            if (++col >= kTextCols) {
                col = 0;
                ++row;
            }
        }
        start_row -= scrolls_before;
        drawn = len;
        int at = start_col + pos;
        text_set_cursor(ts, start_row + at / kTextCols, at % kTextCols);
    }

    void set(const char* s) {
        len = 0;
        while (s[len] && len < max_len) {
            text[len] = s[len];
            ++len;
        }
        pos = len;
        redraw();
    }
};

void history_add(LineHistory& h, const char* line) {
    if (h.count > 0 && std::strcmp(h.lines[h.newest], line) == 0) return;
    h.newest = static_cast<uint8_t>((h.newest + 1) % kLineHistorySize);
    std::strncpy(h.lines[h.newest], line, kLineHistoryWidth - 1);
    h.lines[h.newest][kLineHistoryWidth - 1] = 0;
    if (h.count < kLineHistorySize) ++h.count;
}

// The history line `back` steps before the newest (0 = newest).
const char* history_line(const LineHistory& h, int back) {
    return h.lines[(h.newest + kLineHistorySize - back) % kLineHistorySize];
}

}  // namespace

int text_read_line(Machine& m, Host& host, TextScreen& ts, char* out, int max_len,
                   LineHistory* history) {
    if (max_len < 0) max_len = 0;
    LineEditor ed{ts, out, max_len, 0, 0, 0, ts.cursor_row, ts.cursor_col};
    int recall = -1;  // history position being shown; -1 = the line being typed
    for (;;) {
        out[ed.len] = 0;
        HostKey key = text_read_key(m, host);
        uint8_t a = key.ascii;
        if (a == '\r' || (a == 0 && key.scan_code == kScanEnter)) break;
        if (a == '\b' || (a == 0 && key.scan_code == kScanBackspace)) {
            if (ed.pos > 0) {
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
        if (printable(a)) {
            if (ed.len >= max_len) {
                ++ts.bell_count;  // the line is full
                continue;
            }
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
                ed.set(history_line(*history, recall));
            }
            break;
        case kScanDown:
            if (history && recall >= 0) {
                --recall;
                ed.set(recall < 0 ? "" : history_line(*history, recall));
            }
            break;
        default:
            break;
        }
    }
    out[ed.len] = 0;
    ed.pos = ed.len;
    ed.redraw();
    if (history && ed.len > 0) history_add(*history, out);
    return ed.len;
}
