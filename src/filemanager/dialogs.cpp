// The file manager's small interactive pieces: input, cell drawing, the list
// window rules, boxes, the five dialogs and the speed line.
#include <cstring>
#include <string>

#include "filemanager/fm_internal.h"

namespace fm {
namespace {

// Code page 437 cells of the box-drawing characters the frames use.
struct BoxGlyph {
    uint16_t unicode;
    uint8_t cp437;
};
// A frame character missing from this table comes out as "?", so a new one needs its pair here
// before put_text can draw it. The single vertical bar, 0xB3, is also what draw_browser looks for
// to leave column separators out of the title colour.
constexpr BoxGlyph kBoxGlyphs[] = {
    {0x2500, 0xC4}, {0x2502, 0xB3}, {0x2550, 0xCD}, {0x2551, 0xBA}, {0x2554, 0xC9}, {0x2557, 0xBB},
    {0x255A, 0xC8}, {0x255D, 0xBC}, {0x255F, 0xC7}, {0x2562, 0xB6}, {0x2564, 0xD1}, {0x2567, 0xCF},
};

// ASCII passes through unchanged and the rest is looked up linearly, which is enough for a dozen
// pairs.
uint8_t cp437_of(uint32_t unicode) {
    if (unicode < 0x80) return static_cast<uint8_t>(unicode);
    for (const BoxGlyph& g : kBoxGlyphs)
        if (g.unicode == unicode) return g.cp437;
    return '?';
}

// Index 0 lands on screen row 2, so "Home" at index 1 is row 3 and " End" at index 17 is row 19.
// scroll_panel_key tests those screen rows as plain numbers, so a changed layout has to be changed
// there as well.
constexpr const char* kScrollPanel[19] = {
    "╔════╗", "║Home║", "╟────╢", "║Page║", "║ Up ║", "╟────╢", "║    ║", "║ Up ║", "║    ║", "╟────╢",
    "║    ║", "║Down║", "║    ║", "╟────╢", "║Page║", "║Down║", "╟────╢", "║ End║", "╚════╝",
};
constexpr int kScrollPanelRow = 2;
constexpr int kScrollPanelCol = 64;

// Rows 2-22 of the list windows.
constexpr int kWindowLines = kListLines;

// The joystick dialog's option cells: mode m at 23 + 7m, five cells.
constexpr int joystick_option_col(int mode) { return 23 + 7 * mode; }

// --- Name entry by scan code ---

constexpr uint8_t kDigitRowFirst = 2, kDigitRowLast = 12;
// Indexed by scan code minus kDigitRowFirst, so both strings need eleven characters in keyboard
// order: scan 2 gives "1", scan 12 gives "-".
constexpr char kDigitRowPlain[] = "1234567890-";
// The shifted 8 gives 8: "*" cannot be part of a file name.
constexpr char kDigitRowShifted[] = "!@#$%^&8()_";

// Each row of letters has consecutive scan codes, so the distance from the row's first code is the
// index: 0x20 is 2 past 0x1E and gives "D". A key that is no letter gives 0, which ask_file_name
// takes as nothing to add.
char letter_of(uint8_t scan) {
    constexpr struct {
        uint8_t first;
        const char* letters;
    } kRows[] = {{0x10, "QWERTYUIOP"}, {0x1E, "ASDFGHJKL"}, {0x2C, "ZXCVBNM"}};
    for (const auto& r : kRows) {
        const size_t n = std::strlen(r.letters);
        if (scan >= r.first && scan < r.first + n) return r.letters[scan - r.first];
    }
    return 0;
}

// A choice among options on row 6, Left/Right without wrapping, Enter, Esc
// and the right button; a left click on an option takes it at once.
struct Option {
    int first_col, last_col;    // the highlighted cells
    // The clickable cells may reach beyond the highlighted ones: YES is highlighted on 29-31 but
    // takes clicks on 28-31.
    int click_first, click_last;
};
constexpr int kOptionRow = 6;

// Returns the index of the chosen option, or -1 for Esc and the right button. `selected` must be a
// valid index, since it is marked before any input is read. The box and its highlight stay on the
// screen afterwards, and the caller has to draw over them.
int choose(Machine& m, Host& host, const Option* options, int count, int selected) {
    TextScreen& ts = host.text;
    // Swapping the halves of an attribute twice restores it, so the same call sets and removes the
    // highlight. Each mark must therefore be paired with exactly one unmark on the same cells.
    auto mark = [&](int i) { swap_attribute_halves(ts, kOptionRow, options[i].first_col, options[i].last_col); };
    mark(selected);
    for (;;) {
        const Input in = next_input(m, host);
        int next = selected;
        if (in.is_key) {
            switch (in.scan_code) {
            case kScanLeft:
                if (next > 0) --next;
                break;
            case kScanRight:
                if (next < count - 1) ++next;
                break;
            case kScanEnter:
                return selected;
            case kScanEsc:
                return -1;
            default:
                break;
            }
        } else if (in.buttons & kMouseRight) {
            return -1;
        } else if ((in.buttons & kMouseLeft) && in.row == kOptionRow) {
            // A click returns at once without moving the highlight; a click beside the options
            // falls through and leaves the selection as it was.
            for (int i = 0; i < count; ++i)
                if (in.col >= options[i].click_first && in.col <= options[i].click_last) return i;
        }
        if (next != selected) {
            mark(selected);
            selected = next;
            mark(selected);
        }
    }
}

// Writes text over a box's top line.
void put_over(TextScreen& ts, int row, int col, const char* text) { put_text(ts, row, col, text, kAttrNormal); }

}  // namespace

// --- Input ---

Input next_input(Machine& m, Host& host) {
    // Blocks until there is a key press or a finished click. Queued keys go first, and the mouse
    // is looked at only once the queue is empty. The button state lives in the file manager's
    // state rather than in locals, so a press survives from one call to the next.
    FileManagerState& fm = m.file_manager;
    for (;;) {
        HostKey key;
        while (host_key_pop(m, key)) {
            // Bit 7 marks the release of a key; only presses count as input.
            if (key.scan_code & 0x80) continue;
            Input in{};
            in.is_key = true;
            in.scan_code = key.scan_code;
            in.ascii = key.ascii;
            return in;
        }
        if (m.joysticks.mouse_present) {
            const uint8_t buttons = host.mouse_buttons() & (kMouseLeft | kMouseRight);
            // A click is reported on release: buttons are gathered in mouse_held while down, and
            // the cell is read when all are up, so the position is that of the release. Pressing
            // left and then right before letting go reports both bits. While mouse_stale is set, a
            // held button is ignored until it has been seen released, so that press does not count
            // as a click.
            if (buttons) {
                if (!fm.mouse_stale) fm.mouse_held |= buttons;
            } else if (fm.mouse_stale) {
                fm.mouse_stale = false;
            } else if (fm.mouse_held) {
                Input in{};
                in.buttons = fm.mouse_held;
                fm.mouse_held = 0;
                host.mouse_cell(in.row, in.col);
                return in;
            }
        }
        // Runs on every round that finds no input, so the host keeps being served while a dialog
        // waits.
        host.idle(m);
    }
}

void wait_key_or_click(Machine& m, Host& host) { next_input(m, host); }

// --- Cells ---

int put_text(TextScreen& ts, int row, int col, const char* utf8, uint8_t attr) {
    // Decodes UTF-8 of up to three bytes, one cell per character, and returns the column after the
    // last cell so that calls can be chained. "═" is E2 95 90, which gives 0x2550 and then cell
    // 0xCD. Nothing is clipped here; the text has to fit the row.
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    while (*p) {
        uint32_t cp = *p++;
        // The following bytes are tested for zero before they are used, so a sequence cut short
        // cannot carry the pointer past the terminator.
        if (cp >= 0xE0 && p[0] && p[1]) {
            cp = (cp & 0x0F) << 12 | (p[0] & 0x3Fu) << 6 | (p[1] & 0x3Fu);
            p += 2;
        } else if (cp >= 0xC0 && p[0]) {
            cp = (cp & 0x1F) << 6 | (p[0] & 0x3Fu);
            p += 1;
        }
        text_put_cell(ts, row, col++, cp437_of(cp), attr);
    }
    return col;
}

void put_cells(TextScreen& ts, int row, int col, const uint8_t* codes, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) text_put_cell(ts, row, col + i, codes[i], attr);
}

