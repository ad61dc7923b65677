// The image browser: the directory of a D64 image or the blocks of a CTF
// image in a window over the panel; loading a program from a disk image,
// setting the tape's head position, and extracting a file into a PC file
// with a "C64File" header.
#include <cstring>
#include <string>

#include "filemanager/autostart.h"
#include "filemanager/fm_internal.h"
#include "host/files.h"
#include "tape/tape.h"

namespace fm {
namespace {

constexpr char kBrowserTop[] = "╔════════════════╤════╤═════╗";
constexpr char kBrowserTitles[] = "║    FileName    │Type│Size ║";
constexpr char kBrowserLine[] = "║                │    │     ║";
constexpr char kBrowserBottom[] = "╚════════════════╧════╧═════╝";
constexpr char kBrowserBar[] =
    "1Help   2       3       4       5ExFile 6       7       8       9CBM 1  10Quit  ";
constexpr int kBrowserCol = 20;
constexpr int kMarkCol = 34;
constexpr int kNameCol = 21;
constexpr int kTypeCol = 38;
constexpr int kSizeCol = 43;
constexpr int kHighlightFirst = 21;
constexpr int kHighlightLast = 47;

constexpr int kHelpLines = 10;
constexpr const char* kBrowserHelp[kHelpLines] = {
    "\"F1\" invokes this text.",
    "\"F5\" (\"Extract File\") extracts a selected file from the D64",
    "     or CTF image to the appropriate MS-DOS P00, S00, U00,",
    "     R00 or D00 file.",
    "\"F9\" toggles between CBM Characters Set #1 and #2.",
    "\"F10\" returns to the emulator.",
    "\"Enter\" loads a program (from D64) or sets the datasette",
    "     head position (in CTF).",
    "\"Esc\" or right mouse button returns to the main menu.",
    "Left mouse button selects menu item.",
};

constexpr uint8_t kPad = 0xA0;
constexpr uint8_t kHeaderBytes = 26;       // "C64File" header of P00 files
constexpr uint16_t kMaxChainSectors = 768;  // every sector of 40 tracks once: a looping chain ends

// Tape blocks as the KERNAL writes them.
constexpr uint8_t kUnitLow = 0xCF, kUnitHigh = 0xDB;   // $D5 plus or minus 6
constexpr uint8_t kCountdownFirst = 0x89, kCountdownLast = 0x81;
constexpr uint32_t kTapeDecodeStart = 5;   // the first five data bytes are not decoded
constexpr int kSeqDataBytes = 191;         // data bytes after the type byte of a sequential block

DirectorySnapshot& table(Machine& m) { return m.drive_shared.snapshot; }
ImageBrowserState& browser(Machine& m) { return m.file_manager.browser; }

// --- D64 sectors ---

uint32_t sector_offset(uint8_t track, uint8_t sector) { return d64_sector_index(track, sector) * 256u; }

bool valid_track(uint8_t track) { return track >= 1 && track <= kD64MaxTrack; }

bool read_sector(int file, uint8_t track, uint8_t sector, uint8_t* out) {
    std::memset(out, 0, 256);
    HostFiles& hf = host_files();
    if (files_seek(hf, file, sector_offset(track, sector), SeekFrom::start) < 0) return false;
    files_read(hf, file, out, 256);  // a short read leaves zeros
    return true;
}

// Follows a file's sector chain, handing each sector's data bytes (from byte
// 2; the last sector up to and including its link sector byte) to `take`.
// A link to a track outside 1-40 ends the chain there.
template <typename Take>
void follow_chain(int file, uint8_t track, uint8_t sector, Take take) {
    uint8_t data[256];
    bool first = true;
    for (uint16_t n = 0; n < kMaxChainSectors && valid_track(track); ++n) {
        if (!read_sector(file, track, sector, data)) return;
        const bool last = data[0] == 0;
        const int end = last ? data[1] + 1 : 256;  // one past the last data byte
        if (end > 2) take(data + 2, end - 2, first);
        if (last) return;
        first = false;
        track = data[0];
        sector = data[1];
    }
}

// --- Tape blocks ---

// Starts decoding the block at `offset`: its record, the unit test, the
// countdown $89..$81; `first` receives the first data byte. False when the
// block cannot be read so.
bool start_block(Machine& m, TapeReader& r, int file, uint32_t offset, uint32_t file_size, uint8_t& first) {
    uint8_t unit = 0;
    if (!tape_reader_open_block(r, file, offset, file_size, kTapeDecodeStart, &unit)) return false;
    if (unit < kUnitLow || unit > kUnitHigh) return false;
    for (uint8_t expect = kCountdownFirst; expect >= kCountdownLast; --expect) {
        uint8_t b;
        if (!read_tape_byte(m, r, b) || b != expect) return false;
    }
    return read_tape_byte(m, r, first);
}

bool is_header_type(uint8_t b) { return b == 1 || b == 3 || b == 4 || b == 5; }

uint32_t file_size_of(int file) {
    const int64_t n = files_seek(host_files(), file, 0, SeekFrom::end);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// One row per block. False for an image without blocks or with a bad header.
bool list_tape(Machine& m, int file) {
    DirectorySnapshot& snap = table(m);
    snap.count = 0;
    snap.owner = -1;
    CtfHeader header;
    if (!ctf_read_header(file, header) || header.first_word != 0 || header.stored_count <= 1) return false;
    browser(m).head_block = header.current_block;
    const uint32_t size = file_size_of(file);
    uint32_t offset = kCtfHeaderBytes;
    for (uint32_t block = 1; block < header.stored_count && snap.count < kSnapshotEntries; ++block) {
        SnapshotEntry& e = snap.entry[snap.count++];
        std::memset(&e, 0, sizeof e);
        std::memset(e.name, kPad, sizeof e.name);
        std::memcpy(e.type_text, "    ", 4);
        CtfBlockRecord record;
        const bool have_record = ctf_read_block_record(file, offset, record);
        TapeReader r;
        uint8_t b = 0;
        if (!have_record || !start_block(m, r, file, offset, size, b)) {
            std::memcpy(e.type_text, "   ?", 4);
        } else {
            if (b >= 1 && b <= 5) e.type_text[3] = static_cast<char>('0' + b);
            else if (b > 5) std::memcpy(e.type_text, "PRG ", 4);
            uint32_t delivered = 1;
            bool readable = true;
            if (is_header_type(b)) {
                uint8_t fields[20];
                for (uint8_t& f : fields) {
                    readable = read_tape_byte(m, r, f);
                    if (!readable) break;
                    ++delivered;
                }
                if (readable) {
                    e.first_track = fields[0];   // start address, low
                    e.first_sector = fields[1];  // and high
                    std::memcpy(e.name, fields + 4, 16);
                }
            }
            // The data end where the end-of-data mark stands in place of a
            // byte marker: the byte read across it is not counted, and the
            // last one before it is the check byte. A block that runs out
            // first keeps the size 0.
            r.mismatch = false;
            uint8_t next;
            while (readable && read_tape_byte(m, r, next) && !r.mismatch) ++delivered;
            if (readable && r.mismatch) e.blocks = static_cast<uint16_t>(delivered - 1);
        }
        // The next block, unless the link leaves the file or goes backwards.
        if (!have_record || record.next_offset < offset + kCtfBlockRecordBytes || record.next_offset >= size) break;
        offset = record.next_offset;
    }
    // The highlight on the head's block, the window moved down by whole pages.
    ListWindow& w = browser(m).window;
    w = ListWindow{};
    const uint16_t index = header.current_block >= 1 && header.current_block <= snap.count
                               ? static_cast<uint16_t>(header.current_block - 1) : 0;
    while (index >= w.top + kListLines) w.top = static_cast<uint16_t>(w.top + kListLines);
    w.row = static_cast<uint8_t>(index - w.top);
    return true;
}

bool list_disk(Machine& m, int file) {
    d64_read_snapshot(m, file);
    browser(m).window = ListWindow{};
    return table(m).count > 0;
}

// --- The screen ---

void draw_list(Machine& m, TextScreen& ts) {
    const DirectorySnapshot& snap = table(m);
    const ImageBrowserState& b = browser(m);
    const uint8_t charset = m.file_manager.cbm_charset;
    const uint8_t shown = shown_lines(b.window, snap.count);
    for (int line = 0; line < kListLines; ++line) {
        const int r = kFirstListRow + line;
        uint8_t name[16];
        std::memset(name, ' ', sizeof name);
        // The whole line, separators included: the highlight that stood
        // here covered them too.
        put_text(ts, r, kBrowserCol, kBrowserLine, kAttrNormal);
        if (line < shown) {
            const SnapshotEntry& e = snap.entry[b.window.top + line];
            for (int i = 0; i < 16; ++i) name[i] = petscii_to_screen(e.name[i], charset);
            put_cells(ts, r, kTypeCol, reinterpret_cast<const uint8_t*>(e.type_text), 4, kAttrNormal);
            std::string size = std::to_string(e.blocks);
            if (size.size() > 5) size = size.substr(size.size() - 5);
            put_cells(ts, r, kSizeCol + 5 - static_cast<int>(size.size()),
                      reinterpret_cast<const uint8_t*>(size.data()), static_cast<int>(size.size()), kAttrNormal);
        }
        put_cells(ts, r, kNameCol, name, 16, kAttrMachine);
    }
    exchange_colours(ts, kFirstListRow + b.window.row, kHighlightFirst, kHighlightLast);
}

// Over the panel, which is drawn first so that nothing of a box stays
// beside the window.
void draw_browser(Machine& m, Host& host) {
    TextScreen& ts = host.text;
    draw_panel(m, host);
    put_text(ts, 0, kBrowserCol, kBrowserTop, kAttrNormal);
    put_cells(ts, 0, kMarkCol, reinterpret_cast<const uint8_t*>(browser(m).device_mark), 2, kAttrInverse);
    put_text(ts, 1, kBrowserCol, kBrowserTitles, kAttrNormal);
    for (int c = kBrowserCol + 1; c < kBrowserCol + 28; ++c)
        if (text_char_at(ts, 1, c) != 0xB3) text_put_cell(ts, 1, c, text_char_at(ts, 1, c), kAttrTitle);
    put_text(ts, 23, kBrowserCol, kBrowserBottom, kAttrNormal);
    draw_fkey_bar(ts, kBrowserBar, m.file_manager.cbm_charset);
    draw_list(m, ts);
}

// --- Enter ---

// The program of a PRG entry into RAM at its load address; the end pointers
// follow it whatever the address.
void load_disk_program(Machine& m, int file, const SnapshotEntry& e) {
    uint16_t address = 0;
    uint32_t loaded = 0;
    bool addressed = false;
    follow_chain(file, e.first_track, e.first_sector, [&](const uint8_t* data, int count, bool first) {
        if (first) {
            if (count < 2) return;
            address = static_cast<uint16_t>(data[0] | data[1] << 8);
            addressed = true;
            data += 2;
            count -= 2;
        }
        for (int i = 0; i < count; ++i, ++loaded)
            if (address + loaded < kRamSize) m.mem.ram[address + loaded] = data[i];  // nothing past $FFFF
    });
    // A first sector too short for the load address loads nothing.
    if (!addressed) return;
    const uint16_t end = static_cast<uint16_t>(address + loaded);
    for (uint16_t ptr : {0x2D, 0x2F, 0x31, 0x9D}) {
        m.mem.ram[ptr] = static_cast<uint8_t>(end);
        m.mem.ram[ptr + 1] = static_cast<uint8_t>(end >> 8);
    }
}

void set_head_position(int file, uint16_t block) {
    const uint8_t word[2] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
    HostFiles& hf = host_files();
    if (files_seek(hf, file, 2, SeekFrom::start) == 2) files_write(hf, file, word, 2);
}

// --- Extraction ---

// The "C64File" header with a 16-byte name and the record length.
void write_header(HostFiles& hf, int out, const uint8_t* name, uint8_t record_length) {
    uint8_t header[kHeaderBytes] = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    std::memcpy(header + 8, name, 16);
    header[25] = record_length;
    files_write(hf, out, header, sizeof header);
}

int create_extract_file(Machine& m, Host& host, char type_letter) {
    char entered[kNameFieldChars + 2];
    if (ask_file_name(m, host, nullptr, entered) <= 1) return kNoHandle;  // cancelled, or no name
    const std::string name = std::string(entered) + type_letter + "00";
    return files_create(host_files(), name.c_str());
}

void extract_disk(Machine& m, Host& host, const SnapshotEntry& e) {
    const int out = create_extract_file(m, host, e.type_text[0]);
    if (out == kNoHandle) return;
    HostFiles& hf = host_files();
    uint8_t name[16];
    for (int i = 0; i < 16; ++i) name[i] = e.name[i] == kPad ? 0 : e.name[i];
    write_header(hf, out, name, e.record_length);
    // The data chain only (no side sectors); a program keeps its address.
    follow_chain(browser(m).file, e.first_track, e.first_sector,
                 [&](const uint8_t* data, int count, bool) { files_write(hf, out, data, static_cast<uint32_t>(count)); });
    files_close(hf, out);
}

bool type_is(const SnapshotEntry& e, const char* text) { return std::memcmp(e.type_text, text, 4) == 0; }
bool is_program_header(const SnapshotEntry& e) { return type_is(e, "   1") || type_is(e, "   3"); }
bool is_data_block(const SnapshotEntry& e) { return e.type_text[3] == ' '; }

// The header block of the file the highlighted block belongs to, and
// whether it is a program; false when it belongs to none.
bool tape_file_of(const DirectorySnapshot& snap, int index, int& header, bool& program) {
    const SnapshotEntry& e = snap.entry[index];
    const bool has_next = index + 1 < snap.count;
    if (is_program_header(e)) {
        header = index;
        program = true;
        return has_next && is_data_block(snap.entry[index + 1]);
    }
    if (is_data_block(e)) {
        header = index - 1;
        program = true;
        return index > 0 && is_program_header(snap.entry[index - 1]);
    }
    if (type_is(e, "   4")) {
        header = index;
        program = false;
        return has_next && type_is(snap.entry[index + 1], "   2");
    }
    if (type_is(e, "   2")) {
        int i = index;
        while (i > 0 && type_is(snap.entry[i - 1], "   2")) --i;
        header = i - 1;
        program = false;
        return i > 0 && type_is(snap.entry[i - 1], "   4");
    }
    return false;
}

void extract_tape(Machine& m, Host& host, int index) {
    const DirectorySnapshot& snap = table(m);
    int header = 0;
    bool program = false;
    if (!tape_file_of(snap, index, header, program)) return;
    const int out = create_extract_file(m, host, program ? 'P' : 'S');
    if (out == kNoHandle) return;
    HostFiles& hf = host_files();
    const SnapshotEntry& h = snap.entry[header];
    write_header(hf, out, h.name, 0);
    const int file = browser(m).file;
    const uint32_t size = file_size_of(file);
    int block = header + 1;
    TapeReader r;
    uint8_t b = 0;
    if (start_block(m, r, file, ctf_block_offset(file, size, static_cast<uint32_t>(block + 1)), size, b)) {
        if (program) {
            const uint8_t address[2] = {h.first_track, h.first_sector};
            files_write(hf, out, address, 2);
            for (uint32_t n = 0; n < snap.entry[block].blocks; ++n) {
                files_write(hf, out, &b, 1);
                if (!read_tape_byte(m, r, b)) break;
            }
        } else {
            // Sequential data: the type byte is skipped; a zero byte, which is
            // written, ends the file.
            for (bool more = true; more;) {
                int n = 0;
                for (; n < kSeqDataBytes; ++n) {
                    if (!read_tape_byte(m, r, b)) {
                        more = false;
                        break;
                    }
                    files_write(hf, out, &b, 1);
                    if (b == 0) {
                        more = false;
                        break;
                    }
                }
                if (!more) break;
                ++block;
                more = block < snap.count && type_is(snap.entry[block], "   2") &&
                       start_block(m, r, file, ctf_block_offset(file, size, static_cast<uint32_t>(block + 1)), size, b);
            }
        }
    }
    files_close(hf, out);
}

void close_image(Machine& m) {
    ImageBrowserState& b = browser(m);
    if (b.file != kNoHandle) files_close(host_files(), b.file);
    b.file = kNoHandle;
}

// The browser's keys; a click already turned into its key.
enum class Step : uint8_t { stay, to_panel, to_emulation };

Step browser_key(Machine& m, Host& host, uint8_t scan) {
    ImageBrowserState& b = browser(m);
    const DirectorySnapshot& snap = table(m);
    if (navigate(b.window, snap.count, scan)) {
        draw_list(m, host.text);
        return Step::stay;
    }
    const int index = b.window.top + b.window.row;
    const bool on_row = b.window.row < shown_lines(b.window, snap.count);
    switch (scan) {
    case kScanEnter:
        if (!on_row) return Step::stay;
        if (b.kind == IMAGE_TAPE) {
            set_head_position(b.file, static_cast<uint16_t>(index + 1));
            return Step::to_panel;
        }
        if (snap.entry[index].type_text[0] != 'P' || snap.entry[index].type_text[1] != 'R' ||
            snap.entry[index].blocks == 0)
            return Step::stay;
        load_disk_program(m, b.file, snap.entry[index]);
        return Step::to_emulation;
    case function_key(1):
        show_text_box(m, host, 6, 2, 59, kBrowserHelp, kHelpLines);
        draw_browser(m, host);
        return Step::stay;
    case function_key(5):
        if (on_row) {
            if (b.kind == IMAGE_DISK) extract_disk(m, host, snap.entry[index]);
            else extract_tape(m, host, index);
        }
        draw_browser(m, host);
        return Step::stay;
    case function_key(9):
        m.file_manager.cbm_charset = m.file_manager.cbm_charset == 1 ? 2 : 1;
        draw_browser(m, host);
        return Step::stay;
    case kScanF10:
        return Step::to_emulation;
    case kScanEsc:
        return Step::to_panel;
    default:
        return Step::stay;
    }
}

Step browser_click(Machine& m, Host& host, const Input& in) {
    if (in.buttons & kMouseRight) return Step::to_panel;
    if (!(in.buttons & kMouseLeft)) return Step::stay;
    ImageBrowserState& b = browser(m);
    const int line = in.row - kFirstListRow;
    if (line >= 0 && line < kListLines && in.col >= kHighlightFirst && in.col <= kHighlightLast) {
        if (line >= shown_lines(b.window, table(m).count)) return Step::stay;
        b.window.row = static_cast<uint8_t>(line);
        draw_list(m, host.text);
        return browser_key(m, host, kScanEnter);
    }
    if (uint8_t key = scroll_panel_key(in.row, in.col)) return browser_key(m, host, key);
    if (in.row == kBarRow) {
        const uint8_t key = fkey_bar_key(in.col);
        if (key == function_key(1) || key == function_key(5) || key == function_key(9) || key == kScanF10)
            return browser_key(m, host, key);
    }
    return Step::stay;
}

}  // namespace

BrowserResult open_browser(Machine& m, Host& host, ImageKind kind, int file, const char* device_mark) {
    ImageBrowserState& b = browser(m);
    b.file = file;
    b.kind = kind;
    std::memcpy(b.device_mark, device_mark, 2);
    const bool listed = kind == IMAGE_DISK ? list_disk(m, file) : list_tape(m, file);
    if (!listed) {
        close_image(m);
        return BrowserResult::not_opened;
    }
    draw_browser(m, host);
    for (;;) {
        const Input in = next_input(m, host);
        const Step step = in.is_key ? browser_key(m, host, in.scan_code) : browser_click(m, host, in);
        if (step == Step::stay) continue;
        close_image(m);
        read_directory(m);
        return step == Step::to_panel ? BrowserResult::to_panel : BrowserResult::to_emulation;
    }
}

}  // namespace fm

// --- The first program of an image, for starting it ---

using namespace fm;

bool disk_first_program(Machine& m, int file, uint8_t name[16], uint16_t& load_address) {
    d64_read_snapshot(m, file);
    const DirectorySnapshot& snap = m.drive_shared.snapshot;
    for (int i = 0; i < snap.count; ++i) {
        const SnapshotEntry& e = snap.entry[i];
        if (std::memcmp(e.type_text, "PRG", 3) != 0 || e.type_text[3] == '*' || e.type_text[3] == '#') continue;
        bool addressed = false;
        follow_chain(file, e.first_track, e.first_sector, [&](const uint8_t* data, int count, bool first) {
            if (first && count >= 2) {
                load_address = static_cast<uint16_t>(data[0] | data[1] << 8);
                addressed = true;
            }
        });
        if (!addressed) return false;
        std::memcpy(name, e.name, kNameBytes);
        return true;
    }
    return false;
}

bool tape_first_program(Machine& m, int file, uint8_t& type, uint16_t& start) {
    if (!list_tape(m, file)) return false;
    const DirectorySnapshot& snap = m.drive_shared.snapshot;
    // LOAD plays from the head's block on.
    const int head = m.file_manager.browser.head_block >= 1 ? m.file_manager.browser.head_block - 1 : 0;
    for (int i = head; i < snap.count; ++i) {
        const SnapshotEntry& e = snap.entry[i];
        if (!is_program_header(e)) continue;
        type = static_cast<uint8_t>(e.type_text[3] - '0');
        start = static_cast<uint16_t>(e.first_track | e.first_sector << 8);
        return true;
    }
    return false;
}
