// The file panel: entry and exit, the screen, the keys and clicks,
// navigation, and Enter on drives, directories and files.
#include <cstring>
#include <string>

#include "core/screen_text.h"
#include "cpu/cpu.h"
#include "filemanager/fm_internal.h"
#include "filemanager/program_load.h"
#include "host/files.h"
#include "snapshot/snapshot.h"
#include "sound/sound.h"

namespace fm {
namespace {

constexpr char kPanelTop[] = "╔══╤════════════╤══════════╤════════════════════════╗";
constexpr char kPanelTitles[] = "║D#│  FileName  │   Size   │    CBM Information     ║";
constexpr char kPanelLine[] = "║  │            │          │                        ║";
constexpr char kPanelBottom[] = "╚══╧════════════╧══════════╧════════════════════════╝";
constexpr char kPanelBar[] =
    "1Help   2SaveBs 3Joys   4Freeze 5New    6       7Assoc. 8Delete 9CBM 1  10Quit  ";
constexpr int kFrameCol = 7;

// Columns of a list line.
constexpr int kMarkCol = 8;
constexpr int kNameCol = 11;
constexpr int kExtCol = 20;
constexpr int kSizeCol = 24;
constexpr int kSizeCells = 10;
constexpr int kInfoCol = 35;
constexpr int kHighlightFirst = 8;
constexpr int kHighlightLast = 58;

// Title cells shown in white.
constexpr struct {
    int first, last;
} kTitleCells[] = {{8, 9}, {11, 22}, {24, 33}, {35, 58}};

constexpr int kHelpLines = 15;
constexpr const char* kPanelHelp[kHelpLines] = {
    "\"F1\" invokes this text.",
    "\"F2\" (\"Save Basic\") saves a standard program (it starts at",
    "     at the pointer at $2B and ends at the pointer at $2D)",
    "     in a PRG file.",
    "\"F3\" sets joysticks",
    "\"F4\" freezes the current machine state in a C2F file.",
    "\"F5\" creates a new media: cassette or disk.",
    "\"F7\" associates the selected image file(s) (e.g. D64) with",
    "     a CBM i/o device.",
    "\"F8\", \"Del\" deletes a file",
    "\"F9\" toggles between CBM Characters Set #1 and #2.",
    "\"F10\", \"Esc\" or right mouse button returns control to the",
    "     emulator.",
    "\"Enter\" shows an image or loads a program.",
    "Left mouse button activates menu item.",
};

// The patterns of the file types, compared by their first two characters.
constexpr char kTypePrefixes[kFileTypes][3] = {"C2", "CT", "D6", "PR", "P0", "S0", "U0", "R0", "D0"};


// --- The screen ---

uint16_t table_count(const Machine& m) { return m.directory_table.count; }

void draw_title(Machine& m, TextScreen& ts) {
    const DirectoryTable& t = m.directory_table;
    const int start = (71 - t.current_path_length) / 2;
    put_cells(ts, 0, start, reinterpret_cast<const uint8_t*>(t.current_path), t.current_path_length,
              kAttrInverse);
    const uint8_t unit[2] = {'U', static_cast<uint8_t>(m.file_manager.pc_dir_unit)};
    put_cells(ts, 0, start - 3, unit, 2, kAttrInverse);
}

void draw_frame(Machine& m, TextScreen& ts) {
    for (int r = 0; r < kTextRowsMax; ++r) {
        // Everything but the scroll panel, which no box covers.
        fill_cells(ts, r, 0, 64, ' ', kAttrNormal);
        fill_cells(ts, r, 70, 10, ' ', kAttrNormal);
        if (r < 2 || r > 20) fill_cells(ts, r, 64, 6, ' ', kAttrNormal);
    }
    put_text(ts, 0, kFrameCol, kPanelTop, kAttrNormal);
    put_text(ts, 1, kFrameCol, kPanelTitles, kAttrNormal);
    for (const auto& cells : kTitleCells)
        for (int c = cells.first; c <= cells.last; ++c)
            text_put_cell(ts, 1, c, text_char_at(ts, 1, c), kAttrTitle);
    put_text(ts, 23, kFrameCol, kPanelBottom, kAttrNormal);
    draw_scroll_panel(ts);
    draw_fkey_bar(ts, kPanelBar, m.file_manager.cbm_charset);
    draw_title(m, ts);
    draw_speed_line(m, ts);
}

// Steps 2-4: the list lines, their machine-font info cells, the highlight.
void draw_list(Machine& m, TextScreen& ts) {
    const DirectoryTable& t = m.directory_table;
    const FileManagerState& fm = m.file_manager;
    const uint8_t shown = shown_lines(fm.panel, t.count);
    for (int line = 0; line < kListLines; ++line) {
        const int r = kFirstListRow + line;
        // The whole line, separators included: the highlight that stood
        // here covered them too.
        put_text(ts, r, kFrameCol, kPanelLine, kAttrNormal);
        uint8_t info[kInfoBytes];
        std::memset(info, ' ', sizeof info);
        if (line < shown) {
            const DirEntry& row = t.rows[fm.panel.top + line];
            put_cells(ts, r, kMarkCol, reinterpret_cast<const uint8_t*>(row.device_mark), 2, kAttrNormal);
            put_cells(ts, r, kNameCol, reinterpret_cast<const uint8_t*>(row.name), 8, kAttrNormal);
            put_cells(ts, r, kExtCol, reinterpret_cast<const uint8_t*>(row.ext), 3, kAttrNormal);
            if (row.size > 0) {
                const std::string size = std::to_string(row.size);
                put_cells(ts, r, kSizeCol + kSizeCells - static_cast<int>(size.size()),
                          reinterpret_cast<const uint8_t*>(size.data()), static_cast<int>(size.size()), kAttrNormal);
            }
            std::memcpy(info, row.info, sizeof info);
        }
        for (uint8_t& b : info) b = petscii_to_screen(b, fm.cbm_charset);
        put_cells(ts, r, kInfoCol, info, kInfoBytes, kAttrMachine);
    }
    exchange_colours(ts, kFirstListRow + fm.panel.row, kHighlightFirst, kHighlightLast);
}

// --- Entry and exit ---

// The machine's character ROM (the 2 KB at $D000 of the KERNAL image in use)
// as the second font, each 8-row glyph doubled to 16 rows; the text dump
// names its glyphs by the characters they show.
void load_machine_font(const Machine& m, TextScreen& ts) {
    const uint8_t* rom = m.mem.rom[1] + 0x1000;
    for (int g = 0; g < 256; ++g) {
        for (int y = 0; y < 16; ++y) ts.user_font[g][y] = rom[g * 8 + y / 2];
        ts.user_font_text[g] =
            static_cast<uint8_t>(screen_code_to_ascii(static_cast<unsigned char>(g & 0x7F), g >= 128));
    }
    ts.user_font_active = true;
    // The bright white of the info cells shows light grey, the cyan titles white.
    ts.colour_override[15] = 0xFFAAAAAA;
    ts.colour_override[3] = 0xFFFFFFFF;
}

void place_after_drive_change(Machine& m) {
    const DirectoryTable& t = m.directory_table;
    uint16_t index = t.count > t.drive_count ? t.drive_count : (t.drive_count ? t.drive_count - 1 : 0);
    place_on(m.file_manager.panel, index);
}

void place_at_start(Machine& m) {
    FileManagerState& fm = m.file_manager;
    if (fm.started) return;
    fm.started = true;
    build_drive_rows(m);
    update_current_path(m);
    m.directory_table.count = m.directory_table.drive_count;
    place_after_drive_change(m);
    read_directory(m);
}

void enter(Machine& m, Host& host) {
    FileManagerState& fm = m.file_manager;
    save_emulator_screen(m, host);
    sound_write(m, 0x11, 0);
    TextScreen& ts = host.text;
    text_set_mode(ts, 25, true);
    load_machine_font(m, ts);
    ts.cursor_visible = false;
    fm.mouse_held = 0;
    fm.mouse_stale = m.joysticks.mouse_present && host.mouse_buttons() != 0;
    place_at_start(m);
    reread_and_redraw(m, host);
}

void leave(Machine& m, Host& host) {
    restore_emulator_screen(m, host);
    keyboard_release_all(m);  // with a locked SHIFT still down
    host.text.shown = false;
    // The release of F10 would quit the emulator as a hot key.
    while (m.keyboard.previous_code == kScanF10) host.idle(m);
    m.keyboard.last_key = 0;
    HostKey key;
    while (host_key_pop(m, key)) {
    }
}

// --- Enter ---

Next enter_drive(Machine& m, Host& host, const DirEntry& row) {
    HostFiles& hf = host_files();
    const int drive = row.name[1] - 'A';
    char probe[] = "A:*.???";
    probe[0] = row.name[1];
    HostDirEntry e;
    HostFreeSpace space;
    if (files_find_first(hf, probe, kAttrAll, e) == FindResult::failed && !files_free_space(hf, drive, space))
        return Next::stay;
    files_select_drive(hf, drive);
    read_directory(m);
    place_after_drive_change(m);
    full_redraw(m, host);
    return Next::stay;
}

std::string trimmed(const char* field, int n) {
    std::string s(field, static_cast<size_t>(n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// "NAME" or "NAME.EXT" of a row, as a path component.
std::string row_component(const DirEntry& row) {
    std::string s = trimmed(row.name, 8);
    const std::string ext = trimmed(row.ext, 3);
    if (!ext.empty()) s += "." + ext;
    return s;
}

Next enter_directory(Machine& m, Host& host, const DirEntry& row) {
    DirectoryTable& t = m.directory_table;
    FileManagerState& fm = m.file_manager;
    const bool up = row.name[0] == '.' && row.name[1] == '.';
    if (up) {
        std::memcpy(fm.left_path, t.current_path, sizeof fm.left_path);
        fm.left_path_length = t.current_path_length;
    }
    // Relative to the current directory, which current_path names: the same
    // directory, without the argument growing past the path limit near it.
    const std::string path = up ? ".." : row_component(row);
    HostFiles& hf = host_files();
    std::string failure;
    if (!files_change_directory(hf, path.c_str())) {
        // The DOS path limit, or the host's refusal.
        const bool too_deep = !up && t.current_path_length + path.size() + 1 > kMaxPathBytes;
        failure = "CANNOT ENTER " + path + ": " +
                  (too_deep ? "PATH TOO LONG" : failure_reason(files_last_error(hf), FailedOp::read));
    }
    read_directory(m);
    bool placed = false;
    if (up && fm.left_path_length > t.current_path_length &&
        std::memcmp(fm.left_path, t.current_path, t.current_path_length) == 0) {
        std::string left(fm.left_path + t.current_path_length, fm.left_path_length - t.current_path_length);
        if (!left.empty() && left.back() == '\\') left.pop_back();
        for (uint16_t i = t.drive_count; i < t.count && !placed; ++i) {
            if (t.rows[i].size != 0 || row_component(t.rows[i]) != left) continue;
            const uint16_t lines = t.count < kListLines ? t.count : kListLines;
            fm.panel.row = static_cast<uint8_t>(i < lines - 1 ? i : lines - 1);
            fm.panel.top = static_cast<uint16_t>(i - fm.panel.row);
            placed = true;
        }
    }
    if (!failure.empty()) {
        // The directory stays, and so does the highlight.
        clamp_window(fm.panel, t.count);
        report_failure(m, host, failure);
        return Next::stay;
    }
    if (!placed) place_after_drive_change(m);
    full_redraw(m, host);
    return Next::stay;
}

// Enter actions by file type, given the row's file opened for reading and
// writing or for reading; each closes it.
using EnterAction = Next (*)(Machine& m, Host& host, const DirEntry& row, const char* name, int file);

Next enter_snapshot(Machine& m, Host& host, const DirEntry&, const char* name, int file) {
    files_close(host_files(), file);
    // From the datasette's request the CPU stands inside an instruction,
    // where a restore would lose the step in progress: nothing happens.
    if (!cpu_at_boundary(m.cpu)) return Next::stay;
    snapshot_restore(m, host, name);  // a file that is no snapshot changes nothing
    read_directory(m);
    return Next::leave;
}

Next enter_image(Machine& m, Host& host, const DirEntry& row, int file, ImageKind kind) {
    switch (open_browser(m, host, kind, file, row.device_mark)) {
    case BrowserResult::not_opened:
        return Next::stay;
    case BrowserResult::to_panel:
        reread_and_redraw(m, host);
        return Next::stay;
    case BrowserResult::to_emulation:
        return Next::leave;
    }
    return Next::stay;
}

Next enter_tape_image(Machine& m, Host& host, const DirEntry& row, const char*, int file) {
    return enter_image(m, host, row, file, IMAGE_TAPE);
}

Next enter_disk_image(Machine& m, Host& host, const DirEntry& row, const char*, int file) {
    return enter_image(m, host, row, file, IMAGE_DISK);
}

Next enter_program(Machine& m, Host&, const DirEntry&, const char* name, int file) {
    files_close(host_files(), file);
    // A file too short for its address word loads nothing: the panel stays.
    if (!load_program_file(m, host_files(), name)) return Next::stay;
    read_directory(m);
    return Next::leave;
}

constexpr EnterAction kEnterActions[kFileTypes] = {
    enter_snapshot, enter_tape_image, enter_disk_image, enter_program, enter_program,
    nullptr, nullptr, nullptr, nullptr,  // S0?, U0?, R0?, D0?: nothing
};

Next enter_file(Machine& m, Host& host, const DirEntry& row) {
    const int type = row_file_type(row);
    if (type < 0 || !kEnterActions[type]) return Next::stay;
    char name[13];
    row_plain_name(row, name);
    HostFiles& hf = host_files();
    int file = files_open(hf, name, OpenMode::read_write);
    if (file == kNoHandle) file = files_open(hf, name, OpenMode::read_only);
    if (file == kNoHandle) {
        report_failure(m, host,
                       std::string("CANNOT OPEN ") + name + ": " + failure_reason(files_last_error(hf), FailedOp::read));
        return Next::stay;
    }
    return kEnterActions[type](m, host, row, name, file);
}

Next enter_row(Machine& m, Host& host) {
    const DirEntry* row = highlighted_row(m);
    if (!row) return Next::stay;
    const DirEntry copy = *row;  // the table is read again on the way
    if (copy.size < 0) return enter_drive(m, host, copy);
    if (copy.size == 0) return enter_directory(m, host, copy);
    return enter_file(m, host, copy);
}

// --- Keys and clicks ---

Next panel_key(Machine& m, Host& host, uint8_t scan) {
    FileManagerState& fm = m.file_manager;
    TextScreen& ts = host.text;
    if (navigate(fm.panel, table_count(m), scan)) {
        draw_list(m, ts);
        return Next::stay;
    }
    switch (scan) {
    case kScanEnter:
        return enter_row(m, host);
    case function_key(1):
        show_text_box(m, host, 3, 2, 59, kPanelHelp, kHelpLines);
        full_redraw(m, host);
        return Next::stay;
    case function_key(2):
        action_save_basic(m, host);
        return Next::stay;
    case function_key(3):
        ask_joysticks(m, host);
        full_redraw(m, host);
        return Next::stay;
    case function_key(4):
        action_freeze(m, host);
        return Next::stay;
    case function_key(5):
        action_new_medium(m, host);
        return Next::stay;
    case function_key(7):
        action_associate(m, host);
        return Next::stay;
    case function_key(8):
    case kScanDelete:
        action_delete(m, host);
        return Next::stay;
    case function_key(9):
        fm.cbm_charset = fm.cbm_charset == 1 ? 2 : 1;
        full_redraw(m, host);
        return Next::stay;
    case kScanF10:
    case kScanEsc:
        return Next::leave;
    case kScanComma:
        change_speed_limit(m, ts, false);
        return Next::stay;
    case kScanPeriod:
        change_speed_limit(m, ts, true);
        return Next::stay;
    default:
        return Next::stay;  // F6 and every other key: nothing
    }
}

Next panel_click(Machine& m, Host& host, const Input& in) {
    if (in.buttons & kMouseRight) return Next::leave;
    if (!(in.buttons & kMouseLeft)) return Next::stay;
    FileManagerState& fm = m.file_manager;
    if (in.row == 1 && in.col == 79) return panel_key(m, host, kScanPeriod);
    if (in.row == 1 && in.col == 71) return panel_key(m, host, kScanComma);
    const int line = in.row - kFirstListRow;
    if (line >= 0 && line < kListLines && in.col >= kHighlightFirst && in.col <= kHighlightLast) {
        if (line >= shown_lines(fm.panel, table_count(m))) return Next::stay;
        fm.panel.row = static_cast<uint8_t>(line);
        draw_list(m, host.text);
        return enter_row(m, host);
    }
    if (uint8_t key = scroll_panel_key(in.row, in.col)) return panel_key(m, host, key);
    if (in.row == kBarRow) {
        if (uint8_t key = fkey_bar_key(in.col)) return panel_key(m, host, key);
    }
    return Next::stay;
}

Next panel_loop(Machine& m, Host& host) {
    for (;;) {
        const Input in = next_input(m, host);
        const Next next = in.is_key ? panel_key(m, host, in.scan_code) : panel_click(m, host, in);
        if (next == Next::leave) return next;
    }
}

}  // namespace

// --- Shared with the other files ---

const DirEntry* highlighted_row(Machine& m) {
    const DirectoryTable& t = m.directory_table;
    const ListWindow& w = m.file_manager.panel;
    if (w.row >= shown_lines(w, t.count)) return nullptr;
    return &t.rows[w.top + w.row];
}

int row_file_type(const DirEntry& row) {
    if (row.size <= 0) return -1;
    for (int type = 0; type < kFileTypes; ++type)
        if (row.ext[0] == kTypePrefixes[type][0] && row.ext[1] == kTypePrefixes[type][1]) return type;
    return -1;
}

void update_pc_dir_unit(Machine& m) {
    m.file_manager.pc_dir_unit = !drive_has_image(m, 0) ? '8' : !drive_has_image(m, 1) ? '9' : '*';
}

void draw_panel(Machine& m, Host& host) {
    update_pc_dir_unit(m);
    draw_frame(m, host.text);
    draw_list(m, host.text);
}

void full_redraw(Machine& m, Host& host) {
    for (;;) {
        draw_panel(m, host);
        if (!m.directory_table.overflow) return;
        show_overflow_message(m, host);
        m.directory_table.overflow = false;
    }
}

void reread_and_redraw(Machine& m, Host& host) {
    read_directory(m);
    clamp_window(m.file_manager.panel, m.directory_table.count);
    full_redraw(m, host);
}

void report_failure(Machine& m, Host& host, const std::string& text) {
    reread_and_redraw(m, host);
    show_message(m, host, text);
    full_redraw(m, host);
}

}  // namespace fm

using namespace fm;

void file_manager_power_on(Machine& m) {
    FileManagerState& fm = m.file_manager;
    std::memset(&fm, 0, sizeof fm);
    fm.cbm_charset = 1;
    fm.pc_dir_unit = '8';
    fm.media_choice = MEDIA_DISK;
    fm.browser.file = kNoHandle;
}

void file_manager_start(Machine& m, Host&) { place_at_start(m); }

void run_file_manager(Machine& m, Host& host) {
    enter(m, host);
    panel_loop(m, host);
    leave(m, host);
    // The slot's cycle left by finish_instruction runs before the next slot.
    step_one_cycle(m);
    m.loop_continuation = LoopContinuation::run_slot;
}

// The datasette's request, deferred: the deck calls it from inside the
// processor-port access that started the motor, where no Host is at hand,
// so it only asks the loop for the request and lets this motor start run
// without a cassette. At the next instruction boundary the loop runs
// run_tape_image_request; an image attached there re-arms the deck, whose
// next port read starts the tape. A front end stepping the machine (the
// Monitor's run commands) gets no request: the tape turns without a cassette.
bool file_panel_request_tape_image(Machine& m) {
    if (!m.frontend_active && !m.file_manager.modal) request_loop_continuation(m, LoopContinuation::request_tape_image);
    return false;
}

// The message box, then the file panel, again while no image is attached;
// letting PLAY go (Scroll Lock works in the panel) ends the request, so the
// user is never held in it.
void run_tape_image_request(Machine& m, Host& host) {
    FileManagerState& fm = m.file_manager;
    fm.modal = true;
    while (!tape_image_attached(m) && m.keyboard.play) {
        enter(m, host);
        show_tape_request_message(m, host);
        full_redraw(m, host);
        panel_loop(m, host);
        leave(m, host);
    }
    fm.modal = false;
    // The slot's cycle left by finish_instruction runs before the next slot.
    step_one_cycle(m);
    m.loop_continuation = LoopContinuation::run_slot;
}