void fill_cells(TextScreen& ts, int row, int col, int count, uint8_t ch, uint8_t attr) {
    for (int i = 0; i < count; ++i) text_put_cell(ts, row, col + i, ch, attr);
}

// Exchanges bits 0-2 with bits 4-6 and leaves bits 3 and 7 in place: 0x1F becomes 0x79. A second
// call on the same cells restores them.
void exchange_colours(TextScreen& ts, int row, int first_col, int last_col) {
    for (int c = first_col; c <= last_col; ++c) {
        const uint8_t a = text_attr_at(ts, row, c);
        const uint8_t swapped = static_cast<uint8_t>((a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07));
        text_put_cell(ts, row, c, text_char_at(ts, row, c), swapped);
    }
}

// Unlike exchange_colours this moves all four bits of each half, so 0x1F becomes 0xF1. It too
// undoes itself.
void swap_attribute_halves(TextScreen& ts, int row, int first_col, int last_col) {
    for (int c = first_col; c <= last_col; ++c) {
        const uint8_t a = text_attr_at(ts, row, c);
        text_put_cell(ts, row, c, text_char_at(ts, row, c), static_cast<uint8_t>(a << 4 | a >> 4));
    }
}

// --- List windows ---

uint8_t shown_lines(const ListWindow& w, uint16_t count) {
    // A top at or past the end shows nothing; testing it first also keeps the difference below
    // from going negative. With 30 entries and top 21, nine lines are shown.
    if (w.top >= count) return 0;
    const int left = count - w.top;
    return static_cast<uint8_t>(left < kWindowLines ? left : kWindowLines);
}

