// PC files as the drive's storage: the C64 files of the current directory as
// the file manager's DirectoryTable lists them. PRG files are raw programs
// whose PC name stands for the C64 name; header files (P00, S00, U00, R00,
// D00, ...) begin with the 26-byte "C64File" header that carries the real
// C64 name and, for relative files, the record length.
//
// The table is read again before every search, so files that appeared in the
// directory meanwhile are found, and after every change the drive makes.
//
// New files (SAVE, OPEN for writing, C) and files replaced with "@:" are
// written under a temporary name that no listing shows and take their name
// at CLOSE, so a write that fails leaves nothing under it; files changed in
// place (append, relative files) are written where they are. Host failures
// are reported: 72 for a full disk, 26 for a read-only file or directory,
// 25 for any other cause.
#include <cstring>

#include "drive/drive_private.h"
#include "filemanager/directory_table.h"
#include "host/files.h"

namespace {

constexpr uint32_t kHeaderBytes = 26;

const uint8_t kHeaderMagic[8] = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};

// A C64 name character as it may stand in a PC name. The graphics
// characters $AA and $BF would become '*' and '?': they are '_' too, so
// that a name never turns into a host wildcard (the name's own '*' and '?'
// stay, as patterns for PRG names).
uint8_t pc_name_char(uint8_t c) {
    const bool shifted = c & 0x80;
    c &= 0x7F;
    if (shifted && (c == '*' || c == '?')) return '_';
    if (c <= 0x20 || c == 0x7F) return '_';
    if (std::strchr("\"+,./:;<=>[\\]|", c)) return '_';
    return c;
}

HostFiles& hf() { return host_files(); }

DriveMessage message_of(HostError e) { return host_error_message(e); }

// The message of the last host failure, set on the current slot.
void report_host_error(Machine& m, int unit, HostError e) {
    if (e != HostError::none) set_drive_error(m, unit, message_of(e));
}

// A failure when files are closed without a CLOSE (reset, exit, a new OPEN
// on the slot): only the status line shows it, since the slot the bus
// handles meanwhile may be another one.
void report_quietly(Machine& m, int unit, uint8_t message) {
    if (message == MSG_00_OK) return;
    m.drives[unit].status_message = message;
    m.drive_shared.status_fields[0] = m.drive_shared.status_fields[1] = 0;
}

// A new file would take a row the DirectoryTable does not have: it could be
// neither listed nor found again.
bool table_full(Machine& m, int unit) {
    if (m.directory_table.count < kDirectoryRows) return false;
    set_drive_error(m, unit, MSG_72_DISK_FULL);
    return true;
}

// The first C64 file row from `from` on whose name the pattern matches, or -1.
int find_row(Machine& m, const uint8_t* pattern, uint8_t length, int from) {
    const DirectoryTable& t = m.directory_table;
    for (int r = from < t.drive_count ? t.drive_count : from; r < t.count; ++r) {
        const DirEntry& row = t.rows[r];
        if (!is_c64_file_row(row)) continue;
        if (is_header_file_row(row)) {
            if (name_matches(pattern, length, row.info, padded_name_length(row.info))) return r;
            continue;
        }
        uint8_t name[8], mapped[kNameBytes];
        uint8_t n = 0;
        while (n < 8 && row.name[n] != ' ') {
            name[n] = static_cast<uint8_t>(row.name[n]);
            ++n;
        }
        const uint8_t pl = length < kNameBytes ? length : kNameBytes;
        for (uint8_t i = 0; i < pl; ++i) mapped[i] = pc_name_char(pattern[i]);
        if (name_matches(mapped, length, name, n)) return r;
    }
    return -1;
}

int find_parsed(Machine& m, int unit) {
    read_directory(m);
    const ParsedName& p = m.drives[unit].parsed;
    return find_row(m, p.name, p.name_length, 0);
}

bool name_in_use(const char* name) {
    HostDirEntry e;
    return files_find_first(hf(), name, kAttrAll & ~kAttrVolume, e) == FindResult::found;
}

