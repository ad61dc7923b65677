// DirectoryTable: the emulator's picture of the current PC directory -- the
// drives, the sub-directories and the files of the nine known types, each
// file with its Commodore information. The file panel shows it; a disk unit
// without an image serves its C64 files to the emulated machine.
//
// Row order: the drive rows, then the sub-directories, then one group per
// file type in kFileTypes order; inside each group sorted by the 8-byte name.
#pragma once
#include <cstdint>

struct Machine;

constexpr uint16_t kDirectoryRows = 416;
constexpr uint8_t kCurrentPathBytes = 67;
constexpr uint8_t kInfoBytes = 24;

struct DirEntry {
    char name[8];               // space-padded; "[C:]    " for a drive, ".." for the parent
    char ext[3];                // space-padded
    char device_mark[2];        // "01", "08", "09" attached image; "**" other; "  " drive
    uint8_t info[kInfoBytes];   // Commodore information, in Commodore codes
    int32_t size;               // -1 drive, 0 directory, file length (> 0)
};

struct DirectoryTable {
    DirEntry rows[kDirectoryRows];
    uint16_t count;
    uint16_t drive_count;       // drive rows at the start
    bool overflow;              // the last read filled the table
    bool drives_built;
    // "C:\GAMES\VURA4\": drive, colon, backslash, path, trailing backslash
    char current_path[kCurrentPathBytes + 1];
    uint8_t current_path_length;
};

// The file types the table lists, in row-group order.
enum FileType : uint8_t {
    FILE_C2F, FILE_CTF, FILE_D64, FILE_PRG, FILE_P0X, FILE_S0X, FILE_U0X, FILE_R0X, FILE_D0X,
    kFileTypes,
};

// Offset of the disk name, ID and DOS type in a D64 image (track 18 sector 0, byte $90).
constexpr uint32_t kD64InfoOffset = 91536;
// Offset of the C64 name in a "C64File" header.
constexpr uint32_t kHeaderNameOffset = 8;

void directory_table_power_on(Machine& m);
// Builds the drive rows (once; later reads keep them).
void build_drive_rows(Machine& m);
// Rebuilds the table for the current directory of the host file services.
void read_directory(Machine& m);
// Rebuilds current_path from the current drive and directory.
void update_current_path(Machine& m);

// The row's file name as the host file services take it ("GAME.PRG"); out
// holds 13 bytes.
void row_plain_name(const DirEntry& row, char* out);
// Whether a row is a file the disk drives serve (PRG, P0?, S0?, U0?, D0?, R0?).
bool is_c64_file_row(const DirEntry& row);
// Whether the row is a file with a "C64File" header (not PRG).
bool is_header_file_row(const DirEntry& row);
