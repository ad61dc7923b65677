/*
 * Turns a program file, read through a handle or already in memory, into RAM contents plus end
 * pointers. Both loaders reject input without a complete address word before touching the machine,
 * then call begin_load for the range and pointers and room_for to cap the copy at the top of RAM.
 * The pointers are written before the data, so file bytes that land on those addresses win.
 */
#include "filemanager/program_load.h"

#include <cctype>
#include <cstring>

#include "core/machine.h"
#include "host/files.h"

namespace {

constexpr uint32_t kP00HeaderSize = 26;

// Stores low byte first; addr must be below $FFFF, since addr + 1 does not wrap.
void put_word(Machine& m, uint16_t addr, uint16_t value) {
    m.mem.ram[addr] = static_cast<uint8_t>(value);
    m.mem.ram[addr + 1] = static_cast<uint8_t>(value >> 8);
}

// Address word known, data length known: set the pointers, report the range.
ProgramLoad begin_load(Machine& m, uint16_t load_address, uint32_t length) {
    ProgramLoad load{};
    load.load_address = load_address;
    // A PRG of 4098 bytes at $1001 has length 4096, giving end $2001, so the pointers are set.
    load.end = static_cast<uint16_t>(load_address + length);
    if (load.end >= 0x1009 && load.end < 0xFD00) {
        for (uint16_t ptr : {0x2D, 0x2F, 0x31, 0x9D}) put_word(m, ptr, load.end);
        load.pointers_set = true;
    }
    return load;
}

// Bytes that fit below the top of RAM.
uint32_t room_for(uint16_t load_address, uint32_t length) {
    // Loading at $FFF0 leaves room for 16 bytes.
    const uint32_t room = kRamSize - load_address;
    return length < room ? length : room;
}

}  // namespace

// "GAME.P00", "GAME.S00"... count as P0? files only with a P extension other
// than PRG: the two-digit forms P00-P99 and their letter variants.
bool is_p0x_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strlen(dot) != 4) return false;
    char e0 = static_cast<char>(std::toupper(static_cast<unsigned char>(dot[1])));
    char e1 = static_cast<char>(std::toupper(static_cast<unsigned char>(dot[2])));
    char e2 = static_cast<char>(std::toupper(static_cast<unsigned char>(dot[3])));
    // Only PRG is excluded, so any other three-character P extension gets the 26-byte header
    // skipped.
    return e0 == 'P' && !(e1 == 'R' && e2 == 'G');
}

bool load_program_file(Machine& m, HostFiles& files, const char* name, ProgramLoad* result) {
    int h = files_open(files, name, OpenMode::read_only);
    if (h == kNoHandle) return false;
    const uint32_t header = is_p0x_name(name) ? kP00HeaderSize : 0;
    int64_t size = files_seek(files, h, 0, SeekFrom::end);
    uint8_t address[2];
    // The size query left the position at the end, so seek back past the header. Exactly header +
    // 2 bytes passes, with no data.
    if (size < static_cast<int64_t>(header + 2) || files_seek(files, h, header, SeekFrom::start) < 0 ||
        files_read(files, h, address, 2) != 2) {
        files_close(files, h);
        return false;
    }
    const uint32_t length = static_cast<uint32_t>(size - header - 2);
    ProgramLoad load = begin_load(m, static_cast<uint16_t>(address[0] | address[1] << 8), length);
    int32_t got = files_read(files, h, m.mem.ram + load.load_address, room_for(load.load_address, length));
    load.bytes_loaded = got > 0 ? static_cast<uint32_t>(got) : 0;
    files_close(files, h);
    if (result) *result = load;
    return true;
}

bool load_program_bytes(Machine& m, const uint8_t* file, uint32_t size, bool p0x, ProgramLoad* result) {
    const uint32_t header = p0x ? kP00HeaderSize : 0;
    // Keeps the unsigned subtraction below from wrapping.
    if (size < header + 2) return false;
    const uint32_t length = size - header - 2;
    ProgramLoad load = begin_load(m, static_cast<uint16_t>(file[header] | file[header + 1] << 8), length);
    load.bytes_loaded = room_for(load.load_address, length);
    std::memcpy(m.mem.ram + load.load_address, file + header + 2, load.bytes_loaded);
    if (result) *result = load;
    return true;
}