// Returns whether the key is a navigation key, not whether anything moved, so a caller redraws
// even at the end of the list. `row` counts from the top of the window, and the selected entry is
// top + row.
bool navigate(ListWindow& w, uint16_t count, uint8_t scan) {
    const uint8_t shown = shown_lines(w, count);
    switch (scan) {
    case kScanUp:
        if (w.row > 0) --w.row;
        else if (w.top > 0) --w.top;
        return true;
    case kScanDown:
        // The highlight moves down inside the window first; only on the last shown line does the
        // window scroll, and only while entries remain below it.
        if (w.row + 1 < shown) ++w.row;
        else if (w.top + shown < count) ++w.top;
        return true;
    case kScanHome:
        w.top = 0;
        w.row = 0;
        return true;
    case kScanEnd:
        if (count >= kWindowLines) {
            w.top = static_cast<uint16_t>(count - kWindowLines);
            w.row = kWindowLines - 1;
        } else {
            w.top = 0;
            w.row = static_cast<uint8_t>(count ? count - 1 : 0);
        }
        return true;
    case kScanPgUp:
        // Paging keeps the row and moves the window. A partial page goes to the top of the list,
        // and only when the window is already there does the highlight jump to the first line.
        if (w.top >= kWindowLines) w.top = static_cast<uint16_t>(w.top - kWindowLines);
        else if (w.top > 0) w.top = 0;
        else w.row = 0;
        return true;
    case kScanPgDn:
        // A full step is taken only if the new window would be full; otherwise the window stops
        // with the last entry on its last line. With 50 entries, top goes 0, 21, 29, and the next
        // press moves the highlight to the last row.
        if (w.top + 2 * kWindowLines <= count) w.top = static_cast<uint16_t>(w.top + kWindowLines);
        else if (w.top + kWindowLines < count) w.top = static_cast<uint16_t>(count - kWindowLines);
        else w.row = static_cast<uint8_t>(shown ? shown - 1 : 0);
        return true;
    default:
        return false;
    }
}

