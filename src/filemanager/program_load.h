// Loading a PRG or P0? program file into RAM, as the file panel's Enter does:
// the data go to their load address; when the end lies in BASIC's range the
// end-of-program pointers follow it. The program is not started.
#pragma once
#include <cstdint>

struct Machine;
struct HostFiles;

// Program files given by host path (tedbox FILE, tedbox-run --load) are read
// whole; larger ones are refused (a program holds at most 64 KB).
constexpr uint32_t kMaxProgramFileBytes = 16u << 20;

struct ProgramLoad {
    uint16_t load_address;
    uint16_t end;               // address after the last byte (modulo 64 KB)
    uint32_t bytes_loaded;      // bytes written to RAM
    bool pointers_set;          // $2D, $2F, $31 and $9D were set to end
};

// name: a file in the current directory (or a path) through the host file
// services. A file whose name ends in .P followed by two characters other
// than "RG" is taken as P0? (26-byte header before the address word).
// Returns false when the file cannot be opened or has no complete address
// word; then nothing is loaded and no pointer changes. Data that would run
// past $FFFF are dropped (RAM is 64 KB and nothing wraps to $0000).
bool load_program_file(Machine& m, HostFiles& files, const char* name, ProgramLoad* result = nullptr);

// The same for a whole file already in memory; p0x: the file has the 26-byte
// header before its address word.
bool load_program_bytes(Machine& m, const uint8_t* file, uint32_t size, bool p0x,
                        ProgramLoad* result = nullptr);
// Whether a file name is a P0? name (extension P plus two characters, not PRG).
bool is_p0x_name(const char* name);
