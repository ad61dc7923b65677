// The drive DOS: file names given with OPEN, the data channels, the commands
// of channel 15 and its status line. Each operation goes to the unit's
// storage: the attached D64 image, or the PC files of the current directory.
#include <cstring>

#include "drive/drive_private.h"
#include "host/files.h"

// The message value kept in status_message is the index here, so the order must agree with the
// DriveMessage values. The index is not the number shown: "26, WRITE PROTECT ON" sits at index 8.
// The entries hold only number and words; refill_status appends the two numeric fields.
const char* const kDriveStatusText[kDriveMessages] = {
    "00, OK",
    "01, FILES SCRATCHED",
    "20, READ ERROR",
    "21, READ ERROR",
    "22, READ ERROR",
    "23, READ ERROR",
    "24, READ ERROR",
    "25, WRITE ERROR",
    "26, WRITE PROTECT ON",
    "27, READ ERROR",
    "28, WRITE ERROR",
    "29, DISK ID MISMATCH",
    "30, SYNTAX ERROR",
    "31, SYNTAX ERROR",
    "32, SYNTAX ERROR",
    "33, SYNTAX ERROR",
    "34, SYNTAX ERROR",
    "39, SYNTAX ERROR",
    "50, RECORD NOT PRESENT",
    "51, OVERFLOW IN RECORD",
    "52, FILE TOO LARGE",
    "60, WRITE FILE OPEN",
    "61, FILE NOT OPEN",
    "62, FILE NOT FOUND",
    "63, FILE EXISTS",
    "64, FILE TYPE MISMATCH",
    "65, NO BLOCK",
    "66, ILLEGAL TRACK AND SECTOR",
    "70, NO CHANNEL",
    "72, DISK FULL",
    "73, CBM DOS V2.6 TDISK",
    "74, DRIVE NOT READY",
    "75, CMD NOT SUPPORTED",
};

