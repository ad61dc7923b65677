// DriveUnits 8 and 9 behind their TIA ports.
//
// Each drive is a TIA parallel port (data, status and handshake registers
// with their data-direction registers) plus a drive DOS. There is no drive
// processor and no drive timing: the drive's half of every handshake, and
// whatever file work the handed-over byte causes, is done inside the
// processor's write to PC that drops STROBE, so the computer sees ACK in the
// same instruction.
//
// What goes in: register reads and writes of the two I/O pages, image
// attachment by the file manager, machine reset and shutdown. What comes out:
// the bytes and status bits the KERNAL reads back, files in an attached D64
// image or in the current PC directory, and the status line of channel 15.
//
// Not emulated: the serial bus, drive mechanics, GCR, the drive's own memory
// (M-R/M-W/M-E), relative files inside images.
#pragma once
#include <cstdint>

struct Machine;

// --- TIA port --------------------------------------------------------------

constexpr uint8_t kTiaPA = 0, kTiaPB = 1, kTiaPC = 2, kTiaDDRA = 3, kTiaDDRB = 4, kTiaDDRC = 5;
constexpr uint8_t kTiaStrobe = 0x40;     // PC bit 6, driven by the computer
constexpr uint8_t kTiaAck = 0x80;        // PC bit 7, driven by the drive
constexpr uint8_t kTiaStatusMask = 0x03; // PB bits 0-1: status of the byte just handled
constexpr uint8_t kTiaStatusError = 0x02;
constexpr uint8_t kTiaStatusEnd = 0x03;

struct TiaPort {
    uint8_t reg[6];             // PA, PB, PC and their data-direction registers
};

// Which kind of handshake byte the drive expects next.
enum BusState : uint8_t {
    BUS_IDLE,
    BUS_LISTENING,
    BUS_TALKING,
    BUS_OPEN_NAME,
    BUS_CLOSING,
    BUS_LISTEN_DATA,
    BUS_TALK_DATA,
};

// --- Channels ----------------------------------------------------------------

constexpr uint8_t SA_FREE = 0xB1;
constexpr int kChannelSlots = 4;
constexpr int kCommandSlot = 3;          // serves secondary address 15
constexpr uint16_t kCommandBufferBytes = 64;
constexpr uint16_t kChannelBufferBytes = 512;
constexpr uint8_t kNameBytes = 16;

constexpr int16_t kListHeader = -1;
constexpr int16_t kListFinished = -2;

enum ChannelMode : uint8_t { MODE_DIRECTORY, MODE_READ, MODE_WRITE, MODE_RELATIVE, MODE_BUFFER };

// The refill operation a channel runs when its buffer is exhausted; an index
// into the drive's refill table.
enum RefillKind : uint8_t { REFILL_STATUS, REFILL_FILE, REFILL_DIRECTORY, REFILL_BUFFER, kRefillKinds };

struct ChannelSlot {
    uint8_t sa;                 // owning secondary address, or SA_FREE
    uint8_t error;              // DriveMessage of the last failure on this slot; 0 none
    bool is_open;
    ChannelMode mode;
    RefillKind refill;
    uint16_t length;            // valid bytes in buffer
    uint16_t position;          // next byte to send
    uint8_t buffer[kChannelBufferBytes];
    // PC files
    int32_t file;               // host handle, or -1
    uint8_t record_length;      // of the relative file open on the slot
    // A new or replaced PC file is written under a temporary name and takes
    // this 8.3 name at its close ("" for files changed in place); a new one
    // takes the next free digits instead when another file took the name.
    char final_name[13];
    bool final_replaces;        // final_name is an existing file, replaced at close
    // Image files: for reading the link to the next sector of the chain, for
    // writing the sector being filled; for a written file also its entry.
    uint8_t link_track, link_sector;
    uint8_t chain_seen[128];    // one bit per sector index read so far: ends looping chains
    uint8_t entry_track, entry_sector, entry_offset;  // type byte of the entry
    uint16_t block_counter;
    // Directory listings: progress, and the pattern and type filter they were
    // opened with (kept per channel, so that another OPEN meanwhile changes
    // neither).
    int16_t list_index;         // kListHeader, next entry to consider, or kListFinished
    uint8_t list_pattern[kNameBytes];
    uint8_t list_pattern_length;
    char list_type;
};