void place_on(ListWindow& w, uint16_t index) {
    // With more rows before it than the first page holds (more than 21
    // drives), the row goes to the last line of the window.
    if (index < kWindowLines) {
        // An index on the first page needs no scrolling. Beyond that, index 25 gives top 5 and row
        // 20.
        w.top = 0;
        w.row = static_cast<uint8_t>(index);
    } else {
        w.top = static_cast<uint16_t>(index - (kWindowLines - 1));
        w.row = kWindowLines - 1;
    }
}

// Brings a window back inside a list that may have become shorter. The top has to be corrected
// first because shown_lines depends on it: with top 21, row 4 and 10 entries left, top becomes 9,
// one line is shown and the row becomes 0. An empty list gives 0 and 0.
void clamp_window(ListWindow& w, uint16_t count) {
    if (w.top >= count) w.top = count ? static_cast<uint16_t>(count - 1) : 0;
    const uint8_t shown = shown_lines(w, count);
    if (w.row >= shown) w.row = shown ? static_cast<uint8_t>(shown - 1) : 0;
}

uint8_t scroll_panel_key(int row, int col) {
    // Only the four cells inside the frame count. Frame and divider rows match none of the tests
    // and give 0, meaning no key.
    if (col < kScrollPanelCol + 1 || col > kScrollPanelCol + 4) return 0;
    if (row == 3) return kScanHome;
    if (row == 5 || row == 6) return kScanPgUp;
    if (row >= 8 && row <= 10) return kScanUp;
    if (row >= 12 && row <= 14) return kScanDown;
    if (row == 16 || row == 17) return kScanPgDn;
    if (row == 19) return kScanEnd;
    return 0;
}

uint8_t fkey_bar_key(int col) {
    // The last slot is tested first because its number takes two cells and it has no gap: column
    // 79 would otherwise be dropped by the remainder test. Elsewhere the slot is column / 8, so
    // column 33 gives F5.
    if (col >= 72) return kScanF10;
    if (col % 8 == 7 || col < 0) return 0;
    return function_key(col / 8 + 1);
}

void draw_scroll_panel(TextScreen& ts) {
    for (int i = 0; i < 19; ++i) put_text(ts, kScrollPanelRow + i, kScrollPanelCol, kScrollPanel[i], kAttrNormal);
}

// `bar` is indexed by screen column, so it must hold at least kTextCols single-byte characters.
void draw_fkey_bar(TextScreen& ts, const char* bar, uint8_t cbm_charset) {
    for (int col = 0; col < kTextCols; ++col) {
        const int in_slot = col % 8;
        // The number: one cell, two for F10; then six label cells; then a gap.
        const bool number = col < 72 ? in_slot == 0 : col < 74;
        const bool gap = col < 72 && in_slot == 7;
        text_put_cell(ts, kBarRow, col, static_cast<uint8_t>(bar[col]), number || gap ? kAttrNormal : kAttrInverse);
    }
    // Column 69 is the digit in F9's label "CBM 1"; it is overwritten so that the bar shows the
    // character set in use whatever the string says.
    text_put_cell(ts, kBarRow, 69, static_cast<uint8_t>('0' + cbm_charset), kAttrInverse);
}

// draw_box takes one run of text and cuts it every `width` characters, so each line is padded or
// cut to exactly that width before joining. The box is left on the screen after the wait; the
// caller redraws what it covered.
void show_text_box(Machine& m, Host& host, int row, int col, int width, const char* const* lines, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line(lines[i]);
        line.resize(static_cast<size_t>(width), ' ');
        text += line;
    }
    draw_box(host.text, row, col, width, count, text.c_str());
    wait_key_or_click(m, host);
}

// --- Dialogs ---

