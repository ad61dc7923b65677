// Inside the drive: what the bus layer, the DOS and the two storages (D64
// images, PC files) offer each other.
#pragma once
#include <cstdint>

#include "core/machine.h"
#include "drive/drive.h"

// --- Bus layer (tia.cpp) ---------------------------------------------------------

// The current slot takes message n: slot error, unit status, PB error bit.
// The two status fields restart at 0; callers that report a track and sector
// set them afterwards.
void set_drive_error(Machine& m, int unit, uint8_t n);

// The message for a host failure: 72 for a full disk, 26 for a read-only
// file or directory, 63 for a name taken, 25 for any other cause.
enum class HostError : uint8_t;
DriveMessage host_error_message(HostError e);

// A byte of an OPEN name or of a command into command_buffer.
void collect_command_byte(DriveUnit& d, uint8_t value);

// The drive's answer to a byte request while it talks: the next byte of the
// current slot into PA and its end or error into the PB status bits (which
// the computer's write to PA cleared before).
void talk_byte(Machine& m, int unit);

// --- DOS (dos.cpp) -------------------------------------------------------------------

void open_channel(Machine& m, int unit);
void run_command(Machine& m, int unit);
void close_channel(Machine& m, int unit);
void write_channel_byte(Machine& m, int unit, uint8_t value);
// A byte request on the current slot: the read-path checks, then send_byte.
// True when the byte sent was the last one.
bool read_channel_byte(Machine& m, int unit);
// The end of an OPEN name on a slot with an error: its file is given up as
// close_all_files gives it up.
void drop_channel_file(Machine& m, int unit, ChannelSlot& s);

inline DriveUnit& unit_of(Machine& m, int unit) { return m.drives[unit]; }
inline ChannelSlot& current(Machine& m, int unit) {
    DriveUnit& d = m.drives[unit];
    return d.slot[d.current_slot];
}
inline bool has_image(const DriveUnit& d) {
    return d.image.path[d.image.name_position] != 0;
}

// A file name is its first 16 characters: further characters given are
// dropped, so that a long name finds the file it was saved under.
void append_name_byte(uint8_t* name, uint8_t& length, uint8_t c);

// Pattern matching of names: '*' matches the rest, '?' any one character;
// the pattern must end exactly where the name ends. A pattern longer than a
// name can be (16) matches nothing unless a '*' within it ends it early.
bool name_matches(const uint8_t* pattern, uint8_t pattern_length, const uint8_t* name, uint8_t name_length);
// Length of a stored name: up to its first $A0, at most 16.
uint8_t padded_name_length(const uint8_t* name);

// One line of a directory listing, filled in by the storage.
struct ListingEntry {
    uint16_t blocks;
    uint8_t name_field[18];
    char before_type;           // ' ' or '*'
    char type[3];
    char after_type;            // ' ' or '<'
};
// Whether a listing entry passes the channel's pattern and type filter.
bool listing_wants(const ChannelSlot& s, const uint8_t* name, uint8_t name_length, char type_letter);
// The 18-character name field of a 16-byte name padded with $A0.
void listing_name_field(const uint8_t* name, uint8_t* out);

// Decimal parameters of the block commands, from `pos` in command_buffer.
// Returns the position after the numbers read.
uint16_t parse_decimals(const DriveUnit& d, uint16_t pos, uint8_t* out, int count);

// --- Storage operations ---------------------------------------------------------------

using StorageFn = void (*)(Machine& m, int unit, ChannelSlot& s);
using CommandFn = void (*)(Machine& m, int unit);

struct DriveStorage {
    StorageFn open_read;
    StorageFn open_write;
    StorageFn open_append;
    StorageFn open_relative;
    // The type letter of the file the parsed name finds ('P', 'S', ...), or 0.
    char (*find_type)(Machine& m, int unit);
    // Listing: prepare (at OPEN), title and ID, next entry, blocks free.
    void (*directory_open)(Machine& m, int unit);
    void (*listing_title)(Machine& m, int unit, uint8_t* title16, uint8_t* id5);
    bool (*listing_next)(Machine& m, int unit, ChannelSlot& s, ListingEntry& out);
    uint16_t (*blocks_free)(Machine& m, int unit);
    // Data: refill (bytes produced), store, finish a written file, close.
    uint16_t (*refill_file)(Machine& m, int unit, ChannelSlot& s);
    void (*store_byte)(Machine& m, int unit, ChannelSlot& s, uint8_t value);
    StorageFn finish_write;
    StorageFn close_file;
    // close_all_files: what happens to an open slot's file.
    StorageFn abandon_file;
    const CommandFn* commands;  // indexed by DriveCommand
};

extern const DriveStorage kD64Storage;
extern const DriveStorage kPcStorage;

inline const DriveStorage& storage_of(const DriveUnit& d) {
    return has_image(d) ? kD64Storage : kPcStorage;
}

// Image-only channel operations (d64.cpp).
void d64_open_buffer(Machine& m, int unit, ChannelSlot& s);
void d64_write_buffer(Machine& m, int unit, ChannelSlot& s, uint8_t value);

// Shared command steps (dos.cpp).
void command_nothing(Machine& m, int unit);
void command_not_supported(Machine& m, int unit);
void command_reset_dos(Machine& m, int unit);
void command_initialize(Machine& m, int unit);
void command_syntax_39(Machine& m, int unit);
// Parsers: false when they set a syntax error. The text after the first ':'
// goes into parsed.name (up to '=' for S and R).
bool parse_scratch(Machine& m, int unit);
bool parse_rename(Machine& m, int unit);
bool parse_new(Machine& m, int unit);
// The length of R's new name: up to its last non-zero byte.
uint8_t renamed_name_length(const ParsedName& p);
// Whether the command may run: parsing left slot 3 without error.
inline bool command_may_run(const DriveUnit& d) { return d.slot[kCommandSlot].error == 0; }
void report_scratched(Machine& m, int unit, uint8_t count);