namespace {

constexpr uint8_t kQuote = 0x22;
constexpr uint8_t kPad = 0xA0;
constexpr uint8_t kCarriageReturn = 0x0D;

void reset_slot(ChannelSlot& s) {
    s.sa = SA_FREE;
    s.error = MSG_00_OK;
    s.is_open = false;
    s.mode = MODE_WRITE;  // a slot never opened answers reads like a write channel
    s.refill = REFILL_FILE;
    s.length = 0;
    s.position = 0;
    std::memset(s.buffer, 0, sizeof s.buffer);
    s.file = kNoHandle;
    std::memset(s.final_name, 0, sizeof s.final_name);
    s.final_replaces = false;
    s.link_track = s.link_sector = 0;
    std::memset(s.chain_seen, 0, sizeof s.chain_seen);
    s.entry_track = s.entry_sector = s.entry_offset = 0;
    s.block_counter = 0;
    s.list_index = kListFinished;
    std::memset(s.list_pattern, 0, sizeof s.list_pattern);
    s.list_pattern_length = 0;
    s.list_type = 'X';
}

// The wildcard is counted before the append, while there is still room, so the count covers only
// characters that are really stored. A '*' arriving as the 17th character is neither counted nor
// kept.
void add_name_char(ParsedName& p, uint8_t c) {
    if (p.name_length < kNameBytes && (c == '*' || c == '?')) ++p.wildcards;
    append_name_byte(p.name, p.name_length, c);
}

// 'X' stands for "letter not given". The letters must be set after the wipe, which would otherwise
// leave them 0 and match none of the tests for 'X'.
void clear_parsed(ParsedName& p) {
    std::memset(&p, 0, sizeof p);
    p.type_letter = 'X';
    p.mode_letter = 'X';
}

// Takes apart the name collected for an OPEN on slots 0-2. Returns a
// DriveMessage: 0, or the syntax error found.
uint8_t parse_file_name(DriveUnit& d) {
    ParsedName& p = d.parsed;
    clear_parsed(p);
    const uint8_t* b = d.command_buffer;
    const uint16_t n = d.command_length;
    uint16_t i = 0;
    if (n > 0 && b[0] == '$') {
        // Directory: "$", an optional drive 0, colons dropped, pattern up to
        // '=', then the type letter filter.
        i = 1;
        if (i < n && b[i] == '0') ++i;
        for (; i < n && b[i] != '='; ++i)
            if (b[i] != ':') add_name_char(p, b[i]);
        if (i + 1 < n) p.type_letter = static_cast<char>(b[i + 1]);
        return MSG_00_OK;
    }
    if (n >= 3 && b[0] == '@' && b[1] == '0' && b[2] == ':') {
        p.replace = true;
        i = 3;
    } else if (n >= 2 && b[0] == '@' && b[1] == ':') {
        p.replace = true;
        i = 2;
    } else if (n >= 2 && b[0] == '0' && b[1] == ':') {
        i = 2;
    }
    for (; i < n && b[i] != ','; ++i) add_name_char(p, b[i]);
    // Up to two parameters follow, each read by its first letter, type and
    // mode in either order: S, P, U, D set the type; R, M (a read as well),
    // W and A the mode. Two of a kind, or any other letter, are a syntax
    // error. The first may be empty (",,W"); whatever follows the second is
    // ignored. L comes first and ends the parameters, since the byte after
    // ",L," is a relative file's record length and may be anything; so does
    // an A that comes first, which needs no type.
    for (int param = 0; param < 2 && i < n; ++param) {
        ++i;  // the comma
        if (i >= n) break;
        const uint8_t c = b[i];
        if (param == 0 && c == ',') continue;
        switch (c) {
        case 'S':
        case 'P':
        case 'U':
        case 'D':
            if (p.type_letter != 'X') return MSG_30_SYNTAX_ERROR;
            p.type_letter = static_cast<char>(c);
            break;
        case 'L':
            if (param > 0) return MSG_30_SYNTAX_ERROR;
            p.type_letter = 'R';
            p.record_length = i + 2 < n ? b[i + 2] : 0;
            return MSG_00_OK;
        case 'R':
        case 'M':
        case 'W':
        case 'A':
            if (p.mode_letter != 'X') return MSG_30_SYNTAX_ERROR;
            p.mode_letter = c == 'M' ? 'R' : static_cast<char>(c);
            if (c == 'A' && param == 0) return MSG_00_OK;
            break;
        default: return MSG_30_SYNTAX_ERROR;
        }
        while (i < n && b[i] != ',') ++i;  // the rest of the parameter's word
    }
    return MSG_00_OK;
}

// Closes whatever file a slot still holds open, as CLOSE would.
void finish_slot_file(Machine& m, int unit, ChannelSlot& s) {
    const DriveStorage& st = storage_of(m.drives[unit]);
    s.is_open = false;
    // The mode must still be the one the file was opened with, because it decides whether the
    // written data is completed or the file is merely closed. Callers therefore come here before
    // giving the slot a new mode.
    if (s.mode == MODE_WRITE) st.finish_write(m, unit, s);
    else st.close_file(m, unit, s);
}

// --- Status line ------------------------------------------------------------------

void put_decimal2(uint8_t*& p, uint8_t v) {
    // Keeps the field at two digits whatever the value: 107 is written as "07". The caller's
    // pointer is moved on by two.
    v %= 100;
    *p++ = static_cast<uint8_t>('0' + v / 10);
    *p++ = static_cast<uint8_t>('0' + v % 10);
}

}  // namespace