int ask_file_name(Machine& m, Host& host, const char* prefill, char* out) {
    // Returns the length including the dot added at the end: 0 when cancelled, 1 when Enter was
    // pressed on an empty field. "GAME" gives "GAME." and 5, to which a caller appends an
    // extension such as "P00". `out` needs kNameFieldChars + 2 bytes, for a full field, the dot
    // and the terminator.
    TextScreen& ts = host.text;
    draw_box(ts, 3, 23, 15, 1, "ENTER FILENAME ");
    draw_box(ts, 5, 27, 7, 1, "       ");
    constexpr int kFieldRow = 6, kFieldCol = 28;
    char field[kNameFieldChars];
    int n = 0;
    if (prefill)
        while (n < kNameFieldChars && prefill[n]) {
            field[n] = prefill[n];
            ++n;
        }
    auto show = [&] {
        for (int i = 0; i < kNameFieldChars; ++i)
            text_put_cell(ts, kFieldRow, kFieldCol + i, i < n ? static_cast<uint8_t>(field[i]) : ' ', kAttrNormal);
        text_set_cursor(ts, kFieldRow, kFieldCol + n);
        ts.cursor_visible = true;
    };
    show();
    int length = 0;
    for (;;) {
        const Input in = next_input(m, host);
        if (!in.is_key) {
            if (in.buttons & kMouseRight) break;  // cancelled; the left button does nothing here
            continue;
        }
        const uint8_t scan = in.scan_code;
        if (scan == kScanEsc) break;
        if (scan == kScanEnter) {
            std::memcpy(out, field, static_cast<size_t>(n));
            out[n] = '.';
            out[n + 1] = 0;
            length = n + 1;
            break;
        }
        // Stays 0 for Backspace and for keys that have no place in a name, so nothing is added
        // below. Characters typed into a full field are dropped.
        char c = 0;
        if (scan == kScanBackspace) {
            // Only the count shrinks; the old character stays in the buffer but is neither shown
            // nor copied.
            if (n > 0) --n;
        } else if (scan >= kDigitRowFirst && scan <= kDigitRowLast) {
            // Shift as it was when the key went down: the queued character
            // is a digit or "-" only without it.
            const bool shifted = in.ascii && !(in.ascii >= '0' && in.ascii <= '9') && in.ascii != '-';
            c = (shifted ? kDigitRowShifted : kDigitRowPlain)[scan - kDigitRowFirst];
        } else {
            c = letter_of(scan);
        }
        if (c && n < kNameFieldChars) field[n++] = c;
        show();
    }
    ts.cursor_visible = false;
    if (!length) out[0] = 0;
    return length;
}

// Returns 0 for disk, 1 for tape and -1 when cancelled. The choice is remembered and highlighted
// at the next call; cancelling leaves the remembered one alone.
int ask_media_type(Machine& m, Host& host) {
    TextScreen& ts = host.text;
    draw_box(ts, 3, 22, 18, 1, "SELECT MEDIA TYPE ");
    draw_box(ts, 5, 26, 10, 1, "DISK TAPE ");
    // draw_box starts its text two cells right of the box's column, so "DISK" in a box at 26
    // begins at 28. These numbers must move with the box and its text.
    constexpr Option kOptions[] = {{28, 31, 28, 31}, {33, 36, 33, 36}};
    const int choice = choose(m, host, kOptions, 2, m.file_manager.media_choice);
    if (choice >= 0) m.file_manager.media_choice = static_cast<uint8_t>(choice);
    return choice;
}

bool ask_delete(Machine& m, Host& host) {
    TextScreen& ts = host.text;
    draw_box(ts, 3, 24, 14, 1, "ARE YOU SURE? ");
    put_over(ts, 3, 30, "DELETE");
    draw_box(ts, 5, 27, 8, 1, "YES NO  ");
    constexpr Option kOptions[] = {{29, 31, 28, 31}, {33, 35, 33, 36}};
    // NO is highlighted at first, so a bare Enter deletes nothing, and cancelling (-1) counts as
    // NO too.
    return choose(m, host, kOptions, 2, 1) == 0;
}

// Returns the character '*', '8' or '9', or 0 when cancelled; 8 is highlighted at first.
char ask_device(Machine& m, Host& host) {
    TextScreen& ts = host.text;
    draw_box(ts, 5, 27, 8, 1, "*  8  9 ");
    put_over(ts, 5, 29, "DEVICE?");
    constexpr Option kOptions[] = {{28, 30, 28, 30}, {31, 33, 31, 33}, {34, 36, 34, 36}};
    const int choice = choose(m, host, kOptions, 3, 1);
    return choice < 0 ? 0 : "*89"[choice];
}