// The name or command collected in command_buffer, taken apart.
struct ParsedName {
    uint8_t name[kNameBytes];   // zero-padded
    uint8_t name_length;        // characters kept: a longer name is cut to its first 16
    uint8_t name2[kNameBytes];  // second name of R, C and N
    uint8_t name2_length;
    char type_letter;           // 'X' none, 'S', 'P', 'U', 'D', 'R' relative
    char mode_letter;           // 'X' none, 'R' (also for M), 'W', 'A' append
    uint8_t record_length;
    bool replace;               // "@:" prefix
    uint8_t wildcards;          // '*' and '?' in the name
};

// --- Status messages -----------------------------------------------------------

enum DriveMessage : uint8_t {
    MSG_00_OK,
    MSG_01_FILES_SCRATCHED,
    MSG_20_READ_ERROR,
    MSG_21_READ_ERROR,
    MSG_22_READ_ERROR,
    MSG_23_READ_ERROR,
    MSG_24_READ_ERROR,
    MSG_25_WRITE_ERROR,
    MSG_26_WRITE_PROTECT_ON,
    MSG_27_READ_ERROR,
    MSG_28_WRITE_ERROR,
    MSG_29_DISK_ID_MISMATCH,
    MSG_30_SYNTAX_ERROR,
    MSG_31_SYNTAX_ERROR,
    MSG_32_SYNTAX_ERROR,
    MSG_33_SYNTAX_ERROR,
    MSG_34_SYNTAX_ERROR,
    MSG_39_SYNTAX_ERROR,
    MSG_50_RECORD_NOT_PRESENT,
    MSG_51_OVERFLOW_IN_RECORD,
    MSG_52_FILE_TOO_LARGE,
    MSG_60_WRITE_FILE_OPEN,
    MSG_61_FILE_NOT_OPEN,
    MSG_62_FILE_NOT_FOUND,
    MSG_63_FILE_EXISTS,
    MSG_64_FILE_TYPE_MISMATCH,
    MSG_65_NO_BLOCK,
    MSG_66_ILLEGAL_TRACK_AND_SECTOR,
    MSG_70_NO_CHANNEL,
    MSG_72_DISK_FULL,
    MSG_73_DOS_VERSION,
    MSG_74_DRIVE_NOT_READY,
    MSG_75_CMD_NOT_SUPPORTED,
    kDriveMessages,
};

extern const char* const kDriveStatusText[kDriveMessages];

// --- D64 images ------------------------------------------------------------------

constexpr uint16_t kD64Sectors = 683;
constexpr uint32_t kD64Bytes = 174848;
constexpr uint32_t kD64BytesWithErrors = 175531;
constexpr uint8_t kD64MaxTrack = 40;     // links and block commands reach this far
constexpr uint8_t kD64BamTracks = 35;    // tracks with a BAM entry; files use only these
constexpr uint8_t kDirTrack = 18;
constexpr uint16_t kSnapshotEntries = 144;

// The image attached to device 8 or 9. An empty path (the byte at
// name_position is 0) means the unit works on the PC directory.
constexpr int kAssociationPathBytes = 80;
struct DiskAssociation {
    char path[kAssociationPathBytes];  // directory, then the 8-byte padded name, '.', extension
    uint8_t name_position;      // where the name starts inside path
    int32_t file;               // open image file, or -1
    bool write_protect;         // the image could only be opened for reading
    uint32_t size;              // bytes at attach
    uint8_t bam[256];           // track 18 sector 0, written back after every change
    uint8_t error_table[kD64Sectors];  // one byte per sector; 1 = no error
};

// One entry of an image directory as the listing and the image browser see it.
struct SnapshotEntry {
    uint8_t name[kNameBytes];   // as stored, padded with $A0
    char type_text[4];          // "PRG" etc., then ' ', '<' locked, '*' not closed, '#' both
    uint8_t record_length;
    uint16_t blocks;
    uint8_t first_track, first_sector;
    uint8_t dir_track, dir_sector;  // directory sector holding the entry
    uint8_t type_offset;        // offset of the type byte in that sector (2, 34, ..., 226)
};