// The refill of slot 3 alternates between building the line and reporting
// nothing, so one read delivers the line once with the end flagged on its
// carriage return.
uint16_t refill_status(Machine& m, int unit, ChannelSlot& s) {
    DriveUnit& d = m.drives[unit];
    DriveShared& sh = m.drive_shared;
    s.position = 0;
    // The flag is set after a line has been built. The next refill clears it, empties the command
    // buffer and returns 0, which marks the end of the line. It lives in the shared state, not in
    // the unit.
    if (sh.status_report_nothing) {
        sh.status_report_nothing = false;
        d.command_length = 0;
        d.status_line_loaded = false;
        return 0;
    }
    // A message value outside the table falls back to entry 0 instead of reading past the end.
    const char* text = kDriveStatusText[d.status_message < kDriveMessages ? d.status_message : 0];
    // An OK line has to show zeros, so numbers left by an earlier error or scratch count are wiped
    // here.
    if (text[0] == '0' && text[1] == '0') sh.status_fields[0] = sh.status_fields[1] = 0;
    // The line is built in the command buffer itself, replacing the command text held there;
    // status_line_loaded records that the buffer now holds a reply.
    uint8_t* p = d.command_buffer;
    for (const char* t = text; *t; ++t) *p++ = static_cast<uint8_t>(*t);
    *p++ = ',';
    put_decimal2(p, sh.status_fields[0]);
    *p++ = ',';
    put_decimal2(p, sh.status_fields[1]);
    *p++ = kCarriageReturn;
    // For OK the line is "00, OK,00,00" and the carriage return, 13 bytes in all.
    d.command_length = static_cast<uint16_t>(p - d.command_buffer);
    d.status_line_loaded = true;
    sh.status_report_nothing = true;
    return d.command_length;
}

uint16_t refill_file(Machine& m, int unit, ChannelSlot& s) {
    return storage_of(m.drives[unit]).refill_file(m, unit, s);
}

// The sector buffer of a "#" channel wraps: after byte 255 the next read
// starts at 0 again, and the look-ahead reports the end there.
uint16_t refill_buffer(Machine&, int, ChannelSlot& s) {
    s.length = 256;
    s.position = 0;
    return 0;
}

// The listing is a BASIC program, one 32-byte line per refill: the header
// with the load address, one line per entry, the blocks-free line with the
// program's end.
uint16_t refill_directory(Machine& m, int unit, ChannelSlot& s) {
    DriveUnit& d = m.drives[unit];
    const DriveStorage& st = storage_of(d);
    uint8_t* b = s.buffer;
    s.position = 0;
    s.length = 0;
    // After the blocks-free line each further refill yields nothing, which ends the listing.
    if (s.list_index == kListFinished) return 0;
    // The spaces fill every column that the line built below does not set.
    std::memset(b, ' ', 32);
    if (s.list_index == kListHeader) {
        uint8_t title[16], id[5];
        st.listing_title(m, unit, title, id);
        b[0] = 0x01;
        b[1] = 0x04;  // load address $0401
        // The link to the next BASIC line only has to be nonzero here, since a zero link marks the
        // end of the program. The same filler starts every later line.
        b[2] = b[3] = 0x01;
        b[4] = b[5] = 0x00;
        b[6] = 0x12;  // reverse on
        b[7] = kQuote;
        std::memcpy(b + 8, title, 16);
        b[24] = kQuote;
        b[25] = ' ';
        std::memcpy(b + 26, id, 5);
        b[31] = 0;
        // Moves the listing from the header to the entries; from now on listing_next supplies the
        // lines until it returns false.
        s.list_index = 0;
        s.length = 32;
        return 32;
    }
    ListingEntry e;
    if (st.listing_next(m, unit, s, e)) {
        b[0] = b[1] = 0x01;
        // The block count takes the place of the BASIC line number, low byte first: 300 blocks
        // become 0x2C, 0x01.
        b[2] = static_cast<uint8_t>(e.blocks);
        b[3] = static_cast<uint8_t>(e.blocks >> 8);
        // LIST prints line numbers without padding, so shorter numbers get more spaces to keep the
        // names in one column: 5 blocks get three spaces, 120 get one. At the widest indent the
        // name field fills b[7] to b[24], and the type columns must end before b[31].
        int spaces = e.blocks < 10 ? 3 : e.blocks < 100 ? 2 : e.blocks < 1000 ? 1 : 0;
        uint8_t* p = b + 4 + spaces;
        std::memcpy(p, e.name_field, 18);
        p += 18;
        *p++ = static_cast<uint8_t>(e.before_type);
        for (char c : e.type) *p++ = static_cast<uint8_t>(c);
        *p++ = static_cast<uint8_t>(e.after_type);
        b[31] = 0;
        s.length = 32;
        return 32;
    }
    const uint16_t free_blocks = st.blocks_free(m, unit);
    b[0] = b[1] = 0x01;
    b[2] = static_cast<uint8_t>(free_blocks);
    b[3] = static_cast<uint8_t>(free_blocks >> 8);
    std::memcpy(b + 4, "BLOCKS FREE.", 12);
    // This zero ends the text of the line; the two after it are the zero link that ends the
    // program.
    b[29] = 0;
    b[30] = b[31] = 0;  // end of the program
    s.list_index = kListFinished;
    s.length = 32;
    return 32;
}