// Changes are made on a local copy of both modes and reach the machine only with Enter or a click
// on OK; Esc and the right button leave it untouched. Up and Down choose the stick that Left and
// Right act on, without a mark on the screen.
void ask_joysticks(Machine& m, Host& host) {
    TextScreen& ts = host.text;
    draw_box(ts, 3, 9, 46, 3,
             "JOYSTICK1:  KEYS1  KEYS2  PORT1  PORT2  NONE  "
             "JOYSTICK2:  KEYS1  KEYS2  PORT1  PORT2  NONE  "
             "JOYSTICK(S) MUST BE CENTERED FOR CALIBRATION  ");
    draw_box(ts, 7, 30, 3, 1, "OK ");
    constexpr int kFirstRow = 4;
    uint8_t mode[2];
    // A stored mode out of range becomes "none", since marking it would swap attributes outside
    // the option cells.
    for (int j = 0; j < 2; ++j) mode[j] = m.joysticks.mode[j] < kJoystickModes ? m.joysticks.mode[j] : static_cast<uint8_t>(kJoyNone);
    auto mark = [&](int j) {
        swap_attribute_halves(ts, kFirstRow + j, joystick_option_col(mode[j]), joystick_option_col(mode[j]) + 4);
    };
    mark(0);
    mark(1);
    int current = 0;
    for (;;) {
        const Input in = next_input(m, host);
        int chosen_row = current, chosen_mode = mode[current];
        bool ok = false;
        if (in.is_key) {
            switch (in.scan_code) {
            case kScanLeft:
                if (chosen_mode > 0) --chosen_mode;
                break;
            case kScanRight:
                if (chosen_mode < kJoystickModes - 1) ++chosen_mode;
                break;
            case kScanUp:
                current = 0;
                continue;
            case kScanDown:
                current = 1;
                continue;
            case kScanEnter:
                ok = true;
                break;
            case kScanEsc:
                return;
            default:
                continue;
            }
        } else if (in.buttons & kMouseRight) {
            return;
        } else if (in.buttons & kMouseLeft) {
            if (in.row == 8 && in.col >= 31 && in.col <= 34) {
                ok = true;
            } else if (in.row == kFirstRow || in.row == kFirstRow + 1) {
                int hit = -1;
                for (int md = 0; md < kJoystickModes; ++md)
                    if (in.col >= joystick_option_col(md) && in.col <= joystick_option_col(md) + 4) hit = md;
                // The options are five cells wide and seven apart, so a click can fall into the
                // two-cell gap between them; it is ignored.
                if (hit < 0) continue;
                chosen_row = in.row - kFirstRow;
                chosen_mode = hit;
            } else {
                continue;
            }
        } else {
            continue;
        }
        // A refused OK gives no message: the dialog simply stays open until the modes differ or
        // both are NONE.
        if (ok) {
            // Two sticks on one source would read the same device twice.
            if (mode[0] == mode[1] && mode[0] != kJoyNone) continue;
            joystick_set_modes(m, mode[0], mode[1]);
            // Bits 0-1 are kept, the second stick's mode goes into bits 2-4 and the first one's
            // into bits 5-7. Modes 2 and 3 give 0x40 | 0x0C = 0x4C, so a mode must fit in three
            // bits.
            m.host_config = static_cast<uint8_t>((m.host_config & 0x03) | mode[0] << 5 | mode[1] << 2);
            calibrate_game_port(m, host);
            return;
        }
        current = chosen_row;
        if (chosen_mode != mode[current]) {
            // The old option has to be unmarked before the mode changes, because mark takes its
            // columns from mode[].
            mark(current);
            mode[current] = static_cast<uint8_t>(chosen_mode);
            mark(current);
        }
    }
}