// The PC name of a new file: the 8-character base, '.', the type letter and
// the first pair of digits "00" to "09" not yet in use (the directory lists
// header files only with a digit there). False when all ten are taken.
bool new_pc_name(const char* base8, char type_letter, char* out) {
    char padded[13];
    std::memcpy(padded, base8, 8);
    padded[8] = '.';
    padded[9] = type_letter;
    padded[10] = '0';
    for (char digit = '0'; digit <= '9'; ++digit) {
        padded[11] = digit;
        padded[12] = 0;
        files_plain_name(padded, out);
        if (!name_in_use(out)) return true;
    }
    return false;
}

void base_from_c64_name(const uint8_t* name, uint8_t length, char* base8) {
    std::memset(base8, ' ', 8);
    for (uint8_t i = 0; i < 8 && i < length && i < kNameBytes; ++i) base8[i] = static_cast<char>(pc_name_char(name[i]));
}

bool write_header(int handle, const uint8_t* name, uint8_t length, uint8_t record_length) {
    uint8_t h[kHeaderBytes] = {};
    std::memcpy(h, kHeaderMagic, 8);
    std::memcpy(h + kHeaderNameOffset, name, length < kNameBytes ? length : kNameBytes);
    h[25] = record_length;
    return files_write(hf(), handle, h, kHeaderBytes) == static_cast<int32_t>(kHeaderBytes);
}