struct DirectorySnapshot {
    SnapshotEntry entry[kSnapshotEntries];
    uint16_t count;
    int8_t owner;               // unit whose image it shows, or -1 (another reader)
};

// Shared by both drives (one copy in the machine).
struct DriveShared {
    uint8_t status_fields[2];   // the two numbers appended to every status line
    bool status_report_nothing; // the status line's alternation flag
    DirectorySnapshot snapshot;
    uint8_t sector[256];        // sector scratch buffer
    uint8_t copy_buffer[1024];
};

// The command parsed from channel 15; indexes the storages' command tables.
enum DriveCommand : uint8_t {
    CMD_NONE,
    CMD_RESET_DOS,          // U9, UI, U:, UJ
    CMD_INITIALIZE,         // I
    CMD_VALIDATE,           // V
    CMD_PERCENT,            // %
    CMD_BLOCK_READ,         // U1, UA
    CMD_BLOCK_WRITE,        // U2, UB
    CMD_USER_OTHER,         // any other U
    CMD_BUFFER_POINTER,     // B-P
    CMD_BLOCK_ALLOCATE,     // B-A
    CMD_BLOCK_FREE,         // B-F
    CMD_BLOCK_OTHER,        // B- and another letter
    CMD_MEMORY_OTHER,       // other B, M, &
    CMD_NEW,                // N
    CMD_SCRATCH,            // S
    CMD_RENAME,             // R
    CMD_COPY,               // C
    CMD_POSITION,           // P
    CMD_UNKNOWN,
    kDriveCommands,
};

struct DriveUnit {
    TiaPort tia;
    BusState bus_state;
    uint8_t last_code;          // PA before the computer's most recent write to PA
    bool skip_next_strobe;      // the closing strobe of a byte read
    uint8_t current_slot;
    ChannelSlot slot[kChannelSlots];
    uint8_t command_buffer[kCommandBufferBytes];  // slot 3's buffer
    uint16_t command_length;                      // slot 3's length
    bool command_overflow;      // more bytes arrived than command_buffer holds
    bool status_line_loaded;    // command_buffer holds a status line not yet read to its end
    bool command_channel_closed;  // CLOSE 15 since the last OPEN name on it

    uint8_t status_message;     // DriveMessage reported on channel 15
    DriveCommand pending_command;
    ParsedName parsed;
    uint16_t copy_position;     // next source name of a C command
    uint8_t record_length;      // of the relative PC file opened last
    DiskAssociation image;
};

// --- Interface ---------------------------------------------------------------------

void drive_power_on(Machine& m);
// Machine reset of both drives: their open files are closed and freed.
void drive_reset(Machine& m);
// unit 0 = device 8, unit 1 = device 9; reg = address AND 7
uint8_t tia_read(Machine& m, int unit, uint8_t reg);
void tia_write(Machine& m, int unit, uint8_t reg, uint8_t value);
// Program exit: both drives' channels and images are closed.
void drive_shutdown(Machine& m);

// Closes the open data channels of a unit (written PC files are completed).
void close_all_files(Machine& m, int unit);

// Attaches a D64 image (a DOS path: "GAME.D64", "C:\GAMES\GAME.D64") to the
// unit, closing its files and any image it had first. Opened for reading and
// writing, or write-protected when it can only be read. False: the unit has
// no image afterwards.
bool drive_attach_image(Machine& m, int unit, const char* path);
// Closes the unit's files, then its image: the unit serves PC files again.
void drive_detach_image(Machine& m, int unit);
bool drive_has_image(const Machine& m, int unit);

// Reads the directory of the image open as `handle` into the shared
// DirectorySnapshot (owner -1); for the image browser.
void d64_read_snapshot(Machine& m, int handle);
// The linear index of a sector in a D64 image (track 1-35, its sector number).
uint32_t d64_sector_index(uint8_t track, uint8_t sector);