bool ask_replace(Machine& m, Host& host, const std::string& name) {
    TextScreen& ts = host.text;
    // The question centred over the YES NO box, as in the delete dialog.
    const std::string text = name + " EXISTS. REPLACE IT? ";
    const int width = static_cast<int>(text.size());
    // A box is width + 3 cells wide, and the YES NO box on 27-37 has its centre at 32. "GAME.P00"
    // makes a text of 29 characters, so the box starts at 32 - 16 = 16.
    draw_box(ts, 3, 32 - (width + 3) / 2, width, 1, text.c_str());
    draw_box(ts, 5, 27, 8, 1, "YES NO  ");
    constexpr Option kOptions[] = {{29, 31, 28, 31}, {33, 35, 33, 36}};
    return choose(m, host, kOptions, 2, 1) == 0;
}

void show_message(Machine& m, Host& host, const std::string& text) {
    // The cut leaves room for the added space and the three cells of the frame, so even the
    // longest message makes a box two cells narrower than the screen.
    const std::string line = text.substr(0, kTextCols - 6) + " ";
    const int width = static_cast<int>(line.size());
    const char* lines[] = {line.c_str()};
    show_text_box(m, host, 7, (kTextCols - (width + 3)) / 2, width, lines, 1);
}

// The same host error reads differently by operation: read_only is a write-protected medium for a
// write but a read-only file for a removal. Errors without a text of their own leave the switch
// and get the operation's general message.
const char* failure_reason(HostError e, FailedOp op) {
    switch (e) {
    case HostError::disk_full: return "DISK FULL";
    case HostError::read_only:
        return op == FailedOp::write ? "WRITE-PROTECTED" : op == FailedOp::remove ? "READ-ONLY FILE" : "NO PERMISSION";
    case HostError::exists: return "THE NAME IS TAKEN";
    case HostError::none:
    case HostError::io: break;
    }
    return op == FailedOp::write ? "WRITE ERROR" : op == FailedOp::remove ? "HOST ERROR" : "CANNOT BE READ";
}

void show_overflow_message(Machine& m, Host& host) {
    // The width of 44 is the 43 characters of the text plus one, so the blank on the right matches
    // the one draw_box puts on the left.
    static const char* const kLine[] = {"DIRECTORY OVERFLOWED - SOME ENTRIES MISSED!"};
    show_text_box(m, host, 7, 10, 44, kLine, 1);
}

void show_tape_request_message(Machine& m, Host& host) {
    static const char* const kLine[] = {"ASSIGN A FILE FOR THE CBM DEVICE #1"};
    show_text_box(m, host, 7, 14, 36, kLine, 1);
}

// --- The speed line ---

void format_tenths(uint32_t tenths, char out[8]) {
    // Always fills seven characters and a terminator, so a new value fully covers the old one on
    // the screen: 1000 gives " 100.0%" and 5 gives "    .5%". Values above 99999 show as
    // "9999.9%".
    if (tenths > 99999) tenths = 99999;
    char digits[5];
    for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + tenths % 10);
        tenths /= 10;
    }
    // Leading zeros become spaces; the last digit always shows.
    for (int i = 0; i < 4 && digits[i] == '0'; ++i) digits[i] = ' ';
    std::memcpy(out, digits, 4);
    out[4] = '.';
    out[5] = digits[4];
    out[6] = '%';
    out[7] = 0;
}

uint32_t measured_speed_tenths(const Machine& m) {
    // 100.0 % is 24 slots a tick (886,724 slots a second): 1000 / 24 tenths
    // of a percent per slot and tick, rounded; no tick yet shows 0.
    if (m.tick_count == 0) return 0;
    // Computed in 64 bits, as 1000 times the count passes 32 bits after about 4.3 million slots,
    // some five seconds at full speed. Adding half the divisor rounds to nearest: 25 slots in one
    // tick are 1041.67 and give 1042.
    const uint64_t num = 1000ull * m.cycle_count;
    const uint64_t den = 24ull * m.tick_count;
    return static_cast<uint32_t>((2 * num + den) / (2 * den));
}