// --- Shared helpers ------------------------------------------------------------

DriveMessage host_error_message(HostError e) {
    switch (e) {
    case HostError::none: return MSG_00_OK;
    case HostError::disk_full: return MSG_72_DISK_FULL;
    case HostError::read_only: return MSG_26_WRITE_PROTECT_ON;
    case HostError::exists: return MSG_63_FILE_EXISTS;
    case HostError::io: break;
    }
    return MSG_25_WRITE_ERROR;
}

void append_name_byte(uint8_t* name, uint8_t& length, uint8_t c) {
    // Characters beyond the 16th are dropped silently, so the length never passes kNameBytes.
    if (length < kNameBytes) name[length++] = c;
}

// Compares from the left: '?' stands for exactly one character, and '*' accepts whatever is left,
// even nothing, ignoring the pattern after it. "A?C*" fits "ABCDE", but "A?" does not fit "A". An
// empty pattern fits only an empty name.
bool name_matches(const uint8_t* pattern, uint8_t pattern_length, const uint8_t* name, uint8_t name_length) {
    for (uint8_t i = 0;; ++i) {
        const bool pattern_done = i >= pattern_length;
        // This has to come before pattern[i] is read, since a full 16-character pattern has no
        // byte at index 16.
        if (i >= kNameBytes) return pattern_done && i >= name_length;
        // Tested ahead of the end of the name, so that "AB*" also matches "AB".
        if (!pattern_done && pattern[i] == '*') return true;
        if (pattern_done) return i >= name_length;
        if (i >= name_length) return false;
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
}

// The name ends at the first pad byte; a name without one has the full 16 characters.
uint8_t padded_name_length(const uint8_t* name) {
    uint8_t n = 0;
    while (n < kNameBytes && name[n] != kPad) ++n;
    return n;
}

bool listing_wants(const ChannelSlot& s, const uint8_t* name, uint8_t name_length, char type_letter) {
    if (s.list_type != 'X' && s.list_type != type_letter) return false;
    // An empty pattern means "list everything". It needs its own test because name_matches would
    // accept only empty names for it.
    return s.list_pattern_length == 0 || name_matches(s.list_pattern, s.list_pattern_length, name, name_length);
}

// Fills exactly 18 bytes. For "DEMO" the closing quote lands in out[5], in place of the first pad
// byte, and out[17] is a space. `name` must supply all 16 bytes.
void listing_name_field(const uint8_t* name, uint8_t* out) {
    const uint8_t n = padded_name_length(name);
    out[0] = kQuote;
    std::memcpy(out + 1, name, n);
    if (n == kNameBytes) {
        out[17] = kQuote;
        return;
    }
    out[1 + n] = kQuote;
    // Bytes stored behind the first pad appear after the closing quote. Clearing the top bit turns
    // each 0xA0 pad into a plain space.
    for (uint8_t i = n + 1; i < kNameBytes; ++i) out[1 + i] = static_cast<uint8_t>(name[i] & 0x7F);
    out[17] = ' ';
}

// Reads `count` numbers from the command, starting at `pos`, and returns the index behind the last
// one. "18,0,5" with a count of 3 gives 18, 0 and 5. Each value is kept in one byte, so 256 wraps
// to 0.
uint16_t parse_decimals(const DriveUnit& d, uint16_t pos, uint8_t* out, int count) {
    const uint8_t* b = d.command_buffer;
    const uint16_t n = d.command_length;
    for (int k = 0; k < count; ++k) {
        out[k] = 0;
        // Numbers missing at the end of the command become 0 and are not reported as errors.
        if (pos >= n) continue;
        // The first character counts as a digit unchecked; the number runs to
        // a comma, a space, a carriage return or the end.
        uint8_t v = static_cast<uint8_t>(b[pos++] - '0');
        while (pos < n && b[pos] != ',' && b[pos] != ' ' && b[pos] != kCarriageReturn)
            v = static_cast<uint8_t>(v * 10 + (b[pos++] - '0'));
        if (pos < n && b[pos] == ',') ++pos;
        while (pos < n && b[pos] == ' ') ++pos;
        out[k] = v;
    }
    return pos;
}

// --- Channels -----------------------------------------------------------------------

// A PC file being written is completed as at close_all_files, so that the
// bytes it took are kept; an image file stays as it is.
void drop_channel_file(Machine& m, int unit, ChannelSlot& s) {
    s.is_open = false;
    storage_of(m.drives[unit]).abandon_file(m, unit, s);
}

void open_channel(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    ChannelSlot& s = current(m, unit);
    const DriveStorage& st = storage_of(d);
    // A file still open on this secondary address is completed first, so
    // that a second OPEN neither loses its data nor keeps its handle. A
    // failure doing so stays on the status line; the new OPEN is judged on
    // its own.
    if (s.is_open) {
        finish_slot_file(m, unit, s);
        s.error = MSG_00_OK;
        d.tia.reg[kTiaPB] &= static_cast<uint8_t>(~kTiaStatusMask);
    }
    if (d.command_overflow) {
        set_drive_error(m, unit, MSG_32_SYNTAX_ERROR);
        return;
    }
    const uint8_t error = parse_file_name(d);
    if (error) {
        set_drive_error(m, unit, error);
        return;
    }
    const ParsedName& p = d.parsed;
    if (d.command_length > 0 && d.command_buffer[0] == '$') {
        s.mode = MODE_DIRECTORY;
        s.length = s.position = 0;
        s.list_index = kListHeader;
        std::memcpy(s.list_pattern, p.name, kNameBytes);
        s.list_pattern_length = p.name_length;
        s.list_type = p.type_letter;
        st.directory_open(m, unit);
        return;
    }
    if (has_image(d) && p.name_length > 0 && p.name[0] == '#') {
        d64_open_buffer(m, unit, s);
        return;
    }
    if (p.name_length == 0) {
        set_drive_error(m, unit, MSG_34_SYNTAX_ERROR);  // no file name
        return;
    }
    const uint8_t sa = s.sa & 0x0F;
    if (sa == 0) {
        st.open_read(m, unit, s);
        return;
    }
    if (sa == 1) {
        st.open_write(m, unit, s);
        return;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (p.type_letter == 'R') {
            st.open_relative(m, unit, s);
        } else if (p.mode_letter == 'A') {
            st.open_append(m, unit, s);
        } else if (p.mode_letter == 'W') {
            // A data channel writes a sequential file unless the name gives a type.
            if (p.type_letter == 'X') d.parsed.type_letter = 'S';
            st.open_write(m, unit, s);
        } else if (p.mode_letter == 'R' && p.type_letter != 'X') {
            st.open_read(m, unit, s);
        } else {
            // No mode, or a read of any type: the file must exist, and its
            // own type decides. A relative file found by a read without a
            // type thus opens as relative, as it does by its name alone: it
            // delivers the same bytes from its first record on, and the P
            // command still positions it. (Images refuse relative files.)
            const char type = st.find_type(m, unit);
            if (!type) {
                set_drive_error(m, unit, MSG_62_FILE_NOT_FOUND);
                return;
            }
            d.parsed.type_letter = type;
            d.parsed.mode_letter = 'R';
            continue;
        }
        return;
    }
}

void close_channel(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    ChannelSlot& s = current(m, unit);
    // The command channel and a directory listing have no file to complete, so closing them does
    // nothing and raises no error.
    if (d.current_slot == kCommandSlot || s.mode == MODE_DIRECTORY) return;
    if (s.mode == MODE_BUFFER && has_image(d)) return;
    if (!s.is_open) {
        set_drive_error(m, unit, MSG_61_FILE_NOT_OPEN);
        return;
    }
    finish_slot_file(m, unit, s);
}

void write_channel_byte(Machine& m, int unit, uint8_t value) {
    DriveUnit& d = m.drives[unit];
    if (d.current_slot == kCommandSlot) {
        collect_command_byte(d, value);
        return;
    }
    ChannelSlot& s = current(m, unit);
    // Any nonzero error on the slot refuses the byte and raises the error bit on the port. Reading
    // is more lenient and still lets message 01 through.
    if (s.error) {
        d.tia.reg[kTiaPB] |= kTiaStatusError;
        return;
    }
    // Handled before the is_open test, so buffer channels do not depend on that flag.
    if (s.mode == MODE_BUFFER) {
        d64_write_buffer(m, unit, s, value);
        return;
    }
    if (!s.is_open) {
        set_drive_error(m, unit, MSG_28_WRITE_ERROR);
        return;
    }
    if (s.mode != MODE_WRITE && s.mode != MODE_RELATIVE) {
        set_drive_error(m, unit, MSG_64_FILE_TYPE_MISMATCH);
        return;
    }
    storage_of(d).store_byte(m, unit, s, value);
}

bool send_byte(Machine& m, int unit);

// Chooses by slot and mode which refill supplies the data, then lets send_byte deliver it. When a
// read is refused here, the result is false and no byte goes out.
bool read_channel_byte(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    ChannelSlot& s = current(m, unit);
    if (d.current_slot == kCommandSlot) {
        // The slot's error is not looked at here, as the status line must stay readable just when
        // something has failed.
        s.refill = REFILL_STATUS;
        return send_byte(m, unit);
    }
    if (s.error > MSG_01_FILES_SCRATCHED) return false;  // refused; the bus sets the error bit
    switch (s.mode) {
    case MODE_BUFFER: s.refill = REFILL_BUFFER; break;
    case MODE_READ:
    case MODE_RELATIVE:
        if (!s.is_open) {
            set_drive_error(m, unit, MSG_22_READ_ERROR);
            return false;
        }
        s.refill = REFILL_FILE;
        break;
    case MODE_DIRECTORY: s.refill = REFILL_DIRECTORY; break;
    // A slot never opened also ends here, because reset_slot gives it the write mode.
    case MODE_WRITE:
        set_drive_error(m, unit, MSG_60_WRITE_FILE_OPEN);
        return false;
    }
    return send_byte(m, unit);
}

// --- Commands ----------------------------------------------------------------------

namespace {

// Looks only at the leading characters; arguments are left to the handlers. A missing second or
// third character counts as 0 and falls to the default case. The result is the index run_command
// uses in the storage's command table.
DriveCommand classify_command(const DriveUnit& d) {
    const uint8_t* b = d.command_buffer;
    const uint16_t n = d.command_length;
    if (n == 0) return CMD_NONE;
    const uint8_t c1 = n > 1 ? b[1] : 0;
    switch (b[0]) {
    case 'U':
        switch (c1) {
        case '9':
        case 'I':
        case ':':
        case 'J': return CMD_RESET_DOS;
        case '1':
        case 'A': return CMD_BLOCK_READ;
        case '2':
        case 'B': return CMD_BLOCK_WRITE;
        default: return CMD_USER_OTHER;
        }
    case 'I': return CMD_INITIALIZE;
    case 'V': return CMD_VALIDATE;
    case '%': return CMD_PERCENT;
    case 'B':
        if (c1 != '-') return CMD_MEMORY_OTHER;
        switch (n > 2 ? b[2] : 0) {
        case 'P': return CMD_BUFFER_POINTER;
        case 'A': return CMD_BLOCK_ALLOCATE;
        case 'F': return CMD_BLOCK_FREE;
        default: return CMD_BLOCK_OTHER;
        }
    case 'M':
    case '&': return CMD_MEMORY_OTHER;
    case 'N': return CMD_NEW;
    case 'S': return CMD_SCRATCH;
    case 'R': return CMD_RENAME;
    case 'C': return CMD_COPY;
    case 'P': return CMD_POSITION;
    default: return CMD_UNKNOWN;
    }
}

// Index after the first ':' of the command, or -1.
int after_colon(const DriveUnit& d) {
    // "S0:OLD" gives 3. When the colon is the last character the result equals the command length,
    // and take_name then produces an empty name.
    for (uint16_t i = 0; i < d.command_length; ++i)
        if (d.command_buffer[i] == ':') return i + 1;
    return -1;
}

// No command byte can equal -1, so with this as `stop` take_name runs to the end of the command.
constexpr int kToEnd = -1;

// Copies command bytes from `from` up to the first `stop` (or the end) into a
// 16-byte zero-padded name; returns the index where it stopped.
uint16_t take_name(const DriveUnit& d, uint16_t from, int stop, uint8_t* name, uint8_t& length) {
    std::memset(name, 0, kNameBytes);
    length = 0;
    uint16_t i = from;
    // The scan goes on past the 16th character, though no more is stored, so the returned index
    // still points at the separator of an overlong name.
    for (; i < d.command_length && d.command_buffer[i] != stop; ++i) append_name_byte(name, length, d.command_buffer[i]);
    return i;
}

}  // namespace

void command_nothing(Machine&, int) {}

void command_not_supported(Machine& m, int unit) {
    set_drive_error(m, unit, MSG_75_CMD_NOT_SUPPORTED);
}

// Only the version message is set; open files are left alone.
void command_reset_dos(Machine& m, int unit) {
    set_drive_error(m, unit, MSG_73_DOS_VERSION);
}

void command_initialize(Machine& m, int unit) {
    if (command_may_run(m.drives[unit])) close_all_files(m, unit);
}

void command_syntax_39(Machine& m, int unit) {
    set_drive_error(m, unit, MSG_39_SYNTAX_ERROR);
}

namespace {

// Every name command starts "X:": clears the parsed name, then takes the
// text after the first ':' up to `stop` as the name. Returns the index where
// it stopped, or -1 after "34, SYNTAX ERROR" for a missing ':'.
int parse_first_name(Machine& m, int unit, int stop) {
    DriveUnit& d = m.drives[unit];
    clear_parsed(d.parsed);
    const int at = after_colon(d);
    if (at < 0) {
        set_drive_error(m, unit, MSG_34_SYNTAX_ERROR);
        return -1;
    }
    return take_name(d, static_cast<uint16_t>(at), stop, d.parsed.name, d.parsed.name_length);
}

// The second part must be there: "30, SYNTAX ERROR" otherwise.
bool second_part_given(Machine& m, int unit, int at) {
    // `at` is the separator's index, or the command length if there was none, so both "R0:NEW" and
    // "R0:NEW=" are refused.
    if (at + 1 < m.drives[unit].command_length) return true;
    set_drive_error(m, unit, MSG_30_SYNTAX_ERROR);
    return false;
}

}  // namespace

bool parse_scratch(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    const int end = parse_first_name(m, unit, '=');
    if (end < 0) return false;
    // take_name does not count wildcards as add_name_char does, so they are counted here.
    // "S0:TMP*=S" gives name "TMP*", one wildcard and type 'S'; without "=S" the type stays 'X'.
    for (uint8_t i = 0; i < d.parsed.name_length && i < kNameBytes; ++i)
        if (d.parsed.name[i] == '*' || d.parsed.name[i] == '?') ++d.parsed.wildcards;
    if (end + 1 < d.command_length) d.parsed.type_letter = static_cast<char>(d.command_buffer[end + 1]);
    return true;
}

// For "R0:NEW=OLD", name becomes "NEW" and name2 "OLD". Both parts are cut at 16 characters.
bool parse_rename(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    const int eq = parse_first_name(m, unit, '=');
    if (eq < 0 || !second_part_given(m, unit, eq)) return false;
    take_name(d, static_cast<uint16_t>(eq + 1), kToEnd, d.parsed.name2, d.parsed.name2_length);
    return true;
}

bool parse_new(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    const int comma = parse_first_name(m, unit, ',');
    if (comma < 0 || !second_part_given(m, unit, comma)) return false;
    // At most two characters of the id are kept. In "N0:WORK,A1" the comma is at 7 and the length
    // is 10, so 10 - 7 - 1 = 2. second_part_given has already made sure that at least one is
    // there.
    d.parsed.name2_length = static_cast<uint8_t>(d.command_length - comma - 1 > 2 ? 2 : d.command_length - comma - 1);
    std::memcpy(d.parsed.name2, d.command_buffer + comma + 1, d.parsed.name2_length);
    return true;
}

// Counts up to the last nonzero byte of the zero-padded name, so "NEW" gives 3, an empty name 0,
// and a zero byte inside the name does not cut it short.
uint8_t renamed_name_length(const ParsedName& p) {
    uint8_t length = 0;
    for (uint8_t i = 0; i < kNameBytes; ++i)
        if (p.name[i]) length = static_cast<uint8_t>(i + 1);
    return length;
}

// The count becomes the first number of the status line, where refill_status shows its last two
// digits.
void report_scratched(Machine& m, int unit, uint8_t count) {
    m.drives[unit].status_message = MSG_01_FILES_SCRATCHED;
    m.drive_shared.status_fields[0] = count;
}

void run_command(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    d.pending_command = classify_command(d);
    if (d.command_overflow) {
        // A line longer than the command buffer is refused whole rather than
        // run cut short.
        set_drive_error(m, unit, MSG_32_SYNTAX_ERROR);
        return;
    }
    // The table belongs to the storage in use, so one command can run different code for an image
    // and for PC files. It needs an entry for every DriveCommand value.
    storage_of(d).commands[d.pending_command](m, unit);
}

// --- Life cycle -----------------------------------------------------------------------

void close_all_files(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    // The loop stops before the command slot, which holds no file.
    for (int i = 0; i < kCommandSlot; ++i) {
        ChannelSlot& s = d.slot[i];
        if (!s.is_open) continue;
        s.sa = SA_FREE;
        s.is_open = false;
        // Files being written go to abandon_file too, not through finish_write as a normal CLOSE
        // would.
        storage_of(d).abandon_file(m, unit, s);
    }
}

// Sets every field afresh without closing anything: handles and image records are simply
// overwritten. On a machine already in use, drive_shutdown has to run first.
void drive_power_on(Machine& m) {
    for (DriveUnit& d : m.drives) {
        std::memset(d.tia.reg, 0, sizeof d.tia.reg);
        d.bus_state = BUS_IDLE;
        d.last_code = 0;
        d.skip_next_strobe = false;
        d.current_slot = 0;
        for (ChannelSlot& s : d.slot) reset_slot(s);
        std::memset(d.command_buffer, 0, sizeof d.command_buffer);
        d.command_length = 0;
        d.command_overflow = false;
        d.status_line_loaded = false;
        d.command_channel_closed = false;
        d.status_message = MSG_00_OK;
        d.pending_command = CMD_NONE;
        clear_parsed(d.parsed);
        d.copy_position = 0;
        d.record_length = 0;
        std::memset(&d.image, 0, sizeof d.image);
        // Must follow the wipe, which would otherwise overwrite the "no file" mark.
        d.image.file = kNoHandle;
    }
    DriveShared& sh = m.drive_shared;
    sh.status_fields[0] = sh.status_fields[1] = 0;
    sh.status_report_nothing = false;
    sh.snapshot.count = 0;
    sh.snapshot.owner = -1;
    std::memset(sh.sector, 0, sizeof sh.sector);
    // The PC-file drives serve the file manager's table of the current directory.
    directory_table_power_on(m);
}

// Attached images and the status message stay as they are; only open files are given up.
void drive_reset(Machine& m) {
    for (int u = 0; u < 2; ++u) close_all_files(m, u);
}

void drive_shutdown(Machine& m) {
    for (int u = 0; u < 2; ++u) {
        // Files go first, because close_all_files reaches them through the storage in use. Once
        // the image is detached, the unit's storage would be the PC files.
        close_all_files(m, u);
        drive_detach_image(m, u);
    }
}