// Appends the whole content of `source` from its position to `target` in 1 KB
// pieces; false when a piece could not be read or written completely.
bool copy_content(Machine& m, int source, int target) {
    uint8_t* buf = m.drive_shared.copy_buffer;
    for (;;) {
        const int32_t n = files_read(hf(), source, buf, sizeof m.drive_shared.copy_buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        if (files_write(hf(), target, buf, static_cast<uint32_t>(n)) != n) return false;
    }
}

void close_slot_file(ChannelSlot& s) {
    if (s.file >= 0) files_close(hf(), s.file);
    s.file = kNoHandle;
    s.final_name[0] = 0;
}

// Puts a temporary file under `name` (replacing the file of that name, or
// as a new file); a new file whose name another took meanwhile gets the next
// free digits. The handle is closed in every case.
HostError commit_file(int handle, char* name, bool replace) {
    for (;;) {
        const HostError e = files_commit(hf(), handle, name, replace);
        char& digit = name[std::strlen(name) - 1];
        if (e != HostError::exists || digit >= '9') {
            if (e == HostError::exists) files_discard(hf(), handle);
            return e;
        }
        ++digit;
    }
}

// A new file under a temporary name, with its header when it has one. On
// failure the cause; nothing is left then.
HostError start_file(const char* final_name, bool header, const uint8_t* name, uint8_t length, int& handle) {
    handle = files_create_temporary(hf(), final_name);
    if (handle < 0) return files_last_error(hf());
    if (header && !write_header(handle, name, length, 0)) {
        const HostError e = files_error(hf(), handle);
        files_discard(hf(), handle);
        handle = kNoHandle;
        return e == HostError::none ? HostError::io : e;
    }
    return HostError::none;
}

void open_slot(ChannelSlot& s, ChannelMode mode, int handle) {
    s.mode = mode;
    s.is_open = true;
    s.length = s.position = 0;
    s.file = handle;
}

// --- Channels -------------------------------------------------------------------------

void pc_open_read(Machine& m, int unit, ChannelSlot& s) {
    const int r = find_parsed(m, unit);
    if (r < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    const DirEntry& row = m.directory_table.rows[r];
    char name[13];
    row_plain_name(row, name);
    const int h = files_open(hf(), name, OpenMode::read_only);
    if (h < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    if (is_header_file_row(row)) files_seek(hf(), h, kHeaderBytes, SeekFrom::start);
    open_slot(s, MODE_READ, h);
}

void pc_open_write(Machine& m, int unit, ChannelSlot& s) {
    DriveUnit& d = m.drives[unit];
    ParsedName& p = d.parsed;
    const int r = find_parsed(m, unit);
    char name[13];
    bool header = true;
    if (r >= 0) {
        // "@:" replaces the file found, under its own PC name, at the close.
        if (!p.replace) {
            set_drive_error(m, unit, MSG_63_FILE_EXISTS);
            return;
        }
        if (p.wildcards) {
            set_drive_error(m, unit, MSG_33_SYNTAX_ERROR);
            return;
        }
        const DirEntry& row = m.directory_table.rows[r];
        if (row.info[21] == '<') {
            set_drive_error(m, unit, MSG_26_WRITE_PROTECT_ON);
            return;
        }
        row_plain_name(row, name);
        header = is_header_file_row(row);
    } else {
        // Only the types the directory lists can be created.
        if (!std::strchr("SPUDR", p.type_letter)) p.type_letter = 'P';
        char base[8];
        base_from_c64_name(p.name, p.name_length, base);
        if (p.wildcards || !new_pc_name(base, p.type_letter, name)) {
            set_drive_error(m, unit, MSG_33_SYNTAX_ERROR);
            return;
        }
        if (table_full(m, unit)) return;
    }
    int h;
    const HostError e = start_file(name, header, p.name, p.name_length, h);
    if (e != HostError::none) {
        report_host_error(m, unit, e);
        return;
    }
    open_slot(s, MODE_WRITE, h);
    std::memcpy(s.final_name, name, sizeof s.final_name);
    s.final_replaces = r >= 0;
}

void pc_open_append(Machine& m, int unit, ChannelSlot& s) {
    const int r = find_parsed(m, unit);
    char name[13];
    int h = kNoHandle;
    if (r >= 0) {
        row_plain_name(m.directory_table.rows[r], name);
        h = files_open(hf(), name, OpenMode::write_only);
    }
    if (h < 0) {
        set_drive_error(m, unit, r >= 0 && m.directory_table.rows[r].info[21] == '<' ? MSG_26_WRITE_PROTECT_ON
                                                                                 : MSG_62_FILE_NOT_FOUND);
        return;
    }
    files_seek(hf(), h, 0, SeekFrom::end);
    open_slot(s, MODE_WRITE, h);
}

void pc_open_relative(Machine& m, int unit, ChannelSlot& s) {
    DriveUnit& d = m.drives[unit];
    const ParsedName& p = d.parsed;
    int r = find_parsed(m, unit);
    char name[13];
    if (r < 0) {
        char base[8];
        base_from_c64_name(p.name, p.name_length, base);
        int h = kNoHandle;
        if (p.wildcards || !new_pc_name(base, 'R', name)) {
            set_drive_error(m, unit, MSG_28_WRITE_ERROR);
            return;
        }
        if (table_full(m, unit)) return;
        if ((h = files_create(hf(), name)) < 0) {
            const HostError e = files_last_error(hf());
            set_drive_error(m, unit, e == HostError::io ? MSG_28_WRITE_ERROR : message_of(e));
            return;
        }
        // The header must be there whole: a file without it is no relative file.
        const bool written = write_header(h, p.name, p.name_length, p.record_length);
        const HostError e = written ? files_sync(hf(), h) : files_error(hf(), h);
        files_close(hf(), h);
        if (e != HostError::none) {
            files_delete(hf(), name);
            report_host_error(m, unit, e);
            return;
        }
        r = find_parsed(m, unit);
        if (r < 0) {
            set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
            return;
        }
    }
    const DirEntry& row = m.directory_table.rows[r];
    // Record positioning writes into the file: only a relative file may take it.
    if (row.ext[0] != 'R') {
        set_drive_error(m, unit, MSG_64_FILE_TYPE_MISMATCH);
        return;
    }
    row_plain_name(row, name);
    const int h = files_open(hf(), name, OpenMode::read_write);
    if (h < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    uint8_t header[kHeaderBytes] = {};
    files_read(hf(), h, header, kHeaderBytes);
    d.record_length = header[25];
    open_slot(s, MODE_RELATIVE, h);
    s.record_length = header[25];
}

char pc_find_type(Machine& m, int unit) {
    const int r = find_parsed(m, unit);
    return r < 0 ? 0 : m.directory_table.rows[r].ext[0];
}

uint16_t pc_refill_file(Machine& m, int unit, ChannelSlot& s) {
    s.length = s.position = 0;
    const int32_t n = files_read(hf(), s.file, s.buffer, kChannelBufferBytes);
    if (n < 0) {
        set_drive_error(m, unit, MSG_22_READ_ERROR);
        return 0;
    }
    s.length = static_cast<uint16_t>(n);
    return s.length;
}

// Writes bytes of the slot to its file; the host failure, if any.
HostError write_bytes(ChannelSlot& s, uint16_t count) {
    if (files_write(hf(), s.file, s.buffer, count) == count) return HostError::none;
    const HostError e = files_error(hf(), s.file);
    return e == HostError::none ? HostError::io : e;
}

// A byte that finds the buffer full writes the buffer first. When that
// fails, the slot takes the error and refuses further bytes.
void pc_store_byte(Machine& m, int unit, ChannelSlot& s, uint8_t value) {
    if (s.length >= kChannelBufferBytes) {
        const HostError e = write_bytes(s, s.length);
        s.length = 0;
        if (e != HostError::none) {
            report_host_error(m, unit, e);
            return;
        }
    }
    s.buffer[s.length++] = value;
}

// Bytes written to a relative file since the last positioning go into the
// record at the file position, at most one record's worth: 51, OVERFLOW IN
// RECORD when they do not fit, or the message of a host failure.
DriveMessage flush_record(ChannelSlot& s) {
    if (s.length == 0 || s.position != 0) return MSG_00_OK;
    const uint16_t n = s.length < s.record_length ? s.length : s.record_length;
    const HostError e = write_bytes(s, n);
    const bool fits = s.length <= s.record_length;
    s.length = 0;
    return e != HostError::none ? message_of(e) : fits ? MSG_00_OK : MSG_51_OVERFLOW_IN_RECORD;
}

// Completes a written file: the buffered bytes go out, then a file written
// under a temporary name takes its final name (or is removed when any write
// failed); a file appended to is synced, so that a full disk that shows only
// then is reported too. The first failure, if any.
HostError complete_written_file(Machine& m, ChannelSlot& s) {
    HostError e = s.length ? write_bytes(s, s.length) : HostError::none;
    s.length = 0;
    if (s.final_name[0]) {
        e = commit_file(s.file, s.final_name, s.final_replaces);
        s.file = kNoHandle;
    } else if (e == HostError::none) {
        e = files_sync(hf(), s.file);
    }
    close_slot_file(s);
    read_directory(m);
    return e;
}

void pc_finish_write(Machine& m, int unit, ChannelSlot& s) {
    report_host_error(m, unit, complete_written_file(m, s));
}

// Closing a relative file keeps the record written last, as positioning
// does; the message of its failure, if any.
DriveMessage close_read_file(ChannelSlot& s) {
    const DriveMessage n = s.mode == MODE_RELATIVE ? flush_record(s) : MSG_00_OK;
    close_slot_file(s);
    return n;
}

void pc_close_file(Machine& m, int unit, ChannelSlot& s) {
    if (const uint8_t n = close_read_file(s)) set_drive_error(m, unit, n);
}

// A reset, the exit or a new OPEN on the slot completes a file being written
// as CLOSE would: what a program wrote is kept, under its final name, though
// the program never closed it.
void pc_abandon_file(Machine& m, int unit, ChannelSlot& s) {
    report_quietly(m, unit, s.mode == MODE_WRITE ? message_of(complete_written_file(m, s)) : close_read_file(s));
}

// --- Listing ---------------------------------------------------------------------------

void pc_directory_open(Machine& m, int) { read_directory(m); }

void pc_listing_title(Machine& m, int, uint8_t* title, uint8_t* id) {
    const DirectoryTable& t = m.directory_table;
    const uint8_t n = t.current_path_length;
    std::memset(title, ' ', 16);
    // A long path shows its last 16 characters before the final backslash.
    const uint8_t start = n <= 16 ? 0 : static_cast<uint8_t>(n - 17);
    const uint8_t count = n <= 16 ? n : 16;
    for (uint8_t i = 0; i < count; ++i) {
        const char c = t.current_path[start + i];
        title[i] = static_cast<uint8_t>(c == '\\' ? '/' : c);
    }
    std::memcpy(id, "77 4B", 5);
}

bool pc_listing_next(Machine& m, int unit, ChannelSlot& s, ListingEntry& out) {
    const DirectoryTable& t = m.directory_table;
    for (int r = s.list_index < t.drive_count ? t.drive_count : s.list_index; r < t.count; ++r) {
        const DirEntry& row = t.rows[r];
        if (!is_c64_file_row(row)) continue;
        if (s.list_type != 'X' && row.ext[0] != s.list_type) continue;
        if (s.list_pattern_length && find_row(m, s.list_pattern, s.list_pattern_length, r) != r) continue;
        const bool header = is_header_file_row(row);
        const int64_t data = static_cast<int64_t>(row.size) - (header ? kHeaderBytes : 0);
        const int64_t blocks = data <= 0 ? 0 : (data + 253) / 254;
        out.blocks = static_cast<uint16_t>(blocks > 0xFFFF ? 0xFFFF : blocks);
        if (header) {
            listing_name_field(row.info, out.name_field);
        } else {
            std::memset(out.name_field, ' ', 18);
            out.name_field[0] = '"';
            uint8_t n = 0;
            while (n < 8 && row.name[n] != ' ') {
                out.name_field[1 + n] = static_cast<uint8_t>(row.name[n]);
                ++n;
            }
            out.name_field[1 + n] = '"';
        }
        out.before_type = ' ';
        std::memcpy(out.type, row.info + 18, 3);
        out.after_type = static_cast<char>(row.info[21]);
        s.list_index = static_cast<int16_t>(r + 1);
        return true;
    }
    return false;
}

uint16_t pc_blocks_free(Machine&, int) {
    HostFreeSpace fs;
    if (!files_free_space(hf(), files_current_drive(hf()), fs)) return 0;
    const uint64_t blocks = uint64_t{fs.sectors_per_cluster} * fs.free_clusters * (fs.bytes_per_sector / 256u);
    return static_cast<uint16_t>(blocks > 0xFFFF ? 0xFFFF : blocks);
}

// --- Commands ----------------------------------------------------------------------------

// Deletes every file the pattern matches; the number deleted.
uint8_t delete_matching(Machine& m, const uint8_t* pattern, uint8_t length) {
    uint8_t count = 0;
    for (int r = find_row(m, pattern, length, 0); r >= 0; r = find_row(m, pattern, length, r + 1)) {
        char name[13];
        row_plain_name(m.directory_table.rows[r], name);
        if (files_delete(hf(), name) && count < 0xFF) ++count;
    }
    if (count) read_directory(m);
    return count;
}

void pc_scratch(Machine& m, int unit) {
    if (!parse_scratch(m, unit) || !command_may_run(m.drives[unit])) return;
    read_directory(m);
    const ParsedName& p = m.drives[unit].parsed;
    report_scratched(m, unit, delete_matching(m, p.name, p.name_length));
}

// "N" on PC files deletes every C64 file of the directory.
void pc_new(Machine& m, int unit) {
    if (!parse_new(m, unit) || !command_may_run(m.drives[unit])) return;
    read_directory(m);
    const uint8_t all[1] = {'*'};
    delete_matching(m, all, 1);
}

void pc_rename(Machine& m, int unit) {
    if (!parse_rename(m, unit) || !command_may_run(m.drives[unit])) return;
    const ParsedName& p = m.drives[unit].parsed;
    read_directory(m);
    const int old_row = find_row(m, p.name2, p.name2_length, 0);
    if (old_row < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    const uint8_t length = renamed_name_length(p);
    if (find_row(m, p.name, length, 0) >= 0) {
        set_drive_error(m, unit, MSG_63_FILE_EXISTS);
        return;
    }
    const DirEntry row = m.directory_table.rows[old_row];
    char old_name[13];
    row_plain_name(row, old_name);
    if (is_header_file_row(row)) {
        const int h = files_open(hf(), old_name, OpenMode::write_only);
        if (h < 0) {
            set_drive_error(m, unit, MSG_28_WRITE_ERROR);
            return;
        }
        uint8_t name[kNameBytes] = {};
        std::memcpy(name, p.name, length < kNameBytes ? length : kNameBytes);
        files_seek(hf(), h, kHeaderNameOffset, SeekFrom::start);
        files_write(hf(), h, name, kNameBytes);
        files_close(hf(), h);
    } else {
        // A PRG file gets a header file of its own PC name and the new C64
        // name; the PRG goes only once its whole content was copied.
        char new_name[13];
        int target = kNoHandle;
        if (!new_pc_name(row.name, 'P', new_name) || (target = files_create(hf(), new_name)) < 0) {
            set_drive_error(m, unit, MSG_28_WRITE_ERROR);
            return;
        }
        const int source = files_open(hf(), old_name, OpenMode::read_only);
        const bool copied = source >= 0 && write_header(target, p.name, length, 0) && copy_content(m, source, target);
        if (source >= 0) files_close(hf(), source);
        files_close(hf(), target);
        if (copied) {
            files_delete(hf(), old_name);
        } else {
            files_delete(hf(), new_name);
            set_drive_error(m, unit, MSG_28_WRITE_ERROR);
        }
    }
    read_directory(m);
}

// C:NEW=SOURCE1,SOURCE2,...: a new header file holding the sources one after
// the other; its type is the first source's.
void pc_copy(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    ParsedName& p = d.parsed;
    std::memset(&p, 0, sizeof p);
    p.type_letter = p.mode_letter = 'X';
    int at = -1;
    for (uint16_t i = 0; i < d.command_length && at < 0; ++i)
        if (d.command_buffer[i] == ':') at = i + 1;
    if (at < 0) {
        set_drive_error(m, unit, MSG_34_SYNTAX_ERROR);
        return;
    }
    uint16_t i = static_cast<uint16_t>(at);
    for (; i < d.command_length && d.command_buffer[i] != '='; ++i) append_name_byte(p.name, p.name_length, d.command_buffer[i]);
    if (i >= d.command_length) {
        set_drive_error(m, unit, MSG_30_SYNTAX_ERROR);
        return;
    }
    if (p.name_length == 0) {
        set_drive_error(m, unit, MSG_34_SYNTAX_ERROR);  // no name for the new file
        return;
    }
    d.copy_position = static_cast<uint16_t>(i + 1);
    // The next source name from copy_position: up to ',' or the end, "0:" skipped.
    auto next_source = [&d, &p]() {
        uint16_t j = d.copy_position;
        if (j + 1 < d.command_length && d.command_buffer[j] == '0' && d.command_buffer[j + 1] == ':') j += 2;
        std::memset(p.name2, 0, kNameBytes);
        p.name2_length = 0;
        for (; j < d.command_length && d.command_buffer[j] != ','; ++j)
            append_name_byte(p.name2, p.name2_length, d.command_buffer[j]);
        d.copy_position = static_cast<uint16_t>(j < d.command_length ? j + 1 : j);
        return j;
    };
    next_source();
    if (p.name2_length == 0) {
        set_drive_error(m, unit, MSG_30_SYNTAX_ERROR);
        return;
    }
    if (!command_may_run(d)) return;
    read_directory(m);
    const int first = find_row(m, p.name2, p.name2_length, 0);
    if (first < 0) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    char base[8], new_name[13];
    base_from_c64_name(p.name, p.name_length, base);
    if (!new_pc_name(base, m.directory_table.rows[first].ext[0], new_name)) {
        set_drive_error(m, unit, MSG_28_WRITE_ERROR);
        return;
    }
    if (table_full(m, unit)) return;
    // The copy is made under a temporary name, like a saved file.
    int target;
    const HostError started = start_file(new_name, true, p.name, p.name_length, target);
    if (started != HostError::none) {
        set_drive_error(m, unit, started == HostError::io ? MSG_28_WRITE_ERROR : message_of(started));
        return;
    }
    // Start again at the first source and append each in turn.
    d.copy_position = static_cast<uint16_t>(i + 1);
    bool more = true;
    while (more) {
        const uint16_t end = next_source();
        more = end < d.command_length;
        if (p.name2_length == 0) continue;
        const int r = find_row(m, p.name2, p.name2_length, 0);
        int source = kNoHandle;
        if (r >= 0) {
            char source_name[13];
            row_plain_name(m.directory_table.rows[r], source_name);
            source = files_open(hf(), source_name, OpenMode::read_only);
            if (source >= 0 && is_header_file_row(m.directory_table.rows[r]))
                files_seek(hf(), source, kHeaderBytes, SeekFrom::start);
        }
        if (source < 0) {
            set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
            break;
        }
        const bool copied = copy_content(m, source, target);
        files_close(hf(), source);
        if (!copied) {
            // A source that cannot be read whole leaves no copy either.
            const HostError e = files_error(hf(), target);
            files_discard(hf(), target);
            set_drive_error(m, unit, e == HostError::none ? MSG_22_READ_ERROR : message_of(e));
            read_directory(m);
            return;
        }
    }
    // A source that is not found ends the copy with what it holds so far.
    if (const HostError e = commit_file(target, new_name, false); e != HostError::none)
        set_drive_error(m, unit, message_of(e));
    read_directory(m);
}

// P: channel, record (low, high) and an optional byte position (1-based).
void pc_position(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    if (d.command_length < 4) {
        set_drive_error(m, unit, MSG_31_SYNTAX_ERROR);
        return;
    }
    if (!command_may_run(d)) return;
    const uint8_t* b = d.command_buffer;
    uint8_t channel = b[1];
    if (channel >= 0x60) channel = static_cast<uint8_t>(channel - 0x60);
    ChannelSlot* s = d.slot[0].sa == channel ? &d.slot[0] : d.slot[1].sa == channel ? &d.slot[1] : &d.slot[2];
    if (s->mode != MODE_RELATIVE || !s->is_open) {
        set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
        return;
    }
    if (const uint8_t n = flush_record(*s)) set_drive_error(m, unit, n);
    // Record 0 and byte position 0 count as 1; positions reach past 64 KB.
    uint16_t record = static_cast<uint16_t>(b[2] | b[3] << 8);
    if (record == 0) record = 1;
    uint32_t target = (record - 1u) * s->record_length + kHeaderBytes;
    if (d.command_length > 4 && b[4] > 1) target += b[4] - 1u;
    const int64_t size = files_seek(hf(), s->file, 0, SeekFrom::end);
    if (d.slot[kCommandSlot].error == 0) {
        // Whether the record exists is reported, not left as an error: the
        // record comes into being when it is written, and later positioning
        // must still run.
        d.status_message = size < target ? MSG_50_RECORD_NOT_PRESENT : MSG_00_OK;
        m.drive_shared.status_fields[0] = m.drive_shared.status_fields[1] = 0;
    }
    files_seek(hf(), s->file, target, SeekFrom::start);
    s->length = s->position = 0;
}

constexpr CommandFn kPcCommands[kDriveCommands] = {
    command_nothing,        // CMD_NONE
    command_reset_dos,      // CMD_RESET_DOS
    command_initialize,     // CMD_INITIALIZE
    command_nothing,        // CMD_VALIDATE
    command_nothing,        // CMD_PERCENT
    command_not_supported,  // CMD_BLOCK_READ
    command_not_supported,  // CMD_BLOCK_WRITE
    command_not_supported,  // CMD_USER_OTHER
    command_not_supported,  // CMD_BUFFER_POINTER
    command_not_supported,  // CMD_BLOCK_ALLOCATE
    command_not_supported,  // CMD_BLOCK_FREE
    command_not_supported,  // CMD_BLOCK_OTHER
    command_not_supported,  // CMD_MEMORY_OTHER
    pc_new,                 // CMD_NEW
    pc_scratch,             // CMD_SCRATCH
    pc_rename,              // CMD_RENAME
    pc_copy,                // CMD_COPY
    pc_position,            // CMD_POSITION
    command_syntax_39,      // CMD_UNKNOWN
};

}  // namespace

const DriveStorage kPcStorage = {
    pc_open_read,
    pc_open_write,
    pc_open_append,
    pc_open_relative,
    pc_find_type,
    pc_directory_open,
    pc_listing_title,
    pc_listing_next,
    pc_blocks_free,
    pc_refill_file,
    pc_store_byte,
    pc_finish_write,
    pc_close_file,
    pc_abandon_file,
    kPcCommands,
};