// The same scale as the measured speed, with 1000 / 24 reduced to 500 / 12 and the 6 for rounding:
// 24 slots give 1000, which shows as 100.0%.
uint32_t limit_tenths(uint16_t slots_per_tick) { return (500u * slots_per_tick + 6) / 12; }

void draw_speed_line(Machine& m, TextScreen& ts) {
    char value[8];
    format_tenths(measured_speed_tenths(m), value);
    // Both labels are seven characters long, so both values start at column 72, where
    // change_speed_limit rewrites the limit alone between its brackets.
    put_text(ts, 0, 65, (std::string("SPEED  ") + value).c_str(), kAttrNormal);
    format_tenths(limit_tenths(m.slots_per_tick), value);
    put_text(ts, 1, 65, (std::string("LIMIT <") + value + ">").c_str(), kAttrNormal);
}

void change_speed_limit(Machine& m, TextScreen& ts, bool raise) {
    const int current = m.slots_per_tick;
    // A step is a sixteenth of the limit but at least 1, or small limits could never change: 24
    // moves by 1, 320 by 20.
    const int step = current / 16 > 1 ? current / 16 : 1;
    int value = raise ? current + step : current - step;
    if (value < 1) value = 1;
    // 500 x value must stay below 12 x 65,536: at most 1572 (6550.0 %).
    if (500 * value >= 12 * 65536) return;
    m.slots_per_tick = static_cast<uint16_t>(value);
    char text[8];
    format_tenths(limit_tenths(m.slots_per_tick), text);
    put_text(ts, 1, 72, text, kAttrNormal);
    restart_statistics(m);
}

}  // namespace fm

// --- Shared helpers ---

uint8_t petscii_to_screen(uint8_t code, uint8_t charset) {
    // From 0x40 up the result for set 2 is that for set 1 plus 0x80: 0x41 gives 0x01 or 0x81.
    // Codes 0x20-0x3F are the same in both sets, and control codes become spaces. Any charset
    // value other than 2 acts as set 1.
    const bool set2 = charset == 2;
    if (code < 0x20 || (code >= 0x80 && code < 0xA0)) return 0x20;
    if (code < 0x40) return code;
    if (code < 0x60) return static_cast<uint8_t>(set2 ? code + 0x40 : code - 0x40);
    if (code < 0x80) return static_cast<uint8_t>(set2 ? code + 0x60 : code - 0x20);
    if (code < 0xC0) return static_cast<uint8_t>(set2 ? code + 0x40 : code - 0x40);
    if (code < 0xFF) return static_cast<uint8_t>(set2 ? code : code - 0x80);
    return set2 ? 0xDE : 0x5E;
}

// `w` counts text cells only. The box is w + 3 cells wide, with a frame cell on each side and a
// blank before the text, and n + 2 rows high. At column 27 with w = 8 the text is on 29-36 and the
// right frame on 37.
void draw_box(TextScreen& ts, int row, int column, int w, int n, const char* text) {
    using namespace fm;
    const size_t length = std::strlen(text);
    auto edge = [&](int r, const char* left, const char* right) {
        int c = put_text(ts, r, column, left, kAttrNormal);
        for (int i = 0; i <= w; ++i) c = put_text(ts, r, c, "═", kAttrNormal);
        put_text(ts, r, c, right, kAttrNormal);
    };
    edge(row, "╔", "╗");
    for (int line = 0; line < n; ++line) {
        const int r = row + 1 + line;
        put_text(ts, r, column, "║", kAttrNormal);
        text_put_cell(ts, r, column + 1, ' ', kAttrNormal);
        for (int i = 0; i < w; ++i) {
            // Line k starts at text[k * w], with no separators between lines. Text that ends early
            // is filled with spaces, and each byte goes to the screen as a cell code without UTF-8
            // decoding.
            const size_t at = static_cast<size_t>(line) * w + i;
            text_put_cell(ts, r, column + 2 + i, at < length ? static_cast<uint8_t>(text[at]) : ' ', kAttrNormal);
        }
        put_text(ts, r, column + 2 + w, "║", kAttrNormal);
    }
    edge(row + n + 1, "╚", "╝");
}
